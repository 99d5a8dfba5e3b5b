#include "ir_decode.h"
#include "pulse_record.h"

#include <QTest>

using namespace IrDecode;

namespace {

// The frames' pulse ranges as "first+count" words, to compare splits at a glance.
QString frameRanges(const std::vector<Frame> &frames)
{
    QStringList ranges;
    for (const Frame &frame : frames)
        ranges << QStringLiteral("%1+%2").arg(frame.firstPulse).arg(frame.pulseCount);
    return ranges.join(QLatin1Char(' '));
}

} // namespace

class TestDecode : public QObject {
    Q_OBJECT

private slots:
    void trainReadsWidthsAtTheUnit();
    void trainKeepsPulsesBeforeAConversionError();
    void recordFromDurationsRoundsClampsAndReadsBack();
    void framesSplitAtLongSpacesAndSignalEnds_data();
    void framesSplitAtLongSpacesAndSignalEnds();
    void framesGiveTheirTimes();
    void describeMergesEqualFramesInARow();
    void protocolTable();
};

void TestDecode::trainReadsWidthsAtTheUnit()
{
    const PulseTrain train = trainFromRecord(" s 32769 5 -20 32768 e 32767 ", 10);
    QCOMPARE(train.pulses.size(), size_t(4));
    QVERIFY(train.pulses[0].mark);
    QCOMPARE(train.pulses[0].us, 10.0);
    QVERIFY(!train.pulses[1].mark);
    QCOMPARE(train.pulses[1].us, 50.0);
    QCOMPARE(train.pulses[2].us, -200.0);
    // 32768 is a space of that width, not an empty mark.
    QVERIFY(!train.pulses[3].mark);
    QCOMPARE(train.pulses[3].us, 327680.0);
    // The token index skips the framing markers, as the tokeniser does.
    QCOMPARE(train.pulses[3].token, 3);
    QVERIFY(train.endOfSignal);
    QCOMPARE(train.signalBreaks, std::vector<int>{4});
    QVERIFY(!train.error);
    QCOMPARE(train.markCount(), 1);
    QCOMPARE(train.totalUs(), 10.0 + 50 - 200 + 327680);

    const PulseTrain sample = trainFromRecord(PulseRecord::sampleRecord1(), DefaultUnitUs);
    QCOMPARE(sample.pulses.size(), size_t(67));
    QCOMPARE(sample.markCount(), 34);
    QCOMPARE(sample.pulses[0].us, 196 * DefaultUnitUs);
}

void TestDecode::trainKeepsPulsesBeforeAConversionError()
{
    const PulseTrain train = trainFromRecord(" 32800 40 4x 32800 ", 20);
    QCOMPARE(train.pulses.size(), size_t(2));
    QCOMPARE(train.error.value_or(QString()), QStringLiteral("'4x' is not a valid integer value"));
    QVERIFY(!train.endOfSignal);
    QVERIFY(trainFromRecord("", 20).pulses.empty());
}

void TestDecode::recordFromDurationsRoundsClampsAndReadsBack()
{
    QCOMPARE(recordFromDurations({9000, 4500, 560}, 20), QByteArray(" 33218 225 32796 32767 "));
    QCOMPARE(recordFromDurations({9000, 4500}, 20, false), QByteArray(" 33218 225 "));
    // Every width is at least one unit; a space never reaches the end-of-signal value,
    // a mark never loses bit 15.
    QCOMPARE(recordFromDurations({1, 0, 1e12, 1e12}, 20, false), QByteArray(" 32769 1 65535 32766 "));

    const std::vector<double> durations{2400, 600, 1200, 600, 600, 27000, 2400};
    const PulseTrain train = trainFromRecord(recordFromDurations(durations, 24), 24);
    QCOMPARE(train.pulses.size(), durations.size());
    for (size_t i = 0; i < durations.size(); ++i) {
        QCOMPARE(train.pulses[i].mark, i % 2 == 0);
        QCOMPARE(train.pulses[i].us, durations[i]);
    }
}

void TestDecode::framesSplitAtLongSpacesAndSignalEnds_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("ranges");
    // Unit 100 µs: a space of 60 units is the 6 ms that ends a frame.
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("spaces only") << QByteArray(" 5 7 32767 ") << QString();
    QTest::newRow("one frame") << QByteArray(" 32770 5 32770 32767 ") << "0+3";
    QTest::newRow("59 units is no gap") << QByteArray(" 32770 59 32770 32767 ") << "0+3";
    QTest::newRow("60 units is") << QByteArray(" 32770 60 32770 32767 ") << "0+2 2+1";
    QTest::newRow("spaces in a row add up") << QByteArray(" 32770 30 30 32770 ") << "0+3 3+1";
    QTest::newRow("leading space joins the first") << QByteArray(" 90 32770 5 32770 ") << "0+4";
    QTest::newRow("trailing spaces join the last") << QByteArray(" 32770 90 32770 90 5 ") << "0+2 2+3";
    QTest::newRow("end of signal inside") << QByteArray(" 32770 5 32767 32770 5 32770 32767 ") << "0+2 2+3";
    QTest::newRow("end of signal then a space") << QByteArray(" 32770 32767 5 32770 ") << "0+2 2+1";
    QTest::newRow("negative and zero spaces join marks") << QByteArray(" 32770 -5 32770 0 32770 ") << "0+5";
}

void TestDecode::framesSplitAtLongSpacesAndSignalEnds()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, ranges);
    QCOMPARE(frameRanges(decodeRecord(record, 100).frames), ranges);
}

void TestDecode::framesGiveTheirTimes()
{
    // A space before the first mark moves the frame's start; the gap is not part of it.
    const std::vector<Frame> frames = decodeRecord(" 10 32770 5 32771 100 32769 ", 100).frames;
    QCOMPARE(frames.size(), size_t(2));
    QCOMPARE(frames[0].startUs, 1000.0);
    QCOMPARE(frames[0].endUs, 2000.0);
    QCOMPARE(frames[1].startUs, 12000.0);
    QCOMPARE(frames[1].endUs, 12100.0);
    QCOMPARE(frames[1].protocol, QStringLiteral("Unknown"));
    QCOMPARE(describe(frames[1]), QStringLiteral("Unknown · 1 pulse"));

    const std::vector<Frame> sirc = decodeRecord(PulseRecord::sampleRecord2(), DefaultUnitUs).frames;
    QCOMPARE(frameRanges(sirc), QStringLiteral("0+26 26+26 52+25"));
    QCOMPARE(frameRanges(decodeRecord(PulseRecord::sampleRecord1(), DefaultUnitUs).frames), QStringLiteral("0+67"));
}

void TestDecode::describeMergesEqualFramesInARow()
{
    Frame a;
    a.protocol = QStringLiteral("SIRC");
    a.fields = {{"F", 0}, {"D", 1}};
    a.address = 1;
    Frame b = a;
    b.fields = {{"F", 21}, {"D", 1}};
    b.command = 21;
    Frame unknown;
    unknown.protocol = QStringLiteral("Unknown");
    unknown.pulseCount = 12;
    QCOMPARE(describeFrames({a, a, a, b, a, unknown}),
             QStringList({"SIRC · device 1 · command 0 · ×3", "SIRC · device 1 · command 21",
                          "SIRC · device 1 · command 0", "Unknown · 12 pulses"}));
    QVERIFY(describeFrames({}).isEmpty());

    Frame nec;
    nec.protocol = QStringLiteral("NEC");
    nec.address = 0x04;
    nec.command = 0x08;
    nec.valid = false;
    nec.checkFailure = QStringLiteral("inverted command 0x00 is not 0xF7");
    QCOMPARE(describe(nec), QStringLiteral("NEC · address 0x04 · command 0x08 · check failed: inverted command 0x00 is not 0xF7"));
}

void TestDecode::protocolTable()
{
    const QStringList names = knownProtocols();
    for (const char *name : {"NEC", "NECext", "NEC repeat", "Samsung32", "SIRC", "SIRC15", "SIRC20", "RC5", "RC5X",
                             "RC6", "Kaseikyo", "Panasonic", "JVC", "Sharp", "Denon", "LG"}) {
        QVERIFY2(names.contains(QLatin1String(name)), name);
        QVERIFY2(nominalCarrierHz(QLatin1String(name)) >= 36000, name);
        QVERIFY2(framePeriodUs(QLatin1String(name)) > 40000, name);
    }
    QCOMPARE(nominalCarrierHz("RC5"), 36000);
    QCOMPARE(framePeriodUs("SIRC"), 45000.0);
    for (const char *generic : {"PulseDistance", "Unknown", ""}) {
        QVERIFY(!names.contains(QLatin1String(generic)));
        QCOMPARE(nominalCarrierHz(QLatin1String(generic)), 0);
        QCOMPARE(framePeriodUs(QLatin1String(generic)), 0.0);
    }
}

QTEST_APPLESS_MAIN(TestDecode)
#include "tst_decode.moc"
