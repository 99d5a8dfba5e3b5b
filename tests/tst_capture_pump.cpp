#include "capture/capture_pump.h"
#include "capture/receiver_links.h"
#include "capture/serial_link.h"
#include "pseudo_terminal.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Turns the event loop, as a modal box does, until done says so or time runs out.
template <typename Done> void runNestedLoop(int ms, Done done)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray framed(const QByteArrayList &records)
{
    QByteArray bytes;
    for (const QByteArray &record : records)
        bytes += "s" + record + "e";
    return bytes;
}

// The receiver on a real pseudo-terminal, the serial link on its slave, and a pump
// whose output and failures are noted.
struct PumpRig {
    explicit PumpRig(FramingSlicer::Clock clock = {})
    {
        if (receiver.isValid()) {
            link.setPortName(receiver.path());
            openError = link.setConnected(true);
        }
        CapturePump::Hooks hooks;
        hooks.run = [this](const std::function<void()> &handler) {
            try {
                handler();
            } catch (const std::exception &error) {
                failures << QString::fromLocal8Bit(error.what());
            }
        };
        hooks.unitUs = [this] { return unitUs; };
        hooks.nestedFramingAllowed = [this] { return nestedAllowed; };
        pump = std::make_unique<CapturePump>(link, links, std::move(hooks), nullptr,
                                             FramingSlicer::DefaultBudgetNs, std::move(clock));
        QObject::connect(pump.get(), &CapturePump::recordsArrived, pump.get(),
                         [this](const ArrivedRecords &arrived) {
                             arrivals << arrived;
                             nestingAtArrival << nesting;
                             if (onArrival)
                                 onArrival(arrived);
                         });
    }

    bool ready() const { return receiver.isValid() && !openError; }

    QByteArrayList arrivedRecords() const
    {
        QByteArrayList records;
        for (const ArrivedRecords &arrived : arrivals)
            records += arrived.records;
        return records;
    }

    PseudoTerminal receiver;
    SerialLink link;
    ReceiverLinks links{&link};
    std::optional<QString> openError;
    std::unique_ptr<CapturePump> pump;

    double unitUs = 20;
    bool nestedAllowed = false;
    // How many nested loops the test's own slots have open.
    int nesting = 0;
    std::function<void(const ArrivedRecords &)> onArrival;
    QList<ArrivedRecords> arrivals;
    QList<int> nestingAtArrival;
    QStringList failures;
};

} // namespace

class TestCapturePump : public QObject {
    Q_OBJECT

private slots:
    void serialRecordsArriveWholeAndInOrder_data();
    void serialRecordsArriveWholeAndInOrder();
    void backlogIsHandedOnInChunksShowingOnlyTheLast_data();
    void backlogIsHandedOnInChunksShowingOnlyTheLast();
    void passInsideAnotherPassesBoxRunsOnlyWhenAllowed_data();
    void passInsideAnotherPassesBoxRunsOnlyWhenAllowed();
    void shortReadKeepsTheBytesAndFramesNothingWhileWarning();
    void readErrorIsReportedWithTheLinksReason();
    void failingPassLeavesNoFlagSetAndLosesNoRecord();
    void kernelCaptureArrivesWholeWithItsMeasurements();
};

void TestCapturePump::serialRecordsArriveWholeAndInOrder_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArrayList>("records");
    QTest::newRow("one record, whole")
        << QByteArray("s 32795 69 32767 e") << 1024 << QByteArrayList{" 32795 69 32767 "};
    QTest::newRow("byte by byte, noise between")
        << QByteArray("s 1 e\r\nxx s 2 e\r\n") << 1 << QByteArrayList{" 1 ", " 2 "};
    QTest::newRow("records across pieces")
        << QByteArray("s 1 es 2 es 3 e") << 4 << QByteArrayList{" 1 ", " 2 ", " 3 "};
}

void TestCapturePump::serialRecordsArriveWholeAndInOrder()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, piece);
    QFETCH(QByteArrayList, records);

    PumpRig rig;
    QVERIFY(rig.ready());
    for (qsizetype at = 0; at < sent.size(); at += piece) {
        QVERIFY(rig.receiver.write(
            QByteArrayView(sent).sliced(at, std::min<qsizetype>(piece, sent.size() - at))));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(rig.arrivedRecords(), records);
    // Every pass ends by showing its newest record, and a serial record carries no capture.
    QVERIFY(rig.arrivals.constLast().showNewest);
    for (const ArrivedRecords &arrived : std::as_const(rig.arrivals))
        QVERIFY(!arrived.capture);
    QVERIFY(!rig.pump->framing().StartFound());
    QVERIFY(rig.failures.isEmpty());
}

void TestCapturePump::backlogIsHandedOnInChunksShowingOnlyTheLast_data()
{
    QTest::addColumn<bool>("clockRuns");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<bool>>("shown");
    constexpr int chunk = int(FramingSlicer::ChunkSize);
    // A clock that never moves lets one pass frame everything; one that spends the
    // budget at every look ends each pass after its first chunk.
    QTest::newRow("one pass") << false << QList<int>{chunk, chunk, chunk, 8}
                              << QList<bool>{false, false, false, true};
    QTest::newRow("a pass per chunk")
        << true << QList<int>{chunk, chunk, chunk, 8} << QList<bool>{true, true, true, true};
}

void TestCapturePump::backlogIsHandedOnInChunksShowingOnlyTheLast()
{
    QFETCH(bool, clockRuns);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<bool>, shown);

    qint64 now = 0;
    PumpRig rig([&now, clockRuns] { return clockRuns ? now += FramingSlicer::DefaultBudgetNs : now; });
    QVERIFY(rig.ready());
    QByteArrayList sent;
    for (int i = 0; i < 3 * FramingSlicer::ChunkSize + 8; ++i)
        sent << " " + QByteArray::number(i) + " ";
    const QByteArray bytes = framed(sent);
    QVERIFY(bytes.size() < 4000); // one read takes it all from the pseudo-terminal
    QVERIFY(rig.receiver.write(bytes));
    QVERIFY(rig.receiver.waitUntilQueued(int(bytes.size())));

    QTRY_COMPARE(rig.arrivedRecords().size(), sent.size());
    QCOMPARE(rig.arrivedRecords(), sent);
    QList<int> sizesSeen;
    QList<bool> shownSeen;
    for (const ArrivedRecords &arrived : std::as_const(rig.arrivals)) {
        sizesSeen << int(arrived.records.size());
        shownSeen << arrived.showNewest;
    }
    QCOMPARE(sizesSeen, sizes);
    QCOMPARE(shownSeen, shown);
}

void TestCapturePump::passInsideAnotherPassesBoxRunsOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QList<int>>("nesting");
    // Allowed, the second record is listed behind the box; otherwise once it closes,
    // by the pass the outer one schedules.
    QTest::newRow("box allows framing") << true << QList<int>{0, 1};
    QTest::newRow("any other box") << false << QList<int>{0, 0};
}

void TestCapturePump::passInsideAnotherPassesBoxRunsOnlyWhenAllowed()
{
    QFETCH(bool, allowed);
    QFETCH(QList<int>, nesting);

    PumpRig rig;
    QVERIFY(rig.ready());
    rig.nestedAllowed = allowed;
    rig.onArrival = [&rig](const ArrivedRecords &) {
        if (rig.arrivals.size() != 1)
            return;
        // The first record opens a box; the next arrives while it is open.
        ++rig.nesting;
        QVERIFY(rig.receiver.write("s 2 e"));
        // Until the record is listed, or its bytes are in and a pass had its turn.
        runNestedLoop(5000, [&rig] {
            return rig.arrivals.size() > 1 || rig.pump->framing().ReceivedText().contains("2");
        });
        QTest::qWait(50);
        --rig.nesting;
    };
    QVERIFY(rig.receiver.write("s 1 e"));

    QTRY_COMPARE(rig.arrivedRecords(), (QByteArrayList{" 1 ", " 2 "}));
    QCOMPARE(rig.nestingAtArrival, nesting);
    // Nothing further is held or pending: a later record still arrives alone.
    QVERIFY(rig.receiver.write("s 3 e"));
    QTRY_COMPARE(rig.arrivals.size(), 3);
    QCOMPARE(rig.arrivals.constLast().records, QByteArrayList{" 3 "});
}

void TestCapturePump::shortReadKeepsTheBytesAndFramesNothingWhileWarning()
{
    PumpRig rig;
    QVERIFY(rig.ready());
    // Bytes the link holds without anyone having read them: a count beyond them makes
    // the read come back short.
    QSignalBlocker quiet(rig.link);
    QVERIFY(rig.receiver.write("s 1 "));
    QVERIFY(rig.receiver.waitUntilQueued(4));
    QTRY_COMPARE(rig.receiver.queued(), 0);

    QByteArray heldWhenWarned;
    QByteArray heldWhenClosed;
    int arrivalsDuringWarning = -1;
    QObject::connect(rig.pump.get(), &CapturePump::shortRead, rig.pump.get(), [&] {
        heldWhenWarned = rig.pump->framing().ReceivedText().toByteArray();
        // The warning's loop delivers more input; none of it is framed before it closes.
        quiet.unblock();
        QVERIFY(rig.receiver.write("e s 2 e"));
        runNestedLoop(5000, [&rig] { return rig.pump->framing().ReceivedText().endsWith("2 e"); });
        QTest::qWait(50);
        heldWhenClosed = rig.pump->framing().ReceivedText().toByteArray();
        arrivalsDuringWarning = int(rig.arrivals.size());
    });
    rig.pump->ComPort1RxChar(10);

    QCOMPARE(heldWhenWarned, QByteArray("s 1 "));
    QCOMPARE(heldWhenClosed, QByteArray("s 1 e s 2 e"));
    QCOMPARE(arrivalsDuringWarning, 0);
    QTRY_COMPARE(rig.arrivedRecords(), (QByteArrayList{" 1 ", " 2 "}));
    QVERIFY(rig.failures.isEmpty());
}

void TestCapturePump::readErrorIsReportedWithTheLinksReason()
{
    PumpRig rig;
    QVERIFY(rig.ready());
    rig.link.setConnected(false);
    QStringList reported;
    QObject::connect(rig.pump.get(), &CapturePump::readFailed, rig.pump.get(),
                     [&reported](const QString &message) { reported << message; });
    rig.pump->ComPort1RxChar(5);
    QCOMPARE(reported, QStringList{rig.link.errorString()});
    QVERIFY(reported.constFirst().contains(QLatin1String("not open")));
    QTest::qWait(20);
    QVERIFY(rig.arrivals.isEmpty());
}

void TestCapturePump::failingPassLeavesNoFlagSetAndLosesNoRecord()
{
    // The slicer's clock fails once, after the pass framed its first chunk.
    int looks = 0;
    PumpRig rig([&looks]() -> qint64 {
        if (++looks == 2)
            throw std::runtime_error("clock failed");
        return 0;
    });
    QVERIFY(rig.ready());
    QByteArrayList sent;
    for (int i = 0; i < 2 * FramingSlicer::ChunkSize; ++i)
        sent << " " + QByteArray::number(i) + " ";
    QVERIFY(rig.receiver.write(framed(sent)));

    QTRY_COMPARE(rig.failures, QStringList{QStringLiteral("clock failed")});
    // Were the pass still marked running, the rest would wait for ever.
    QTRY_COMPARE(rig.arrivedRecords(), sent);
}

void TestCapturePump::kernelCaptureArrivesWholeWithItsMeasurements()
{
    PumpRig rig;
    const Mode2Capture capture{{9000, 4500, 560}, 38000, true};
    emit rig.links.captured(capture);
    // The unit is asked at each capture.
    rig.unitUs = 10;
    emit rig.links.captured(capture);

    QCOMPARE(rig.arrivedRecords(), (QByteArrayList{" 33218 225 32796 32767 ", " 33668 450 32824 32767 "}));
    for (const ArrivedRecords &arrived : std::as_const(rig.arrivals)) {
        QVERIFY(arrived.showNewest);
        QVERIFY(arrived.capture);
        QCOMPARE(arrived.capture->durationsUs, capture.durationsUs);
        QCOMPARE(arrived.capture->carrierHz, 38000);
        QVERIFY(arrived.capture->overflow);
    }
}

QTEST_GUILESS_MAIN(TestCapturePump)
#include "tst_capture_pump.moc"
