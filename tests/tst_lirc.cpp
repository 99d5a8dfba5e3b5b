/*
 * Checks how the mode2 words of a kernel IR device become captures, and how links to receivers
 * open, fail, get lost and change places. Socket pairs and pipes play the device, a temporary
 * directory plays /dev and the rc tree, and a pseudo-terminal plays the serial port; only the test
 * that asks for KESMORA_TEST_LIRC_DEVICE needs a receiver. The reader turns words into durations
 * and hands out a capture when a signal ends, and the links add names, error texts and the report
 * of a loss. Results arrive through the event loop, so tests let it run before they look.
 */
#include "capture/lirc_devices.h"
#include "capture/lirc_link.h"
#include "capture/mode2_reader.h"
#include "capture/receiver_links.h"
#include "capture/serial_link.h"
#include "decode/ir_decode.h"
#include "pseudo_terminal.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <linux/lirc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>

namespace {

using Durations = std::vector<double>;

// A mode2 word holds its kind in the top byte and its value in the lower 24 bits: pulse(560) is
// 0x01000230. A value above LIRC_VALUE_MASK would spill into the kind.
quint32 pulse(quint32 us)
{
    return LIRC_MODE2_PULSE | us;
}
// The kind of a space is zero, so the word equals the bare duration; the OR is there to name the
// kind.
quint32 space(quint32 us)
{
    return LIRC_MODE2_SPACE | us;
}
quint32 timeout(quint32 us = 125000)
{
    return LIRC_MODE2_TIMEOUT | us;
}
quint32 frequency(quint32 hz)
{
    return LIRC_MODE2_FREQUENCY | hz;
}
const quint32 Overflow = LIRC_MODE2_OVERFLOW;

// Puts the words one after another in the machine's own byte order, which is how read() on a LIRC
// device delivers them.
QByteArray words(std::initializer_list<quint32> list)
{
    QByteArray bytes;
    for (quint32 word : list)
        bytes.append(reinterpret_cast<const char *>(&word), sizeof word);
    return bytes;
}

// The receiving end of a socket pair stands in for /dev/lircN; the test plays the kernel
// on the other end.
struct FedReader {
    // The reader gets ends[0] and the test writes to ends[1]; -1 means not open. Both are closed
    // by this struct, not by the reader.
    int ends[2] = {-1, -1};
    // Stays null when the socket pair cannot be made, which is what isValid() reports.
    std::unique_ptr<Mode2Reader> reader;
    QList<Mode2Capture> captures;
    // Carriers that arrive when their capture has already been handed out, and so cannot be part
    // of it.
    QList<int> lateCarriers;
    // The error number of each end reported; 0 is a plain end of the data.
    QList<int> endings;

    FedReader()
    {
        // SOCK_NONBLOCK holds for both ends. The flood test depends on it for writing: a full
        // socket makes write() return, so the same thread can go on to let the reader drain it.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        reader = std::make_unique<Mode2Reader>(ends[0]);
        // No context object is given, so the connections last as long as the reader. The
        // destructor deletes it before the lists these lambdas fill are gone.
        QObject::connect(reader.get(), &Mode2Reader::captured,
                         [this](const Mode2Capture &capture) { captures << capture; });
        QObject::connect(reader.get(), &Mode2Reader::carrierMeasured, [this](int hz) { lateCarriers << hz; });
        QObject::connect(reader.get(), &Mode2Reader::ended, [this](int error) { endings << error; });
    }
    ~FedReader()
    {
        // The reader goes first: once a descriptor is closed its number can be given to another
        // file, and a reader still watching it would wake up for that one.
        reader.reset();
        closeWriter();
        ::close(ends[0]);
    }
    bool isValid() const { return reader != nullptr; }

    // Sends bytes in pieces, letting the reader run after each so words arrive split.
    bool send(const QByteArray &bytes, int piece)
    {
        // The last piece may be shorter: 10 bytes in pieces of 4 go out as 4, 4 and 2. The piece
        // must be above zero, or the loop would not move on.
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            const qsizetype size = std::min<qsizetype>(piece, bytes.size() - at);
            if (::write(ends[1], bytes.constData() + at, size_t(size)) != size)
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }
    void closeWriter()
    {
        if (ends[1] >= 0)
            ::close(ends[1]);
        // Marks the end as closed, so that the destructor does not close the number a second time
        // after a test has closed the writer itself.
        ends[1] = -1;
    }
};

} // namespace

// The defaults let a row give durations alone when it expects no carrier and no overflow.
struct ExpectedCapture {
    Durations durations;
    int carrierHz = 0;
    bool overflow = false;
};
Q_DECLARE_METATYPE(ExpectedCapture)
using Fields = std::vector<std::pair<QString, quint64>>;
// The macro takes a single argument, and the comma inside the pair would split the type in two;
// the alias avoids that.
Q_DECLARE_METATYPE(Fields)

class TestLirc : public QObject {
    Q_OBJECT
private slots:
    void captures_data();
    void captures();
    void closedWriterEndsOnceWithoutSpinning();
    void floodArrivesWhole();
    void encodedSignalsDecodeFromCaptures_data();
    void encodedSignalsDecodeFromCaptures();

    void openFailures_data();
    void openFailures();
    void permissionDeniedAdviceFollowsTheBits();
    void lostDeviceIsReportedOnceAndCanBeReopened();
    void realDeviceOpensInMode2();

    void listsReceiversByNameAndDriver();
    void tellsKernelNamesFromSerialOnes_data();
    void tellsKernelNamesFromSerialOnes();
    void choosingAnotherKindMovesTheOpenLink();
};

void TestLirc::captures_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QList<ExpectedCapture>>("expected");
    QTest::addColumn<QList<int>>("lateCarriers");

    // A capture starts and ends with a pulse: the leading 900000 and the space of 40000 before the
    // timeout are both missing from what is expected.
    const QByteArray nec = words({space(900000), pulse(9000), space(4500), pulse(560), space(1690),
                                  pulse(560), space(40000), timeout()});
    const ExpectedCapture necCapture{{9000, 4500, 560, 1690, 560}};

    QTest::newRow("silence before and after is dropped")
        << nec << QList<ExpectedCapture>{necCapture} << QList<int>{};
    QTest::newRow("two signals, two captures")
        << nec + words({pulse(2400), space(600), pulse(1200), timeout()})
        << QList<ExpectedCapture>{necCapture, {{2400, 600, 1200}}} << QList<int>{};
    // One microsecond decides: 125001 ends the first capture without a timeout word, while 125000
    // stays inside the second as an ordinary space.
    QTest::newRow("a space longer than the timeout ends a capture")
        << words({pulse(100), space(125001), pulse(200), space(125000), pulse(300), timeout()})
        << QList<ExpectedCapture>{{{100}}, {{200, 125000, 300}}} << QList<int>{};
    // The sums are 100 + 50 = 150 for the pulse, 20 + 30 = 50 for the space and 0 + 7 = 7 for the
    // last pulse. The zero adds nothing but does not break the run either.
    QTest::newRow("durations of one kind in a row add up")
        << words({pulse(100), pulse(50), space(20), space(30), pulse(0), pulse(7), timeout()})
        << QList<ExpectedCapture>{{{150, 50, 7}}} << QList<int>{};
    QTest::newRow("a timeout with nothing before it gives nothing")
        << words({timeout(), space(5000), timeout(), pulse(10), timeout(), timeout()})
        << QList<ExpectedCapture>{{{10}}} << QList<int>{};
    QTest::newRow("carrier during the signal stays with it")
        << words({pulse(600), frequency(38000), space(600), pulse(600), timeout(), pulse(5), timeout()})
        << QList<ExpectedCapture>{{{600, 600, 600}, 38000}, {{5}}} << QList<int>{};
    // The timeout has already sent the capture out with a carrier of 0, so 36000 comes through
    // carrierMeasured. It must not stick to the next capture, whose carrier stays 0 as well.
    QTest::newRow("carrier after the timeout belongs to the last capture")
        << words({pulse(600), space(600), pulse(600), timeout(), frequency(36000), pulse(5), timeout()})
        << QList<ExpectedCapture>{{{600, 600, 600}}, {{5}}} << QList<int>{36000};
    QTest::newRow("carrier before any signal goes with the next")
        << words({frequency(40000), pulse(5), timeout()}) << QList<ExpectedCapture>{{{5}, 40000}}
        << QList<int>{};
    // The overflow ends the capture it falls into: its three durations come out marked, without
    // the space of 600 at their end. The words after it start a fresh capture that is not marked.
    QTest::newRow("an overflow keeps the capture and marks it")
        << words({pulse(600), space(600), pulse(600), space(600), Overflow, pulse(900), space(9), pulse(9),
                  timeout()})
        << QList<ExpectedCapture>{{{600, 600, 600}, 0, true}, {{900, 9, 9}}} << QList<int>{};
    // Nothing is being gathered when the overflow arrives and the first capture is already out, so
    // the mark waits for the next one.
    QTest::newRow("an overflow between signals marks the next")
        << words({pulse(1), timeout(), Overflow, space(100), pulse(2), timeout()})
        << QList<ExpectedCapture>{{{1}}, {{2}, 0, true}} << QList<int>{};
    // A skipped word neither ends the signal nor adds its value: were the 77 taken for a space,
    // the 20 would come out as 97.
    QTest::newRow("words of unknown kinds are skipped")
        << words({pulse(10), 0x05000000u | 77, space(20), 0xff000000u, pulse(30), timeout()})
        << QList<ExpectedCapture>{{{10, 20, 30}}} << QList<int>{};
    QTest::newRow("the largest value a word holds")
        << words({pulse(LIRC_VALUE_MASK), space(1), pulse(1), timeout()})
        << QList<ExpectedCapture>{{{double(LIRC_VALUE_MASK), 1, 1}}} << QList<int>{};
}

void TestLirc::captures()
{
    QFETCH(QByteArray, sent);
    QFETCH(QList<ExpectedCapture>, expected);
    QFETCH(QList<int>, lateCarriers);

    // Whole, word by word, and in pieces that cut words apart.
    for (const int piece : {int(sent.size()), 4, 1, 3, 7}) {
        // A new reader for each piece size, so that nothing left over from one way of cutting the
        // words can help or spoil the next.
        FedReader fed;
        QVERIFY(fed.isValid());
        QVERIFY(fed.send(sent, piece));
        QTRY_COMPARE(fed.captures.size(), expected.size());
        // QTRY_COMPARE stops as soon as the number is right. One more turn of the event loop lets
        // a surplus capture show up before the number is checked again, and that check also keeps
        // the loop below within both lists.
        QCoreApplication::processEvents();
        QCOMPARE(fed.captures.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(fed.captures.at(i).durationsUs, expected.at(i).durations);
            QCOMPARE(fed.captures.at(i).carrierHz, expected.at(i).carrierHz);
            QCOMPARE(fed.captures.at(i).overflow, expected.at(i).overflow);
        }
        QCOMPARE(fed.lateCarriers, lateCarriers);
        QVERIFY(fed.endings.isEmpty());
    }
}

void TestLirc::closedWriterEndsOnceWithoutSpinning()
{
    FedReader fed;
    QVERIFY(fed.isValid());
    // A signal cut short, and half a word: what arrived of the signal is kept.
    QVERIFY(fed.send(words({pulse(700), space(300), pulse(800), space(50)}) + "\x01\x02", 64));
    fed.closeWriter();
    QTRY_COMPARE(fed.endings, QList<int>{0});
    QCOMPARE(fed.captures.size(), 1);
    QCOMPARE(fed.captures.constFirst().durationsUs, (Durations{700, 300, 800}));
    QVERIFY(!fed.reader->isReading());

    // A descriptor at its end stays readable: the reader must not wake up for it again.
    QVERIFY2(cpuSecondsWhileRunning(300) < 0.15, "busy loop after the end");
    // Counted again after the event loop has run on: the end may be reported once, not at every
    // wake-up.
    QCOMPARE(fed.endings.size(), 1);
}

void TestLirc::floodArrivesWhole()
{
    FedReader fed;
    QVERIFY(fed.isValid());
    QByteArray flood;
    // 20000 signals of four words, four bytes each, make 320000 bytes.
    for (int i = 0; i < 20000; ++i)
        flood += words({pulse(500), space(500), pulse(500), timeout()});
    // The socket holds less than the flood: write what fits (not always whole words),
    // let the reader drain it in its bounded turns, write on.
    qsizetype at = 0;
    // Should the reader stop draining, the loop gives up after 20 seconds, and the comparison of
    // at with the size of the flood then fails instead of the test hanging.
    QDeadlineTimer deadline(20000);
    while (at < flood.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(fed.ends[1], flood.constData() + at, size_t(flood.size() - at));
        // A full socket gives -1, which must not be added to the position; the same bytes are
        // tried again once the reader has had its turn.
        if (n > 0)
            at += n;
        QCoreApplication::processEvents();
    }
    QCOMPARE(at, flood.size());
    QTRY_COMPARE(fed.captures.size(), 20000);
    QCOMPARE(fed.captures.constLast().durationsUs, (Durations{500, 500, 500}));
}

void TestLirc::encodedSignalsDecodeFromCaptures_data()
{
    QTest::addColumn<QString>("protocol");
    // Fields are compared as a list at the end, so their order counts too: SIRC has F before D,
    // and RC5 starts with T.
    QTest::addColumn<Fields>("fields");
    QTest::newRow("NEC") << QStringLiteral("NEC") << Fields{{"D", 0x04}, {"S", 0xFB}, {"F", 0x08}};
    QTest::newRow("SIRC") << QStringLiteral("SIRC") << Fields{{"F", 21}, {"D", 1}};
    QTest::newRow("RC5") << QStringLiteral("RC5") << Fields{{"T", 1}, {"D", 5}, {"F", 53}};
    QTest::newRow("RC6") << QStringLiteral("RC6") << Fields{{"T", 0}, {"D", 4}, {"F", 12}};
    QTest::newRow("Samsung32") << QStringLiteral("Samsung32") << Fields{{"D", 7}, {"S", 7}, {"F", 2}};
}

// A remote's frame as a kernel receiver reports it (each duration off by up to 8 %, the
// words arriving in random pieces) comes out as a line that decodes to the same fields.
void TestLirc::encodedSignalsDecodeFromCaptures()
{
    QFETCH(QString, protocol);
    QFETCH(Fields, fields);
    const std::vector<double> signal = IrDecode::encode(protocol, fields);
    QVERIFY(!signal.empty());
    // The seed comes from the protocol's name and not from the clock, so each row has its own
    // sequence of errors and piece sizes.
    std::mt19937 random(uint(qHash(protocol)));
    std::uniform_real_distribution<double> error(-0.08, 0.08);
    std::uniform_int_distribution<int> piece(1, 64);

    for (int round = 0; round < 40; ++round) {
        QByteArray sent = words({space(800000)});
        // The encoded signal alternates and starts with a pulse, so even positions are pulses. At
        // the largest error a width of 560 becomes 560 * 1.08 = 604.8, sent as 605.
        for (size_t i = 0; i < signal.size(); ++i) {
            const auto us = quint32(std::lround(signal[i] * (1 + error(random))));
            sent += words({i % 2 == 0 ? pulse(us) : space(us)});
        }
        sent += words({timeout()});
        FedReader fed;
        QVERIFY(fed.isValid());
        QVERIFY(fed.send(sent, piece(random)));
        QTRY_COMPARE(fed.captures.size(), 1);

        const QByteArray record = fed.captures.constFirst().record(IrDecode::DefaultUnitUs);
        const auto frames = IrDecode::decodeRecord(record, IrDecode::DefaultUnitUs).frames;
        // Holds the record and what was decoded from it, so that a failure in a random round can
        // be understood from its message alone.
        const QString context = QString::fromLatin1(record) + QStringLiteral(" -> ")
                                + IrDecode::describeFrames(frames).join(QStringLiteral(" / "));
        QVERIFY2(record.endsWith(" 32767 "), qPrintable(context));
        // The test for an empty list comes first because front() needs a frame to be there; the
        // check of the fields below depends on it as well.
        QVERIFY2(!frames.empty() && IrDecode::protocolName(frames.front().protocol) == protocol,
                 qPrintable(context));
        QVERIFY2(frames.front().fields == fields, qPrintable(context));
    }
}

void TestLirc::openFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such device") << QStringLiteral("/dev/kesmora-no-such-lirc0")
                                    << QStringLiteral("there is no such device");
    // /dev/null can be opened, so this row gets past the missing-file case and fails because the
    // device does not answer as a LIRC one.
    QTest::newRow("no LIRC interface")
        << QStringLiteral("/dev/null") << QStringLiteral("it is not a kernel IR device");
}

void TestLirc::openFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    LircLink link;
    link.setPortName(path);
    // The answer is an optional text: a message when the link could not be opened, nothing when it
    // went well.
    const auto error = link.setConnected(true);
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Cannot open %1: ").arg(path)), qPrintable(*error));
    QVERIFY2(error->contains(reason), qPrintable(*error));
    QCOMPARE(link.errorString(), *error);
    QVERIFY(!link.Connected());
}

void TestLirc::permissionDeniedAdviceFollowsTheBits()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lirc0"));
    QVERIFY(writeFile(path));
    const QByteArray native = QFile::encodeName(path);
    // The directory lets anyone reach the device, the device lets no one but root read.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
    // Mode 0 shuts out the owner as well, so the open fails even for an ordinary user who has just
    // made the file.
    QVERIFY(::chmod(native.constData(), 0) == 0);
    // Root passes the permission bits, so the link has to be opened without root for them to
    // matter. An empty answer means that the device did open.
    const auto openAsNobody = [&] {
        return answerWithoutRoot([&] {
            LircLink link;
            link.setPortName(path);
            return link.setConnected(true).value_or(QString());
        });
    };
    const bool asRoot = ::geteuid() == 0;

    QString error = openAsNobody();
    QVERIFY2(error.startsWith(QStringLiteral("Cannot open %1: Permission denied. ").arg(path)),
             qPrintable(error));
    // The advice depends on who made the file. In a run as root it belongs to root and the opener
    // is a stranger to it; otherwise the opener is its owner.
    QVERIFY2(error.contains(asRoot ? QStringLiteral("Only root may open the device")
                                   : QStringLiteral("You own the device")),
             qPrintable(error));
    // With no bits set for the group, joining it would not help, so the advice must not suggest
    // it.
    QVERIFY2(!error.contains(QStringLiteral("usermod")), qPrintable(error));

    if (!asRoot)
        QSKIP("only root can give the device to a group the test's user is not in");
    // A group that may read it and that nobody is not in: that one is named.
    constexpr gid_t Video = 44;
    // Mode 0040 leaves reading to the group alone, which makes joining that group the way in.
    QVERIFY(::chown(native.constData(), 0, Video) == 0 && ::chmod(native.constData(), 0040) == 0);
    // The lookup gives null on a system without this group, and then the number takes the place of
    // the name in the expected text.
    const group *entry = ::getgrgid(Video);
    const QString group = entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(Video);
    error = openAsNobody();
    QVERIFY2(error.contains(QStringLiteral("the group \"%1\" that owns the device").arg(group)),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("usermod -aG %1 $USER").arg(group)), qPrintable(error));
}

void TestLirc::lostDeviceIsReportedOnceAndCanBeReopened()
{
    LircLink link;
    // No such device is opened, as the pipes below take its place. The bare name still matters:
    // the loss message is expected to spell it out as /dev/lirc7.
    link.setPortName(QStringLiteral("lirc7"));
    QList<Mode2Capture> captures;
    QStringList losses;
    connect(&link, &LircLink::captured, [&](const Mode2Capture &capture) { captures << capture; });
    connect(&link, &LircLink::deviceLost, [&](const QString &message) {
        losses << message;
        // The link must already be closed when the signal arrives, so that a receiver of the
        // signal can connect again at once. A failure here leaves only the lambda, but Qt Test
        // still records it.
        QVERIFY(!link.Connected());
    });

    for (int round = 0; round < 2; ++round) {
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        // The link takes over the reading end, so the test closes only the writing end, and
        // closing that is what looks like the device going away.
        link.adoptDescriptor(ends[0]);
        QVERIFY(link.Connected());
        // The last pulse has no timeout after it and comes out only when the device is lost, which
        // makes two captures a round.
        const QByteArray sent = words({pulse(300), space(300), pulse(400), timeout(), pulse(1)});
        QVERIFY(::write(ends[1], sent.constData(), size_t(sent.size())) == sent.size());
        ::close(ends[1]);
        QTRY_COMPARE(losses.size(), round + 1);
        QCOMPARE(captures.size(), 2 * (round + 1));
        QVERIFY(!link.Connected());
    }
    // The first round gave captures 0 and 1. These two are from the second and show that the link
    // reads as before after a loss.
    QCOMPARE(captures.at(2).durationsUs, (Durations{300, 300, 400}));
    QCOMPARE(captures.at(3).durationsUs, Durations{1});
    QCOMPARE(losses.at(0),
             QStringLiteral("Lost the connection to /dev/lirc7: the device is gone (unplugged or "
                            "removed). The link is closed; connect again once the receiver is back."));
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(losses.size(), 2);
}

// Needs a real receiver: KESMORA_TEST_LIRC_DEVICE=/dev/lirc0 and a remote pointed at it.
void TestLirc::realDeviceOpensInMode2()
{
    const QString device = qEnvironmentVariable("KESMORA_TEST_LIRC_DEVICE");
    if (device.isEmpty())
        QSKIP("set KESMORA_TEST_LIRC_DEVICE to a /dev/lirc* receiver to run this");
    LircLink link;
    link.setPortName(device);
    const auto error = link.setConnected(true);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(link.Connected());
    QList<Mode2Capture> captures;
    connect(&link, &LircLink::captured, [&](const Mode2Capture &capture) { captures << capture; });
    qInfo("press a button on a remote within 10 seconds");
    QTRY_VERIFY_WITH_TIMEOUT(!captures.isEmpty(), 10000);
    // Pulses and spaces alternate and a capture has a pulse at both ends, so the count is odd.
    QVERIFY(captures.constFirst().durationsUs.size() % 2 == 1);
    QVERIFY(!link.setConnected(false));
    QVERIFY(!link.Connected());
}

void TestLirc::listsReceiversByNameAndDriver()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dev = root.filePath(QStringLiteral("dev"));
    const QString rc = root.filePath(QStringLiteral("rc"));
    // lircd and ttyS0 must be left out: neither is "lirc" followed by a number.
    for (const char *node : {"lirc0", "lirc1", "lirc2", "lirc10", "lircd", "ttyS0"})
        QVERIFY(writeFile(dev + QLatin1Char('/') + QLatin1String(node)));
    // rc0: rc-core names the driver in its uevent.
    QVERIFY(QDir().mkpath(rc + QStringLiteral("/rc0/lirc0")));
    // The square brackets mark the protocols switched on. The list is expected to hold all five
    // without the brackets, whether on or off.
    QVERIFY(writeFile(rc + QStringLiteral("/rc0/protocols"), "other [nec] rc-5 [rc-6] sony\n"));
    QVERIFY(writeFile(rc + QStringLiteral("/rc0/uevent"),
                      "NAME=rc-rc6-mce\nDRV_NAME=gpio_ir_recv\nDEV_NAME=gpio_ir_recv\n"));
    // rc1 transmits only: rc-core gives it no protocols.
    QVERIFY(QDir().mkpath(rc + QStringLiteral("/rc1/lirc1")));
    QVERIFY(writeFile(rc + QStringLiteral("/rc1/uevent"), "DRV_NAME=gpio-ir-tx\n"));
    // rc2: no driver in the uevent, only the bus's driver link.
    QVERIFY(QDir().mkpath(rc + QStringLiteral("/rc2/lirc2")));
    QVERIFY(writeFile(rc + QStringLiteral("/rc2/protocols"), "[lirc]\n"));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("drivers/mceusb"))));
    QVERIFY(QDir().mkpath(rc + QStringLiteral("/rc2/device")));
    // The driver's name is the last part of the link's target, here mceusb.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("drivers/mceusb")),
                        rc + QStringLiteral("/rc2/device/driver")));
    // lirc10 has no rc directory at all: listed by its node's name.

    const auto devices = LircDevices::list(dev, rc);
    QStringList names;
    QStringList paths;
    for (const auto &device : devices) {
        names << device.name;
        paths << device.path;
    }
    // lirc1 is missing because it cannot receive, and lirc10 comes after lirc2: the order goes by
    // number, where plain text order would put it first of the two.
    QCOMPARE(names, (QStringList{"lirc0 (gpio_ir_recv)", "lirc2 (mceusb)", "lirc10"}));
    QCOMPARE(paths, (QStringList{dev + "/lirc0", dev + "/lirc2", dev + "/lirc10"}));
    QCOMPARE(devices.at(0).protocols, (QStringList{"other", "nec", "rc-5", "rc-6", "sony"}));
    QCOMPARE(devices.at(1).driver, QStringLiteral("mceusb"));

    // A missing device directory gives an empty list, even though the rc directory is there.
    QVERIFY(LircDevices::list(root.filePath(QStringLiteral("none")), rc).isEmpty());
}

void TestLirc::tellsKernelNamesFromSerialOnes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kernel");
    QTest::newRow("bare name") << QStringLiteral("lirc0") << true;
    QTest::newRow("path") << QStringLiteral("/dev/lirc12") << true;
    QTest::newRow("typed with spaces") << QStringLiteral(" /dev/lirc1 ") << true;
    QTest::newRow("serial port") << QStringLiteral("ttyUSB0") << false;
    QTest::newRow("pseudo-terminal") << QStringLiteral("/dev/pts/3") << false;
    QTest::newRow("not a node name") << QStringLiteral("/dev/lircd") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestLirc::tellsKernelNamesFromSerialOnes()
{
    QFETCH(QString, name);
    QFETCH(bool, kernel);
    QCOMPARE(LircDevices::isLircName(name), kernel);

    // A udev link to the node counts as the node.
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("lirc3"));
    QVERIFY(writeFile(node));
    // The link's own name says nothing about LIRC, so the answer must come from following it to
    // the node.
    QVERIFY(QFile::link(node, dir.filePath(QStringLiteral("ir-receiver"))));
    QVERIFY(LircDevices::isLircName(dir.filePath(QStringLiteral("ir-receiver"))));
}

void TestLirc::choosingAnotherKindMovesTheOpenLink()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    // Declared before the links that get a pointer to it, so that it is still there when they are
    // destroyed.
    SerialLink serial;
    ReceiverLinks links(&serial);
    QSignalSpy lost(&links, &ReceiverLinks::deviceLost);

    QVERIFY(!links.setPortName(pty.path()));
    QVERIFY(!links.setConnected(true));
    QVERIFY(serial.Connected());

    // Open on the serial port, a kernel device is chosen: the serial link closes and the
    // kernel link tries to open in its place.
    const QString missing = QStringLiteral("/dev/kesmora-test/lirc9");
    // Choosing a name can fail because the link was open: the move includes an attempt to open the
    // new device, and its error comes back from here.
    const auto error = links.setPortName(missing);
    QVERIFY(error);
    QVERIFY2(error->contains(missing) && error->contains(QStringLiteral("no such device")),
             qPrintable(*error));
    QVERIFY(!serial.Connected());
    QVERIFY(!links.Connected());
    // The name chosen is kept although opening it failed, and the serial port is not opened again
    // in its place.
    QCOMPARE(links.portName(), missing);

    // Closed, back to the serial port: nothing opens until asked.
    QVERIFY(!links.setPortName(pty.path()));
    QVERIFY(!links.Connected());
    QVERIFY(!links.setConnected(true));
    QVERIFY(serial.Connected());
    QVERIFY(!links.kernelLink()->Connected());

    // The kernel link's loss reaches the window through the same signal.
    QVERIFY(!links.setConnected(false));
    // The links were closed just before, so this choice does not try to open a real /dev/lirc5;
    // the pipe is put in its place next.
    links.setPortName(QStringLiteral("lirc5"));
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    links.kernelLink()->adoptDescriptor(ends[0]);
    QVERIFY(links.Connected());
    ::close(ends[1]);
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(lost.at(0).at(0).toString().contains(QStringLiteral("/dev/lirc5")));
    QVERIFY(!links.Connected());
}

// The reader is woken through the event loop, so a QCoreApplication is needed, but no GUI.
QTEST_GUILESS_MAIN(TestLirc)
#include "tst_lirc.moc"
