// The receiver firmware (firmware/receiver/) running in simavr: pulse trains go in on
// pin 8, and what the UART sends must be Kesmora's record text for them.
#include "simulated_receiver.h"

#include "decode/ir_decode.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <optional>
#include <vector>

using Train = std::vector<double>;
using Trains = std::vector<Train>;
using Fields = std::vector<std::pair<QString, quint64>>;

namespace {

constexpr double UnitUs = SimulatedReceiver::UnitUs;
constexpr double LongestSpaceUs = SimulatedReceiver::LongestSpaceUs;
constexpr int MaxDurations = SimulatedReceiver::MaxDurations;
constexpr int RingValues = SimulatedReceiver::RingValues;

// Enough quiet line after a train for the signal to end.
constexpr double SettleUs = 60000;

// Pseudo-random payload bits for an air conditioner's frame.
std::vector<bool> airConditionerBits()
{
    std::vector<bool> bits;
    quint32 state = 0x2c52a5f1;
    for (int i = 0; i < 298; ++i) {
        state = state * 1103515245u + 12345u;
        bits.push_back(state >> 31);
    }
    return bits;
}

// A pulse-distance frame as air conditioners send it: header 3400/1700 µs, then bits of
// a 430 µs mark and a 430 µs (0) or 1290 µs (1) space, and a stop mark.
Train pulseDistanceTrain(const std::vector<bool> &bits)
{
    Train train{3400, 1700};
    for (bool bit : bits) {
        train.push_back(430);
        train.push_back(bit ? 1290 : 430);
    }
    train.push_back(430);
    return train;
}

Train repeated(double markUs, double spaceUs, int durations)
{
    Train train;
    for (int i = 0; i < durations; ++i)
        train.push_back(i % 2 == 0 ? markUs : spaceUs);
    return train;
}

Train concatenated(std::initializer_list<Train> parts)
{
    Train all;
    for (const Train &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Train prefix(const Train &train, int count)
{
    return Train(train.begin(), train.begin() + count);
}

// The records in the UART's bytes: every byte must belong to "s", " N"..., " 32767 ", "e".
std::optional<std::vector<QByteArray>> recordsIn(const QByteArray &bytes)
{
    static const QRegularExpression wholeStream(QStringLiteral("^(?:s(?: [0-9]{1,5})* 32767 e)*$"));
    if (!wholeStream.match(QString::fromLatin1(bytes)).hasMatch())
        return std::nullopt;
    std::vector<QByteArray> records;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('e', start);
        records.push_back(bytes.mid(start + 1, end - start - 1));
        start = end + 1;
    }
    return records;
}

// Empty when the record holds the train's durations, each within one unit, marks with bit
// 15 set, and then the end value; else what differs.
QString differenceFrom(const QByteArray &record, const Train &train)
{
    const QList<QByteArray> tokens = record.mid(1, record.size() - 2).split(' ');
    if (tokens.size() != qsizetype(train.size()) + 1)
        return QStringLiteral("%1 durations where the train has %2").arg(tokens.size() - 1).arg(train.size());
    for (size_t i = 0; i < train.size(); ++i) {
        const int value = tokens[qsizetype(i)].toInt();
        const bool mark = i % 2 == 0;
        const int width = mark ? value - 32768 : value;
        if ((mark && value <= 32768) || (!mark && value >= 32767)
            || std::abs(width - train[i] / UnitUs) > 1.0)
            return QStringLiteral("duration %1: %2 for %3 µs (%4 units)")
                .arg(i)
                .arg(value)
                .arg(train[i])
                .arg(train[i] / UnitUs, 0, 'f', 1);
    }
    return {};
}

// Plays train to the receiver after a silence and checks that it comes out as one
// record with every duration kept; record is that record. A failure is recorded and
// the caller returns.
void receiveAsOneRecord(const Train &train, QByteArray &record)
{
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    receiver.queueSilence(LongestSpaceUs + 5000);
    receiver.queueTrain(train);
    QVERIFY2(receiver.run(1000000), qPrintable(receiver.error()));

    const auto records = recordsIn(receiver.uartBytes());
    QVERIFY(records);
    QCOMPARE(records->size(), size_t(1));
    record = records->front();
    QCOMPARE(differenceFrom(record, train), QString());
}

} // namespace

class TestFirmware : public QObject {
    Q_OBJECT

private slots:
    void lineSettingsAre57600Baud8N1();
    void records_data();
    void records();
    void aSignalThatOutrunsTheSenderIsCutCleanly();
    void encodedFramesDecodeBack_data();
    void encodedFramesDecodeBack();
    void airConditionerFrameDecodesBack();
};

void TestFirmware::lineSettingsAre57600Baud8N1()
{
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    QVERIFY2(receiver.run(1000), qPrintable(receiver.error()));

    enum : std::uint16_t { Ucsr0a = 0xc0, Ucsr0b = 0xc1, Ucsr0c = 0xc2, Ubrr0l = 0xc4, Ubrr0h = 0xc5 };
    const bool doubleSpeed = receiver.dataByte(Ucsr0a) & 0x02;
    const int divider = receiver.dataByte(Ubrr0l) | (receiver.dataByte(Ubrr0h) & 0x0f) << 8;
    const double baud = SimulatedReceiver::CpuHz / ((doubleSpeed ? 8.0 : 16.0) * (divider + 1));
    QVERIFY2(std::abs(baud / 57600 - 1) < 0.01, qPrintable(QString::number(baud)));
    QVERIFY(receiver.dataByte(Ucsr0b) & 0x08);    // transmitter on
    QVERIFY(!(receiver.dataByte(Ucsr0b) & 0x04)); // UCSZ02: no 9-bit frames
    // Asynchronous, no parity, one stop bit, 8 data bits.
    QCOMPARE(receiver.dataByte(Ucsr0c), std::uint8_t(0x06));
}

// Each row: trains sent one after another, each followed by the quiet line before the
// next (the last by SettleUs), and the records they must give.
void TestFirmware::records_data()
{
    QTest::addColumn<Trains>("sent");
    QTest::addColumn<std::vector<double>>("gapsUs");
    QTest::addColumn<Trains>("expected");

    const Train shortSignal{9000, 4500, 560, 560, 560, 1690, 560};
    const Train ac = pulseDistanceTrain(airConditionerBits());

    QTest::newRow("one short signal")
        << Trains{shortSignal} << std::vector<double>{SettleUs} << Trains{shortSignal};
    // Spaces up to the longest one the receiver counts stay inside the signal.
    const Train longSpaceInside = concatenated({shortSignal, {LongestSpaceUs - 1000}, shortSignal});
    QTest::newRow("space just under the longest")
        << Trains{longSpaceInside} << std::vector<double>{SettleUs} << Trains{longSpaceInside};
    // The timeout's compare match comes while the edge that ended the space is handled.
    const Train spaceOneTickInside = concatenated({shortSignal, {LongestSpaceUs - 1}, shortSignal});
    QTest::newRow("space a microsecond under the longest")
        << Trains{spaceOneTickInside} << std::vector<double>{SettleUs} << Trains{spaceOneTickInside};
    QTest::newRow("silence just over the longest ends it")
        << Trains{shortSignal, shortSignal} << std::vector<double>{LongestSpaceUs + 1000, SettleUs}
        << Trains{shortSignal, shortSignal};
    // The air conditioner's text takes longer to send than its signal lasts: the next
    // signal arrives while it is still being sent.
    QTest::newRow("a signal while the last is being sent")
        << Trains{ac, shortSignal, shortSignal} << std::vector<double>{LongestSpaceUs + 1000, 40000, 800000}
        << Trains{ac, shortSignal, shortSignal};
    // Full: sent as it is, the rest ignored until the line is quiet.
    const Train tooLong = repeated(1500, 1500, MaxDurations + 301);
    QTest::newRow("too long for the buffer")
        << Trains{tooLong, shortSignal} << std::vector<double>{LongestSpaceUs + 1000, SettleUs}
        << Trains{prefix(tooLong, MaxDurations), shortSignal};
    // Longer than any mark of a remote: what came before is sent, then nothing until quiet.
    const Train longMark = concatenated({shortSignal, {1000, LongestSpaceUs + 5000, 560}, shortSignal});
    QTest::newRow("a mark longer than the longest space")
        << Trains{longMark, shortSignal} << std::vector<double>{LongestSpaceUs + 1000, SettleUs}
        << Trains{prefix(longMark, int(shortSignal.size()) + 1), shortSignal};
    QTest::newRow("a lone mark longer than the longest space sends nothing")
        << Trains{{LongestSpaceUs + 5000}, shortSignal}
        << std::vector<double>{LongestSpaceUs + 1000, SettleUs} << Trains{shortSignal};
    // Over before the capture interrupt looks at the line: the space goes on.
    QTest::newRow("a glitch in a space") << Trains{{9000, 2000, 0.5, 2499.5, 560}}
                                         << std::vector<double>{SettleUs} << Trains{{9000, 4500, 560}};
    // A mark whose width rounds to 0 units is still a mark.
    QTest::newRow("narrowest mark") << Trains{{8, 560, 560}} << std::vector<double>{SettleUs}
                                    << Trains{{23.2, 560, 560}};
}

void TestFirmware::records()
{
    QFETCH(Trains, sent);
    QFETCH(std::vector<double>, gapsUs);
    QFETCH(Trains, expected);

    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    // The firmware listens once the line has been quiet for the longest space.
    receiver.queueSilence(LongestSpaceUs + 5000);
    for (size_t i = 0; i < sent.size(); ++i) {
        receiver.queueTrain(sent[i]);
        receiver.queueSilence(gapsUs[i]);
    }
    // Then time for the last text to leave.
    QVERIFY2(receiver.run(1000000), qPrintable(receiver.error()));

    const QByteArray bytes = receiver.uartBytes();
    const auto records = recordsIn(bytes);
    QVERIFY2(records, bytes.left(200).constData());
    QCOMPARE(records->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const QString difference = differenceFrom(records->at(i), expected[i]);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("record %1: %2").arg(i).arg(difference)));
    }
}

// Widths far shorter than their text takes to send: the ring of widths fills before the
// signal reaches its longest, and the signal ends there.
void TestFirmware::aSignalThatOutrunsTheSenderIsCutCleanly()
{
    const Train fast = repeated(150, 150, MaxDurations + 1);
    const Train after{9000, 4500, 560};
    SimulatedReceiver receiver(QStringLiteral(KESMORA_RECEIVER_ELF));
    QVERIFY2(receiver.loaded(), qPrintable(receiver.error()));
    receiver.queueSilence(LongestSpaceUs + 5000);
    receiver.queueTrain(fast);
    receiver.queueSilence(LongestSpaceUs + 1000);
    receiver.queueTrain(after);
    receiver.queueSilence(1500000);
    QVERIFY2(receiver.run(0), qPrintable(receiver.error()));

    const auto records = recordsIn(receiver.uartBytes());
    QVERIFY(records);
    QCOMPARE(records->size(), size_t(2));
    const int kept = int(records->front().count(' ')) - 2;
    QVERIFY2(kept >= RingValues - 1 && kept < MaxDurations, qPrintable(QString::number(kept)));
    QCOMPARE(differenceFrom(records->front(), prefix(fast, kept)), QString());
    QCOMPARE(differenceFrom(records->back(), after), QString());
}

void TestFirmware::encodedFramesDecodeBack_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("frames");

    QTest::newRow("NEC") << QStringLiteral("NEC") << Fields{{"D", 0x04}, {"S", 0xfb}, {"F", 0x08}} << 1;
    // Sent three times 45 ms apart: the gaps are shorter than the longest space, so the
    // three frames arrive as one record.
    QTest::newRow("SIRC, three frames") << QStringLiteral("SIRC") << Fields{{"F", 0x15}, {"D", 0x01}} << 3;
    QTest::newRow("RC5") << QStringLiteral("RC5") << Fields{{"T", 1}, {"D", 0x05}, {"F", 0x35}} << 1;
}

// Our encoders' trains through the simulated receiver, and our decoder on what it sends.
void TestFirmware::encodedFramesDecodeBack()
{
    QFETCH(QString, protocol);
    QFETCH(Fields, fields);
    QFETCH(int, frames);

    Train train;
    for (int i = 0; i < frames; ++i) {
        const Train frame = IrDecode::encode(protocol, fields);
        QVERIFY(!frame.empty());
        train.insert(train.end(), frame.begin(), frame.end());
    }
    // The space up to the next frame period is the silence that ends the signal.
    train.pop_back();

    QByteArray record;
    receiveAsOneRecord(train, record);
    if (QTest::currentTestFailed())
        return;

    const IrDecode::Decoding decoding = IrDecode::decodeRecord(record, UnitUs);
    QCOMPARE(int(decoding.frames.size()), frames);
    for (const IrDecode::Frame &frame : decoding.frames) {
        QCOMPARE(IrDecode::protocolName(frame.protocol), protocol);
        QCOMPARE(frame.fields, fields);
        QVERIFY2(frame.valid, qPrintable(frame.checkFailure));
    }
}

// 300 marks and 300 spaces with the silence after the stop mark.
void TestFirmware::airConditionerFrameDecodesBack()
{
    const std::vector<bool> bits = airConditionerBits();
    const Train train = pulseDistanceTrain(bits);
    QByteArray record;
    receiveAsOneRecord(train, record);
    if (QTest::currentTestFailed())
        return;

    const IrDecode::Decoding decoding = IrDecode::decodeRecord(record, UnitUs);
    QCOMPARE(decoding.frames.size(), size_t(1));
    const IrDecode::Frame &frame = decoding.frames.front();
    QCOMPARE(IrDecode::protocolName(frame.protocol), QStringLiteral("PulseDistance"));
    QCOMPARE(frame.bitSpans.size(), bits.size());
    for (size_t i = 0; i < bits.size(); ++i)
        QVERIFY2(frame.bitSpans[i].value == quint64(bits[i]), qPrintable(QStringLiteral("bit %1").arg(i)));
}

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
