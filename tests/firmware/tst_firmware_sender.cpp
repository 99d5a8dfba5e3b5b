// The receiver firmware's IR LED (firmware/receiver/) running in simavr: "t" lines go in
// on the UART, and pin 3 must carry the carrier, gated mark by mark as the line asks,
// with one answer line for each. The closed loop plays the LED's envelope into a second
// board and decodes what that board reports.
#include "simulated_receiver.h"

#include "decode/ir_decode.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <optional>
#include <vector>

using Train = std::vector<double>;
using Fields = std::vector<std::pair<QString, quint64>>;

namespace {

constexpr double UnitUs = SimulatedReceiver::UnitUs;
constexpr double LongestSpaceUs = SimulatedReceiver::LongestSpaceUs;
constexpr double LedHoldOffUs = SimulatedReceiver::LedHoldOffUs;
constexpr int MaxSendDurations = SimulatedReceiver::MaxSendDurations;

constexpr double CyclesPerUs = SimulatedReceiver::CpuHz / 1e6;
// The firmware listens once the line has been quiet for the longest space (and takes the
// host's bytes once it has started, as after the bootloader on a board).
constexpr double StartUpUs = LongestSpaceUs + 5000;
// Enough quiet line after a train for the signal to end and its text to leave.
constexpr double SettleUs = 300000;
// Carrier pulses closer than this belong to one mark: a space is far longer than the
// dark part of a carrier period (22 µs at 30 kHz).
constexpr double BurstGapUs = 50;

// One mark as the LED sent it.
struct Burst {
    double startUs = 0; // first rising edge
    double endUs = 0;   // last falling edge
    // Rising edge to rising edge, and the high part of each of those periods.
    std::vector<double> periodsUs;
    std::vector<double> highsUs;
};

std::vector<Burst> burstsIn(const std::vector<SimulatedReceiver::PinChange> &changes)
{
    std::vector<Burst> bursts;
    double riseUs = -1;
    for (const SimulatedReceiver::PinChange &change : changes) {
        const double atUs = change.cycle / CyclesPerUs;
        if (change.high) {
            if (bursts.empty() || atUs - bursts.back().endUs > BurstGapUs) {
                bursts.push_back({});
                bursts.back().startUs = atUs;
            } else {
                bursts.back().periodsUs.push_back(atUs - riseUs);
            }
            riseUs = atUs;
        } else if (!bursts.empty()) {
            if (bursts.back().highsUs.size() < bursts.back().periodsUs.size() + 1)
                bursts.back().highsUs.push_back(atUs - riseUs);
            bursts.back().endUs = atUs;
        }
    }
    return bursts;
}

// What a receiver module's output does for the LED: low from a mark's start to its end,
// each edge some carrier periods late (the module's usual delay, a little longer at the
// end of a mark). As durations alternating from a mark.
Train demodulated(const std::vector<Burst> &bursts)
{
    constexpr double OnsetDelayUs = 150;
    constexpr double ReleaseDelayUs = 200;
    Train train;
    for (size_t i = 0; i < bursts.size(); ++i) {
        if (i > 0)
            train.push_back(bursts[i].startUs + OnsetDelayUs - (bursts[i - 1].endUs + ReleaseDelayUs));
        train.push_back(bursts[i].endUs + ReleaseDelayUs - (bursts[i].startUs + OnsetDelayUs));
    }
    return train;
}

QByteArray sendLine(int carrierHz, const Train &train)
{
    QByteArray line = "t " + QByteArray::number(carrierHz);
    for (double us : train)
        line += ' ' + QByteArray::number(qint64(std::llround(us)));
    return line + '\n';
}

Train repeated(double markUs, double spaceUs, int durations)
{
    Train train;
    for (int i = 0; i < durations; ++i)
        train.push_back(i % 2 == 0 ? markUs : spaceUs);
    return train;
}

// The UART's bytes as records ("s ... e", whole) and answers ("OK", "NO 3": the line
// without its newline), in order; nothing when a byte belongs to neither, such as an
// answer inside a record.
std::optional<std::vector<QByteArray>> itemsIn(const QByteArray &bytes)
{
    static const QRegularExpression item(QStringLiteral("s(?: [0-9]{1,5})* 32767 e|OK\n|NO [1-5]\n"));
    std::vector<QByteArray> items;
    const QString text = QString::fromLatin1(bytes);
    for (qsizetype at = 0; at < text.size();) {
        const QRegularExpressionMatch match = item.match(text, at, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        items.push_back(match.captured().toLatin1().trimmed());
        at = match.capturedEnd();
    }
    return items;
}

// The record's durations in µs, from the text between "s" and "e".
Train durationsOf(const QByteArray &record)
{
    Train train;
    for (const QByteArray &token : record.mid(1, record.size() - 2).split(' ')) {
        const int value = token.toInt();
        if (!token.isEmpty() && value != 32767)
            train.push_back((value >= 32768 ? value - 32768 : value) * UnitUs);
    }
    return train;
}

// The records a second board reports for the LED's envelope.
std::vector<QByteArray> recordsFromEnvelope(const Train &envelope, QString &error)
{
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    if (!receiver.loaded()) {
        error = receiver.error();
        return {};
    }
    receiver.queueSilence(StartUpUs);
    receiver.queueTrain(envelope);
    if (!receiver.run(1500000)) {
        error = receiver.error();
        return {};
    }
    const auto items = itemsIn(receiver.uartBytes());
    if (!items) {
        error = QStringLiteral("not records: ") + QString::fromLatin1(receiver.uartBytes().left(200));
        return {};
    }
    std::vector<QByteArray> records;
    for (const QByteArray &item : *items)
        records.push_back(item.mid(1, item.size() - 2));
    return records;
}

// The train sent as a line by one board, and the one frame our decoder reads from the
// record a second board makes of the LED's light; what went wrong otherwise.
std::optional<IrDecode::Frame> sentAndReadBack(const Train &train, int carrierHz, double runUs,
                                               QString &error)
{
    SimulatedReceiver sender(QStringLiteral(KESMORA_RECEIVER_ELF));
    if (!sender.loaded() || !sender.run(StartUpUs)) {
        error = sender.error();
        return std::nullopt;
    }
    sender.queueSerial(sendLine(carrierHz, train));
    if (!sender.run(runUs)) {
        error = sender.error();
        return std::nullopt;
    }
    if (sender.uartBytes() != QByteArray("OK\n")) {
        error = QStringLiteral("the board answered %1").arg(QString::fromLatin1(sender.uartBytes()));
        return std::nullopt;
    }
    const std::vector<QByteArray> records =
        recordsFromEnvelope(demodulated(burstsIn(sender.ledChanges())), error);
    if (!error.isEmpty())
        return std::nullopt;
    if (records.size() != 1) {
        error = QStringLiteral("%1 records, one expected").arg(records.size());
        return std::nullopt;
    }
    IrDecode::Decoding decoding = IrDecode::decodeRecord(records.front(), UnitUs);
    if (decoding.frames.size() != 1) {
        error = QStringLiteral("%1 frames, one expected").arg(decoding.frames.size());
        return std::nullopt;
    }
    return std::move(decoding.frames.front());
}

} // namespace

class TestFirmwareSender : public QObject {
    Q_OBJECT

private slots:
    void carrierAndTimingFollowTheLine_data();
    void carrierAndTimingFollowTheLine();
    void acceptedLines_data();
    void acceptedLines();
    void refusedLinesAreAnsweredAndLeaveTheLedDark_data();
    void refusedLinesAreAnsweredAndLeaveTheLedDark();
    void aLineWhileSendingIsBusy();
    void theBoardDoesNotCaptureItsOwnLed();
    void answersWaitForTheRecordBeingReported();
    void aLineCutsASignalBeingCaptured();
    void closedLoopDecodesToTheCodeSent_data();
    void closedLoopDecodesToTheCodeSent();
    void closedLoopCarriesAnAirConditionerFrame();
};

void TestFirmwareSender::carrierAndTimingFollowTheLine_data()
{
    QTest::addColumn<int>("carrierHz");
    // Where a period rounded to whole 0.5 µs counts would be furthest off, and the usual ones.
    for (int carrierHz : {30000, 33000, 36000, 38000, 40000, 50600, 56000, 59900, 60000})
        QTest::addRow("%d Hz", carrierHz) << carrierHz;
}

void TestFirmwareSender::carrierAndTimingFollowTheLine()
{
    QFETCH(int, carrierHz);
    // Header, bits, a space longer than Timer1's compare reaches in one step, and the
    // longest value a line may hold as a mark and as a space.
    const Train train{9000, 4500, 560, 1690, 560, 40000, 1000, 65535, 65535, 300, 300};

    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(StartUpUs), qPrintable(receiver.error()));
    receiver.queueSerial(sendLine(carrierHz, train));
    QVERIFY2(receiver.run(250000), qPrintable(receiver.error()));

    QCOMPARE(receiver.uartBytes(), QByteArray("OK\n"));
    const std::vector<Burst> bursts = burstsIn(receiver.ledChanges());
    QCOMPARE(bursts.size(), (train.size() + 1) / 2);
    const double periodUs = 1e6 / carrierHz;
    for (size_t i = 0; i < bursts.size(); ++i) {
        const Burst &burst = bursts[i];
        QVERIFY(!burst.periodsUs.empty());
        double sumUs = 0;
        for (double us : burst.periodsUs)
            sumUs += us;
        const double hz = 1e6 * burst.periodsUs.size() / sumUs;
        QVERIFY2(std::abs(hz / carrierHz - 1) < 0.01,
                 qPrintable(QStringLiteral("mark %1: %2 Hz").arg(i).arg(hz)));
        for (size_t p = 0; p < burst.periodsUs.size(); ++p) {
            const double duty = burst.highsUs[p] / burst.periodsUs[p];
            QVERIFY2(duty >= 0.25 && duty <= 0.40,
                     qPrintable(QStringLiteral("mark %1 period %2: duty %3").arg(i).arg(p).arg(duty)));
        }
        const double markUs = burst.endUs - burst.startUs;
        QVERIFY2(std::abs(markUs - train[2 * i]) <= 2 * periodUs,
                 qPrintable(QStringLiteral("mark %1: %2 µs for %3").arg(i).arg(markUs).arg(train[2 * i])));
        if (i + 1 < bursts.size()) {
            const double spaceUs = bursts[i + 1].startUs - burst.endUs;
            QVERIFY2(std::abs(spaceUs - train[2 * i + 1]) <= 2 * periodUs,
                     qPrintable(
                         QStringLiteral("space %1: %2 µs for %3").arg(i).arg(spaceUs).arg(train[2 * i + 1])));
        }
    }
    // The answer comes once the last mark has ended.
    QVERIFY(receiver.uartCycles().front() >= receiver.ledChanges().back().cycle);
    QVERIFY(!receiver.ledChanges().back().high);
}

void TestFirmwareSender::acceptedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("marks");

    QTest::newRow("ended by \\r\\n") << QByteArray("t 38000 560 560 560\r\n") << 2;
    QTest::newRow("several spaces") << QByteArray("t  38000   560  560 560 \n") << 2;
    QTest::newRow("leading zeros") << QByteArray("t 038000 0560 00560 560\n") << 2;
    const Train longest = repeated(300, 300, MaxSendDurations - 1);
    QTest::newRow("the most durations a line can hold") << sendLine(38000, longest) << MaxSendDurations / 2;
}

void TestFirmwareSender::acceptedLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, marks);

    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(StartUpUs), qPrintable(receiver.error()));
    receiver.queueSerial(line);
    QVERIFY2(receiver.run(400000), qPrintable(receiver.error()));
    QCOMPARE(receiver.uartBytes(), QByteArray("OK\n"));
    QCOMPARE(int(burstsIn(receiver.ledChanges()).size()), marks);
}

void TestFirmwareSender::refusedLinesAreAnsweredAndLeaveTheLedDark_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("reason");

    QTest::newRow("not a t line") << QByteArray("x 38000 560\n") << 1;
    QTest::newRow("no space after t") << QByteArray("t38000 560\n") << 1;
    QTest::newRow("a letter in a number") << QByteArray("t 38000 56a0\n") << 1;
    QTest::newRow("a sign") << QByteArray("t 38000 -560\n") << 1;
    QTest::newRow("t alone") << QByteArray("t\n") << 1;
    QTest::newRow("no durations") << QByteArray("t 38000\n") << 1;
    QTest::newRow("even count") << QByteArray("t 38000 560 560\n") << 1;
    QTest::newRow("the most durations, but even")
        << sendLine(38000, repeated(300, 300, MaxSendDurations)) << 1;
    QTest::newRow("one too many") << sendLine(38000, repeated(300, 300, MaxSendDurations + 1)) << 2;
    QTest::newRow("carrier too low") << QByteArray("t 29999 560\n") << 3;
    QTest::newRow("carrier too high") << QByteArray("t 60001 560\n") << 3;
    QTest::newRow("carrier past 32 bits") << QByteArray("t 4294967296038000 560\n") << 3;
    QTest::newRow("a zero duration") << QByteArray("t 38000 560 0 560\n") << 4;
    QTest::newRow("a duration past 16 bits") << QByteArray("t 38000 560 65536 560\n") << 4;
    QTest::newRow("the first fault counts") << QByteArray("t 70000 0 x\n") << 3;
}

// Each refusal leaves reception listening: a signal after it is reported.
void TestFirmwareSender::refusedLinesAreAnsweredAndLeaveTheLedDark()
{
    QFETCH(QByteArray, line);
    QFETCH(int, reason);
    const Train signal{9000, 4500, 560, 1690, 560};

    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(StartUpUs), qPrintable(receiver.error()));
    receiver.queueSerial(line);
    QVERIFY2(receiver.run(1000), qPrintable(receiver.error()));
    receiver.queueTrain(signal);
    QVERIFY2(receiver.run(SettleUs), qPrintable(receiver.error()));

    const auto items = itemsIn(receiver.uartBytes());
    QVERIFY2(items, receiver.uartBytes().left(200).constData());
    QCOMPARE(items->size(), size_t(2));
    QCOMPARE(items->front(), "NO " + QByteArray::number(reason));
    QCOMPARE(durationsOf(items->back()).size(), signal.size());
    QVERIFY(receiver.ledChanges().empty());
}

// A host that does not wait for the answer: the second line is refused after the first
// is answered, and the LED sends only the first.
void TestFirmwareSender::aLineWhileSendingIsBusy()
{
    const Train first{9000, 4500, 560, 40000, 560};
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(StartUpUs), qPrintable(receiver.error()));
    receiver.queueSerial(sendLine(38000, first));
    receiver.queueSerial("t 38000 560 560 560\n", 2000);
    QVERIFY2(receiver.run(100000), qPrintable(receiver.error()));

    QCOMPARE(receiver.uartBytes(), QByteArray("OK\nNO 5\n"));
    QCOMPARE(burstsIn(receiver.ledChanges()).size(), size_t(3));

    // Answered, the board takes the next line.
    receiver.queueSerial("t 38000 560 560 560\n");
    QVERIFY2(receiver.run(50000), qPrintable(receiver.error()));
    QCOMPARE(receiver.uartBytes(), QByteArray("OK\nNO 5\nOK\n"));
    QCOMPARE(burstsIn(receiver.ledChanges()).size(), size_t(5));
}

// The module in front of the board sees its own LED: what arrives on pin 8 while the LED
// sends, and until the hold-off after it, is not reported; a signal after that is.
void TestFirmwareSender::theBoardDoesNotCaptureItsOwnLed()
{
    const Train sent{9000, 4500, 560, 560, 560, 1690, 560};
    const QByteArray line = sendLine(38000, sent);
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(StartUpUs), qPrintable(receiver.error()));
    receiver.queueSerial(line);
    // The echo starts with the LED, once the line's last byte is in, and ends before the
    // hold-off does.
    receiver.queueSilence(line.size() * 400.0 + 800);
    receiver.queueTrain(sent);
    receiver.queueSilence(LedHoldOffUs - 3000);
    QVERIFY2(receiver.run(0), qPrintable(receiver.error()));
    const std::vector<Burst> bursts = burstsIn(receiver.ledChanges());
    QCOMPARE(bursts.size(), size_t(4));
    // The echo did overlap the LED.
    const double echoEndUs = receiver.cycle() / CyclesPerUs - (LedHoldOffUs - 3000);
    QVERIFY2(
        std::abs(echoEndUs - bursts.back().endUs) < 1000,
        qPrintable(
            QStringLiteral("echo ends at %1 µs, the LED at %2").arg(echoEndUs).arg(bursts.back().endUs)));

    const Train after{9000, 2250, 560};
    receiver.queueSilence(5000);
    receiver.queueTrain(after);
    QVERIFY2(receiver.run(SettleUs), qPrintable(receiver.error()));
    const auto items = itemsIn(receiver.uartBytes());
    QVERIFY2(items, receiver.uartBytes().left(200).constData());
    QCOMPARE(items->size(), size_t(2));
    QCOMPARE(items->front(), QByteArray("OK"));
    QCOMPARE(durationsOf(items->back()).size(), after.size());
}

// An air conditioner's record takes longer to send than the signal lasted: a line that
// arrives meanwhile is answered after the record's "e".
void TestFirmwareSender::answersWaitForTheRecordBeingReported()
{
    Train ac{3400, 1700};
    for (int i = 0; i < 150; ++i) {
        ac.push_back(430);
        ac.push_back(i % 3 == 0 ? 1290 : 430);
    }
    ac.push_back(430);

    for (const QByteArray &line : {QByteArray("t 38000 560 560 560\n"), QByteArray("t 38000 x\n")}) {
        SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
        QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
        receiver.queueSilence(StartUpUs);
        receiver.queueTrain(ac);
        QVERIFY2(receiver.run(LongestSpaceUs + 1000), qPrintable(receiver.error()));
        const qsizetype sentSoFar = receiver.uartBytes().size();
        receiver.queueSerial(line);
        // The record's text takes about 600 ms at the simulator's byte rate.
        QVERIFY2(receiver.run(1500000), qPrintable(receiver.error()));

        const QByteArray bytes = receiver.uartBytes();
        QVERIFY2(bytes.size() > sentSoFar && !bytes.left(sentSoFar).contains('e'),
                 "the record was still going out");
        const auto items = itemsIn(bytes);
        QVERIFY2(items, bytes.left(300).constData());
        QCOMPARE(items->size(), size_t(2));
        QCOMPARE(durationsOf(items->front()).size(), ac.size());
        QCOMPARE(items->back(), line.contains('x') ? QByteArray("NO 1") : QByteArray("OK"));
        QCOMPARE(burstsIn(receiver.ledChanges()).size(), line.contains('x') ? size_t(0) : size_t(2));
    }
}

// A line that arrives while a signal is being captured cuts it there: what came before is
// reported as a whole record, and the answer follows it.
void TestFirmwareSender::aLineCutsASignalBeingCaptured()
{
    const Train signal = repeated(500, 500, 23);
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(StartUpUs), qPrintable(receiver.error()));
    receiver.queueTrain(signal);
    receiver.queueSerial("t 38000 560 560 560\n", 5000);
    QVERIFY2(receiver.run(SettleUs), qPrintable(receiver.error()));

    const auto items = itemsIn(receiver.uartBytes());
    QVERIFY2(items, receiver.uartBytes().left(200).constData());
    QCOMPARE(items->size(), size_t(2));
    const Train kept = durationsOf(items->front());
    QVERIFY2(kept.size() >= 8 && kept.size() <= 12, qPrintable(QString::number(kept.size())));
    for (size_t i = 0; i < kept.size(); ++i)
        QVERIFY2(std::abs(kept[i] - signal[i]) <= UnitUs, qPrintable(QStringLiteral("duration %1").arg(i)));
    QCOMPARE(items->back(), QByteArray("OK"));
}

void TestFirmwareSender::closedLoopDecodesToTheCodeSent_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("carrierHz");

    QTest::newRow("NEC") << QStringLiteral("NEC") << Fields{{"D", 0x04}, {"S", 0xfb}, {"F", 0x08}} << 38000;
    QTest::newRow("RC5") << QStringLiteral("RC5") << Fields{{"T", 1}, {"D", 0x05}, {"F", 0x35}} << 36000;
    QTest::newRow("SIRC") << QStringLiteral("SIRC") << Fields{{"F", 0x15}, {"D", 0x01}} << 40000;
}

// Our encoder's train as a line, the LED's envelope into a second board, and our decoder
// on the record that board reports.
void TestFirmwareSender::closedLoopDecodesToTheCodeSent()
{
    QFETCH(QString, protocol);
    QFETCH(Fields, fields);
    QFETCH(int, carrierHz);

    Train train = IrDecode::encode(protocol, fields);
    QVERIFY(!train.empty());
    // The space up to the next frame is the silence after the last mark.
    if (train.size() % 2 == 0)
        train.pop_back();

    QString error;
    const std::optional<IrDecode::Frame> read = sentAndReadBack(train, carrierHz, 200000, error);
    QVERIFY2(read, qPrintable(error));
    const IrDecode::Frame &frame = *read;
    QCOMPARE(IrDecode::protocolName(frame.protocol), protocol);
    QCOMPARE(frame.fields, fields);
    QVERIFY2(frame.valid, qPrintable(frame.checkFailure));
}

// 499 durations: a pulse-distance frame as air conditioners send it (header 3400/1700 µs,
// bits of a 430 µs mark and a 430 or 1290 µs space, a stop mark), near the line's limit.
void TestFirmwareSender::closedLoopCarriesAnAirConditionerFrame()
{
    std::vector<bool> bits;
    quint32 state = 0x5eed1234;
    for (int i = 0; i < 248; ++i) {
        state = state * 1103515245u + 12345u;
        bits.push_back(state >> 31);
    }
    Train train{3400, 1700};
    for (bool bit : bits) {
        train.push_back(430);
        train.push_back(bit ? 1290 : 430);
    }
    train.push_back(430);
    QCOMPARE(train.size(), size_t(499));

    QString error;
    const std::optional<IrDecode::Frame> read = sentAndReadBack(train, 38000, 400000, error);
    QVERIFY2(read, qPrintable(error));
    const IrDecode::Frame &frame = *read;
    QCOMPARE(IrDecode::protocolName(frame.protocol), QStringLiteral("PulseDistance"));
    QCOMPARE(frame.bitSpans.size(), bits.size());
    for (size_t i = 0; i < bits.size(); ++i)
        QVERIFY2(frame.bitSpans[i].value == quint64(bits[i]), qPrintable(QStringLiteral("bit %1").arg(i)));
}

QTEST_GUILESS_MAIN(TestFirmwareSender)
#include "tst_firmware_sender.moc"
