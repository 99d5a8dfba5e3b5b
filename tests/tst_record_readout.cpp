#include "readout/record_readout.h"
#include "signal/pulse_record.h"
#include "signal/record_text.h"

#include <QtTest>

class TestRecordReadout : public QObject {
    Q_OBJECT

private slots:
    void interval_data();
    void interval();
    void pointerOnAPulse_data();
    void pointerOnAPulse();
    void cursorReadsAPulseAtItsStart();
    void invalidRecordSaysWhyFirst();
    void kernelCodeFollowsTheFrames();
    void airConditionerShowsItsBytesAndCheck();
    void rulerSteps_data();
    void rulerSteps();
};

void TestRecordReadout::interval_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("unitUs");
    QTest::addColumn<QString>("text");
    QTest::newRow("kilohertz") << 10.0 << 11.0 << 26.3 << "Δt 1 units · 26.3 µs · 38.02 kHz";
    QTest::newRow("backwards") << 300.0 << 100.0 << 23.2 << "Δt 200 units · 4.64 ms · 215.5 Hz";
    QTest::newRow("nothing") << 5.0 << 5.0 << 23.2 << "Δt 0 units · 0 µs";
}

void TestRecordReadout::interval()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, unitUs);
    QFETCH(QString, text);
    QCOMPARE(RecordReadout::intervalText(from, to, unitUs), text);
}

void TestRecordReadout::pointerOnAPulse_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("starts");
    const QByteArray sample = PulseRecord::sampleRecord1();
    // The first sample starts with a mark of 196 units at x 20, then a space of 190; it
    // has 34 marks and 33 spaces before its end-of-signal value. The pulse's start is
    // told, wherever the pointer is on it.
    QTest::newRow("first mark") << sample << 100.5 << "Mark 1 of 34 · 196 units · 4.5472 ms · starts at 0 µs";
    QTest::newRow("first mark's end")
        << sample << 215.9 << "Mark 1 of 34 · 196 units · 4.5472 ms · starts at 0 µs";
    QTest::newRow("first space") << sample << 216.0
                                 << "Space 1 of 33 · 190 units · 4.408 ms · starts at 4.5472 ms";
    QTest::newRow("second mark") << sample << 410.0
                                 << "Mark 2 of 34 · 27 units · 626.4 µs · starts at 8.9552 ms";
    QTest::newRow("lead-in") << sample << 15.0 << "";
    QTest::newRow("beyond the record") << sample << 99999.0 << "";
    // Two marks in a row are two marks; the end-of-signal value has no number.
    const QByteArray twoMarks = " 32778 32773 6 32767 ";
    QTest::newRow("a mark after a mark")
        << twoMarks << 32.0 << "Mark 2 of 2 · 5 units · 116 µs · starts at 232 µs";
    QTest::newRow("the only space") << twoMarks << 36.0
                                    << "Space 1 of 1 · 6 units · 139.2 µs · starts at 348 µs";
    QTest::newRow("end of signal") << twoMarks << 42.0
                                   << "End of signal · 10 units · 232 µs · starts at 487.2 µs";
}

void TestRecordReadout::pointerOnAPulse()
{
    QFETCH(QByteArray, record);
    QFETCH(double, x);
    QFETCH(QString, starts);
    const auto analysis = RecordReadout::analyse(record, 23.2, std::nullopt);
    const QString text = RecordReadout::pointerText(analysis, x);
    if (starts.isEmpty())
        QCOMPARE(text, QString());
    else
        QVERIFY2(text.startsWith(starts), qPrintable(text));
}

void TestRecordReadout::cursorReadsAPulseAtItsStart()
{
    // Where the pulse starts, the cursor's reading is the pointer's, bit and field too.
    const auto sample = RecordReadout::analyse(PulseRecord::sampleRecord1(), 23.2, std::nullopt);
    const auto &stretches = sample.layout.stretches;
    QCOMPARE(RecordReadout::pulseText(sample, 0), QString());                    // the lead-in
    QCOMPARE(RecordReadout::pulseText(sample, stretches.size() - 1), QString()); // the tail
    QCOMPARE(RecordReadout::pulseText(sample, stretches.size()), QString());
    QVERIFY(RecordReadout::pulseText(sample, 4).contains(QStringLiteral("Samsung32 bit 0 = 1 · address")));
    for (std::size_t i = 1; i + 1 < stretches.size(); ++i) {
        const QString text = RecordReadout::pulseText(sample, i);
        QCOMPARE(text, RecordReadout::pointerText(sample, RecordReadout::startX(stretches[i])));
    }

    // A negative width lies under the pulse before it, so only the cursor reaches it; it
    // starts where the mark ends.
    const auto negative = RecordReadout::analyse(" 32778 -4 32770 ", 23.2, std::nullopt);
    QCOMPARE(RecordReadout::pulseText(negative, 2),
             QStringLiteral("Space 1 of 1 · -4 units · -92.8 µs · starts at 232 µs · Unknown"));
}

void TestRecordReadout::invalidRecordSaysWhyFirst()
{
    const auto analysis = RecordReadout::analyse(" 32778 5 x 32770 ", 20.0, std::nullopt);
    const QStringList lines = RecordReadout::describe(analysis);
    QCOMPARE(lines.first(), QStringLiteral("Not a valid record: 'x' is not a valid integer value"));
    QCOMPARE(lines.last(), QStringLiteral("0.30 ms · 1 marks · unit 20.00 µs"));

    // An error of the drawing that the decoder cannot see is shown as well.
    const auto overflow = RecordReadout::analyse(" 32778 ", 20.0, QStringLiteral("Integer overflow"));
    QCOMPARE(RecordReadout::describe(overflow).first(),
             QStringLiteral("Not a valid record: Integer overflow"));
}

// A line names what the Linux kernel would report, once for a key's repeated frames, and
// only for protocols the kernel decodes.
void TestRecordReadout::kernelCodeFollowsTheFrames()
{
    const auto lines = [](IrDecode::Protocol protocol,
                          const std::vector<std::pair<QString, quint64>> &fields) {
        std::vector<double> us = IrDecode::encode(protocol, fields);
        const std::vector<double> frame = us;
        us.insert(us.end(), frame.begin(), frame.end());
        return RecordReadout::describe(
            RecordReadout::analyse(PulseRecord::recordFromDurations(us, 23.2), 23.2, std::nullopt));
    };
    const QStringList nec = lines(IrDecode::Protocol::NecExt, {{"D", 0x04}, {"S", 0xFB}, {"F", 0x08}});
    QCOMPARE(nec.count(QStringLiteral("Linux kernel: nec 0x0408")), 1);
    const QStringList necx = lines(IrDecode::Protocol::NecExt, {{"D", 0x04}, {"S", 0x12}, {"F", 0x08}});
    QCOMPARE(necx.count(QStringLiteral("Linux kernel: necx 0x041208")), 1);
    const QStringList samsung = lines(IrDecode::Protocol::Samsung32, {{"D", 0x07}, {"S", 0x07}, {"F", 0x02}});
    QVERIFY(!samsung.join(u'\n').contains(QStringLiteral("Linux kernel")));
}

// An air conditioner's frame shows its check with the decoding and its bytes on a line
// of their own.
void TestRecordReadout::airConditionerShowsItsBytesAndCheck()
{
    std::vector<double> frame =
        IrDecode::encodeAcFrame(QStringLiteral("Coolix"), {0xB2, 0x4D, 0x1F, 0xE0, 0xD8, 0x27});
    const QByteArray record = PulseRecord::recordFromDurations(frame, IrDecode::DefaultUnitUs);
    const QStringList lines =
        RecordReadout::describe(RecordReadout::analyse(record, IrDecode::DefaultUnitUs, std::nullopt));
    QCOMPARE(lines.mid(0, 2), QStringList({QStringLiteral("Coolix · 48 bits · inverted pairs ✓"),
                                           QStringLiteral("Coolix bytes B2 4D 1F E0 D8 27")}));
}

void TestRecordReadout::rulerSteps_data()
{
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<double>("unitUs");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    // 90 pixels at 1 px/unit and 23.2 µs/unit are 2088 µs: the next 1-2-5 step is 5 ms.
    QTest::newRow("actual size") << 1.0 << 23.2 << 5000.0 << 1000.0;
    QTest::newRow("zoomed in") << 64.0 << 23.2 << 50.0 << 10.0;
    QTest::newRow("half scale") << 0.5 << 20.0 << 5000.0 << 1000.0;
    QTest::newRow("a two step halves") << 0.6 << 1.0 << 200.0 << 100.0;
    QTest::newRow("fitted long record") << 0.01 << 25.0 << 500000.0 << 100000.0;
    QTest::newRow("a one step fifths") << 1.0 << 10.0 << 1000.0 << 200.0;
}

void TestRecordReadout::rulerSteps()
{
    QFETCH(double, pixelsPerUnit);
    QFETCH(double, unitUs);
    QFETCH(double, major);
    QFETCH(double, minor);
    const auto steps = RecordReadout::rulerSteps(pixelsPerUnit, unitUs, 90.0);
    QCOMPARE(steps.majorUs, major);
    QCOMPARE(steps.minorUs, minor);
}

QTEST_GUILESS_MAIN(TestRecordReadout)
#include "tst_record_readout.moc"
