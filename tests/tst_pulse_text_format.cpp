/*
 * Tests the text formats for pulse timings in both directions. Some tests feed importContent the
 * text that mode2 and ir-ctl print and compare the trains, carriers, names and skipped lines.
 * Others turn a kernel scancode into timings, decode these and convert the frame back. The export
 * tests check the text and warnings of exportSignals, then import that text again. One rule runs
 * through them: a space of 125000 µs or more ends a signal, so signals written to one file need
 * such a space between them.
 */
#include "decode/ir_decode.h"
#include "export_signals.h"
#include "formats/ir_formats.h"
#include "formats/kernel_scancodes.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace IrFormats;

Q_DECLARE_METATYPE(IrFormats::Format)
Q_DECLARE_METATYPE(IrFormats::ExportSignal)
using Trains = QList<QList<double>>;

namespace {

// The shortest space that ends a signal on import, in microseconds: 124999 stays inside a train,
// 125000 closes it.
constexpr double TimeoutUs = 125000;

// Keeps the durations alone, as lists that compare directly with a Trains column. Names, carriers
// and line numbers are dropped and need checks of their own.
Trains trainsOf(const ImportResult &result)
{
    Trains trains;
    for (const ImportedSignal &signal : result.signalList)
        trains << QList<double>(signal.us.begin(), signal.us.end());
    return trains;
}

// Durations below the receiver's timeout, and a trailing gap on either side of it.
std::vector<double> randomTrain(QRandomGenerator &random, bool longGap)
{
    std::vector<double> us;
    // bounded(n) stops at n - 1, so this gives 1 to 40 pairs. The 1 added to each duration rules
    // out zero. As durations come in pairs, the train always ends in a space.
    const int pairs = 1 + random.bounded(40);
    for (int i = 0; i < pairs; ++i) {
        us.push_back(1 + random.bounded(30000));
        us.push_back(1 + random.bounded(30000));
    }
    // A long gap runs from 125000 to 2124999 and a short one from 1 to 124999, so the two ranges
    // meet at the timeout without overlapping.
    us.back() = longGap ? TimeoutUs + random.bounded(2000000) : 1 + random.bounded(int(TimeoutUs) - 1);
    return us;
}

} // namespace

class TestPulseTextFormat : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheProgramsPrint_data();
    void readsWhatTheProgramsPrint();
    void measuredCarrierBelongsToItsSignal();
    void scancodeLinesBecomeFrames();
    void scancodesBothWays_data();
    void scancodesBothWays();
    void scancodesOurEncodersCannotMake_data();
    void scancodesOurEncodersCannotMake();
    void exportsHoldOnlyWhatTheirReadersTake();
    void whatATargetLosesIsNamed_data();
    void whatATargetLosesIsNamed();
    void exportThenImportKeepsEveryDuration_data();
    void exportThenImportKeepsEveryDuration();
};

void TestPulseTextFormat::readsWhatTheProgramsPrint_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Format>("format");
    QTest::addColumn<Trains>("trains");

    // The opening space of 16777215 comes before the first pulse and belongs to no train. The
    // 200000 that ends the first train is kept as its last duration.
    QTest::newRow("mode2 as root, presses apart by long spaces")
        << QByteArray("Warning: Running as root.\nUsing driver default on device /dev/lirc0\n"
                      "space 16777215\npulse 9000\nspace 4500\npulse 560\nspace 200000\n"
                      "pulse 9000\nspace 2250\npulse 560\nspace 130000\n")
        << Format::Mode2 << Trains{{9000, 4500, 560, 200000}, {9000, 2250, 560, 130000}};
    // The last pulse has no gap after it, yet it still forms a train when the input ends.
    QTest::newRow("mode2 as a regular user, a gap just under the timeout stays inside")
        << QByteArray(
               "Running as regular user lirc\npulse 900\nspace 124999\npulse 900\nspace 125000\npulse 5\n")
        << Format::Mode2 << Trains{{900, 124999, 900, 125000}, {5}};
    // These rows carry no words, so pulse and space alternate, and the alternation runs on across
    // the line break: 1690 is a space and the 560 below it a pulse.
    QTest::newRow("mode2 -m rows") << QByteArray(
        "Using driver default on device /dev/lirc0\n 16777215\n\n"
        "     9000     4500      560      560      560     1690\n      560   200000\n\n"
        "     9000     2250      560   130000\n")
                                   << Format::Mode2
                                   << Trains{{9000, 4500, 560, 560, 560, 1690, 560, 200000},
                                             {9000, 2250, 560, 130000}};
    // A suffix marks a value that breaks the alternation. 300-pulse follows a pulse of 560, and
    // the two add up to 860.
    QTest::newRow("mode2 -m without status line, a pulse out of order")
        << QByteArray(
               " 16777215\n\n     9000     4500      560      300-pulse      560-space     1690-pulse\n")
        << Format::Mode2 << Trains{{9000, 4500, 860, 560, 1690}};
    // -20000 is below the timeout and stays inside the first train. The neighbours +800 and +900
    // are both pulses and merge into 1700.
    QTest::newRow("ir-ctl -r")
        << QByteArray("+9000 -4500 +560 -20000 +560 -125000\n # carrier 38000Hz, timeout 125000\n"
                      "+600 -300 +700 -200000 +800 +900 -130000\n")
        << Format::IrCtl
        << Trains{{9000, 4500, 560, 20000, 560, 125000}, {600, 300, 700, 200000}, {1700, 130000}};
    // An overflow ends the train without adding a gap, so the pulses 600 and 700 on either side of
    // it do not merge. A timeout after a pulse is kept as the closing gap.
    QTest::newRow("ir-ctl -r --mode2, overflow") << QByteArray(
        "carrier 38000\npulse 9000\nspace 4500\npulse 560\ntimeout 125000\npulse 600\noverflow\npulse 700\n"
        "timeout 130000\n") << Format::Mode2 << Trains{{9000, 4500, 560, 125000}, {600}, {700, 130000}};
    // The overflow counts even inside a comment. If it were passed over, +560 and +600 would merge
    // into one pulse of 1160.
    QTest::newRow("ir-ctl -r, overflow in a comment")
        << QByteArray("+9000 -4500 +560\n # overflow\n+600 -300 +700 -130000\n") << Format::IrCtl
        << Trains{{9000, 4500, 560}, {600, 300, 700, 130000}};
    // Line ends, comments and empty items between commas do not end a signal: -40000 and +100
    // still belong to the first train.
    QTest::newRow("comments and commas")
        << QByteArray("// power key\n+9000, -4500, +560 # end\n-40000,\n,,\n# next\n+100\n") << Format::IrCtl
        << Trains{{9000, 4500, 560, 40000, 100}};
    // A space of 125000 after another space ends the train and is not added, so the gap reads
    // 40000 and not 165000. Below the timeout two spaces do add up: 300 and 400 give 700.
    QTest::newRow("a second space keeps a short gap exact")
        << QByteArray(
               "# two keys\npulse 100\nspace 40000\nspace 125000\npulse 200\nspace 300\nspace 400\npulse 7\n")
        << Format::IrCtl << Trains{{100, 40000}, {200, 700, 7}};
    // After a space the timeout only ends the train and its value is dropped. A timeout of 0
    // leaves no zero duration behind the 7.
    QTest::newRow("a timeout after a space keeps the space")
        << QByteArray("pulse 100\nspace 300\ntimeout 125000\npulse 7\ntimeout 0\n") << Format::Mode2
        << Trains{{100, 300}, {7}};
}

void TestPulseTextFormat::readsWhatTheProgramsPrint()
{
    QFETCH(QByteArray, content);
    QFETCH(Format, format);
    QFETCH(Trains, trains);
    QCOMPARE(detectFormat(content), std::optional<Format>(format));
    const ImportResult result = importContent(content);
    // The message looks into the error only when there is one, so building it after a good import
    // does not read an empty optional.
    QVERIFY2(!result.error, qPrintable(result.error ? result.error->expected : QString()));
    QCOMPARE(trainsOf(result), trains);
    QVERIFY(result.skipped.empty());
}

void TestPulseTextFormat::measuredCarrierBelongsToItsSignal()
{
    // The carrier comment follows the gap that ends its signal, so it has to go to the train just
    // finished and not to the next. The third signal has no such comment and reports 0.
    const ImportResult result = importContent("+9000 -4500 +560 -125000\n # carrier 38000Hz, timeout 125000\n"
                                              "+889 -889 +1778 -125000\n # carrier 36000Hz, timeout 125000\n"
                                              "+100 -200000\n");
    QCOMPARE(result.signalList.size(), size_t(3));
    QCOMPARE(result.signalList[0].carrierHz, 38000);
    QCOMPARE(result.signalList[1].carrierHz, 36000);
    QCOMPARE(result.signalList[2].carrierHz, 0);
}

void TestPulseTextFormat::scancodeLinesBecomeFrames()
{
    // Each scancode line is a signal of its own, and the pulse lines between two of them form
    // another. The sanyo line is the fifth and RC5 the sixth, which the line numbers below rely
    // on.
    const ImportResult result = importContent(
        "scancode nec:0x04fb\npulse 500\nspace 500\npulse 500\nscancode sanyo:0x1234\nscancode RC5:0x1e01\n");
    QVERIFY(!result.error);
    QCOMPARE(result.format, Format::IrCtl);
    QCOMPARE(result.signalList.size(), size_t(3));
    QCOMPARE(result.signalList[0].name, QStringLiteral("nec:0x04fb"));
    QCOMPARE(result.signalList[0].line, 1);
    QCOMPARE(result.signalList[1].us, (std::vector<double>{500, 500, 500}));
    // The name is the text as written, capitals included.
    QCOMPARE(result.signalList[2].name, QStringLiteral("RC5:0x1e01"));
    QCOMPARE(result.signalList[2].line, 6);
    const std::vector<IrDecode::Frame> nec =
        IrDecode::decodeTrain(IrDecode::trainFromDurations(result.signalList[0].us));
    QCOMPARE(IrDecode::protocolName(nec.at(0).protocol), QStringLiteral("NEC"));
    // The scancode 0x04fb splits into the high byte 0x04 as address and the low byte 0xfb as
    // command.
    QCOMPARE(nec.at(0).address, quint64(0x04));
    QCOMPARE(nec.at(0).command, quint64(0xfb));
    QVERIFY(result.signalList[0].carrierHz > 37000 && result.signalList[0].carrierHz < 39000);
    QCOMPARE(IrDecode::protocolName(
                 IrDecode::decodeTrain(IrDecode::trainFromDurations(result.signalList[2].us)).at(0).protocol),
             QStringLiteral("RC5"));

    // A protocol our encoders cannot make is left out and named; the rest is read.
    QCOMPARE(result.skipped.size(), size_t(1));
    QCOMPARE(result.skipped[0].line, 5);
    QCOMPARE(result.skipped[0].name, QStringLiteral("sanyo:0x1234"));
    QVERIFY2(result.skipped[0].reason.contains(QLatin1String("sanyo")), qPrintable(result.skipped[0].reason));

    const ImportResult nothingToMake = importContent("# keys\nscancode sanyo:0x1234\n");
    QVERIFY(nothingToMake.error);
    QCOMPARE(nothingToMake.error->line, 2);
    QCOMPARE(nothingToMake.error->expected,
             QStringLiteral("a scancode Kesmora can make into timings (Kesmora has no encoder for the "
                            "kernel's sanyo protocol)"));

    // A malformed scancode line is an error and not a skipped entry.
    const ImportResult broken = importContent("scancode nec\n");
    QVERIFY(broken.error);
    QCOMPARE(broken.error->line, 1);
    QCOMPARE(broken.error->expected, QStringLiteral("PROTOCOL:SCANCODE after scancode"));
}

void TestPulseTextFormat::scancodesBothWays_data()
{
    // protocol is the decoder's name for the frame. kernelProtocol and scancode are what the frame
    // converts back to, and the kernel name can differ from the one in text where the value calls
    // for a wider variant.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QByteArray>("kernelProtocol");
    QTest::addColumn<quint64>("scancode");

    QTest::newRow("nec") << QByteArray("nec:0x04fb") << "NEC" << QByteArray("nec") << quint64(0x04fb);
    // 1275 is 4 * 256 + 251, which is 0x04fb. The protocol name is matched without regard to case.
    QTest::newRow("nec in decimal, upper case")
        << QByteArray("NEC:1275") << "NEC" << QByteArray("nec") << quint64(0x04fb);
    // A leading zero means octal: 02373 is 1024 + 192 + 56 + 3 = 1275.
    QTest::newRow("nec in octal") << QByteArray("nec:02373") << "NEC" << QByteArray("nec") << quint64(0x04fb);
    // The value picks the variant: 0x10000 needs 17 bits, one more than nec holds.
    QTest::newRow("nec above 16 bits is necx")
        << QByteArray("nec:0x10000") << "NECext" << QByteArray("necx") << quint64(0x10000);
    QTest::newRow("necx") << QByteArray("necx:0x123456") << "NECext" << QByteArray("necx")
                          << quint64(0x123456);
    QTest::newRow("nec32") << QByteArray("nec32:0x11223344") << "NECext" << QByteArray("nec32")
                           << quint64(0x11223344);
    // 0x1000000 needs 25 bits, one more than necx holds.
    QTest::newRow("necx above 24 bits is nec32")
        << QByteArray("necx:0x1000000") << "NECext" << QByteArray("nec32") << quint64(0x1000000);
    QTest::newRow("rc5") << QByteArray("rc5:0x1e01") << "RC5" << QByteArray("rc5") << quint64(0x1e01);
    // The command 0x41 is 65, above the 63 that six bits reach. The decoder then reports RC5X,
    // while the kernel name stays rc5.
    QTest::newRow("rc5 with a 7-bit command")
        << QByteArray("rc5:0x1e41") << "RC5X" << QByteArray("rc5") << quint64(0x1e41);
    QTest::newRow("rc6_0") << QByteArray("rc6_0:0x800c") << "RC6" << QByteArray("rc6_0") << quint64(0x800c);
    QTest::newRow("jvc") << QByteArray("jvc:0x1234") << "JVC" << QByteArray("jvc") << quint64(0x1234);
    QTest::newRow("sharp") << QByteArray("sharp:0x1234") << "Sharp" << QByteArray("sharp") << quint64(0x1234);
    QTest::newRow("sony12") << QByteArray("sony12:0x10015") << "SIRC" << QByteArray("sony12")
                            << quint64(0x10015);
    QTest::newRow("sony15") << QByteArray("sony15:0x970015") << "SIRC15" << QByteArray("sony15")
                            << quint64(0x970015);
    QTest::newRow("sony20") << QByteArray("sony20:0x1a5b15") << "SIRC20" << QByteArray("sony20")
                            << quint64(0x1a5b15);
}

void TestPulseTextFormat::scancodesBothWays()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, protocol);
    QFETCH(QByteArray, kernelProtocol);
    QFETCH(quint64, scancode);
    const std::optional<KernelScancode> code = parseKernelScancode(text);
    QVERIFY(code);
    const ScancodeTimings timings = timingsOfScancode(*code);
    QVERIFY2(timings.error.isEmpty(), qPrintable(timings.error));
    QVERIFY(timings.carrierHz > 0);
    // The timings go through the decoder before the way back, so encoder, decoder and both
    // scancode conversions have to agree for a row to pass.
    const std::vector<IrDecode::Frame> frames =
        IrDecode::decodeTrain(IrDecode::trainFromDurations(timings.us));
    QVERIFY(!frames.empty());
    QCOMPARE(IrDecode::protocolName(frames[0].protocol), protocol);
    const std::optional<KernelScancode> back = kernelScancodeOf(frames[0]);
    QVERIFY(back);
    QCOMPARE(back->protocol, kernelProtocol);
    QCOMPARE(back->scancode, scancode);
}

void TestPulseTextFormat::scancodesOurEncodersCannotMake_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("sanyo") << QByteArray("sanyo:0x1234")
                           << "Kesmora has no encoder for the kernel's sanyo protocol";
    QTest::newRow("rc6_mce") << QByteArray("rc6_mce:0x800f040c")
                             << "Kesmora has no encoder for the kernel's rc6_mce protocol";
    QTest::newRow("unknown") << QByteArray("foo:0x1") << "foo is not a protocol ir-ctl sends";
    // 0x2000 is bit 13 alone. The message names what is left once the unsent bits are masked off,
    // here 0x0.
    QTest::newRow("bits rc5 does not send")
        << QByteArray("rc5:0x2000") << "rc5:0x2000 has bits rc5 does not send (ir-ctl sends rc5:0x0)";
}

void TestPulseTextFormat::scancodesOurEncodersCannotMake()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    // The optional is dereferenced unchecked, so each row's text must parse. The failure under
    // test comes from making the timings.
    const ScancodeTimings timings = timingsOfScancode(*parseKernelScancode(text));
    QCOMPARE(timings.error, error);
    QVERIFY(timings.us.empty());

    // In order: no colon, no protocol, no number, a prefix without digits, letters in a decimal
    // number, a 33-bit value, and a space inside the name.
    for (const char *bad : {"nec", ":0x1", "nec:", "nec:0x", "nec:12ab", "nec:0x1ffffffff", "ne c:1"})
        QVERIFY2(!parseKernelScancode(bad), bad);
}

void TestPulseTextFormat::exportsHoldOnlyWhatTheirReadersTake()
{
    // The signals differ in their last gap: 40000 is below the timeout, 300000 above it, and the
    // third has no signal after it.
    const std::vector<ExportSignal> signalList = {
        signalOf(QStringLiteral("Lautstärke +"), {9000, 4500, 560, 40000}, 36000),
        signalOf(QStringLiteral("Power"), {889, 889, 1778, 300000}, 36000),
        signalOf(QString(), {100, 200, 300, 400})};

    // mode2: pulse and space lines only, as LIRC's irpipe and file driver take them.
    const QByteArray mode2 = exportSignals(Format::Mode2, signalList).text;
    static const QRegularExpression mode2Line(QStringLiteral("^(pulse|space) [1-9][0-9]*$"));
    // chopped(1) takes off the final newline, as split would otherwise end with an empty piece
    // that the pattern rejects.
    for (const QByteArray &line : mode2.chopped(1).split('\n'))
        QVERIFY2(mode2Line.match(QString::fromLatin1(line)).hasMatch(), line.constData());
    QVERIFY(mode2.endsWith('\n'));
    // The gap of 40000 is too short to part two signals, so a space of 125000 follows it. The
    // 300000 of the next signal is long enough and gets no extra line.
    QVERIFY(mode2.contains("space 40000\nspace 125000\npulse 889\n"));
    QVERIFY(mode2.contains("space 300000\npulse 100\n"));

    // ir-ctl: the pulse/space form with one carrier and the names in comments.
    const QByteArray irctl = exportSignals(Format::IrCtl, signalList).text;
    QVERIFY2(
        irctl.startsWith(
            "# ir-ctl --send file: durations in microseconds\ncarrier 36000\n# Lautstärke +\npulse 9000\n"),
        irctl.constData());
    QVERIFY(irctl.contains("# Power\npulse 889\n"));
    QVERIFY(irctl.endsWith("pulse 300\nspace 400\n"));
    // A sign directly before a digit would be a value in the signed form. The plus in the name
    // "Lautstärke +" does not match, as a line end follows it.
    static const QRegularExpression signedValue(QStringLiteral("(^|\\s)[+-][0-9]"));
    QVERIFY(!signedValue.match(QString::fromUtf8(irctl)).hasMatch());
    const ImportResult read = importContent(irctl);
    QCOMPARE(read.signalList.size(), size_t(3));
    QCOMPARE(read.signalList[0].carrierHz, 36000);
}

void TestPulseTextFormat::whatATargetLosesIsNamed_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QList<ExportSignal>>("signalList");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<Trains>("readBack");

    // signalOf without a carrier gives 38000 Hz, which is why the warnings below name that number
    // for A.
    ExportSignal withDuty = signalOf(QStringLiteral("B"), {100, 200, 300, 400}, 36000);
    withDuty.dutyCycle = 0.5;
    QTest::newRow("mode2: names, carriers, duty cycles")
        << Format::Mode2 << QList<ExportSignal>{signalOf(QStringLiteral("A"), {100, 200}), withDuty}
        << QStringList{"carrier 36000, 38000 Hz: mode2 files hold no carrier",
                       "2 names: mode2 files hold no names", "duty cycles: mode2 files hold none"}
        << Trains{{100, 200}, {100, 200, 300, 400}};
    // The file has a single carrier line, here with A's 38000 Hz, so B's 36000 Hz is reported as
    // lost.
    QTest::newRow("ir-ctl: another carrier, a duty cycle")
        << Format::IrCtl << QList<ExportSignal>{signalOf(QStringLiteral("A"), {100, 200}), withDuty}
        << QStringList{"B: carrier 36000 Hz: ir-ctl sends the whole file at 38000 Hz",
                       "B: duty cycle 50 %: ir-ctl files hold none (ir-ctl -D sets it)"}
        << Trains{{100, 200}, {100, 200, 300, 400}};
    // The signal that is written ends in a pulse but is the last in the file, so no warning about
    // a missing gap is expected.
    QTest::newRow("an empty signal is left out")
        << Format::IrCtl
        << QList<ExportSignal>{signalOf(QStringLiteral("Empty"), {}), signalOf(QString(), {100, 200, 300})}
        << QStringList{"Empty: no durations: left out of the file"} << Trains{{100, 200, 300}};
    QTest::newRow("nothing but empty signals")
        << Format::Mode2 << QList<ExportSignal>{signalOf(QString(), {}, 0)}
        << QStringList{"no durations: left out of the file",
                       "no signal holds a duration: the file holds none"}
        << Trains{};
    // The two signals come back as three trains. The inner space of 200000 splits the first, and
    // its last pulse, 300, reads back with the added 125000 as its gap.
    QTest::newRow("no gap, and a space a receiver ends the signal at")
        << Format::IrCtl
        << QList<ExportSignal>{signalOf(QStringLiteral("A"), {100, 200000, 300}), signalOf(QString(), {5, 6})}
        << QStringList{"A: a space of 125 ms or more inside the signal: readers split it there",
                       "A: no gap after the signal: a space of 125 ms keeps it apart from the next"}
        << Trains{{100, 200000}, {300, 125000}, {5, 6}};
}

void TestPulseTextFormat::whatATargetLosesIsNamed()
{
    QFETCH(Format, format);
    QFETCH(QList<ExportSignal>, signalList);
    QFETCH(QStringList, warnings);
    QFETCH(Trains, readBack);
    const ExportResult exported = exportSignals(format, {signalList.begin(), signalList.end()});
    // The whole list is compared, so the order of the warnings counts as well as their wording.
    QCOMPARE(exported.warnings, warnings);
    // With no durations in the file only the empty signal list is checked. Whether the import also
    // reports an error is left open.
    if (readBack.isEmpty()) {
        QVERIFY(importContent(exported.text).signalList.empty());
        return;
    }
    const ImportResult read = importContent(exported.text);
    QVERIFY(!read.error);
    QCOMPARE(trainsOf(read), readBack);
}

void TestPulseTextFormat::exportThenImportKeepsEveryDuration_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("mode2") << Format::Mode2;
    QTest::newRow("ir-ctl") << Format::IrCtl;
}

void TestPulseTextFormat::exportThenImportKeepsEveryDuration()
{
    QFETCH(Format, format);
    // The fixed seed, different for each format, draws the same trains on every run, so a failing
    // round can be repeated.
    QRandomGenerator random(2026 + int(format));
    for (int round = 0; round < 50; ++round) {
        std::vector<ExportSignal> written;
        const int count = 1 + random.bounded(4);
        for (int i = 0; i < count; ++i)
            written.push_back(signalOf(QStringLiteral("Key %1").arg(i),
                                       randomTrain(random, random.bounded(2) == 1), 40000));
        const ExportResult exported = exportSignals(format, written);
        QCOMPARE(detectFormat(exported.text), std::optional<Format>(format));
        const ImportResult read = importContent(exported.text);
        QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
        // QCOMPARE leaves the test on a mismatch, so the loop below never indexes past the end of
        // the signals read.
        QCOMPARE(read.signalList.size(), written.size());
        for (size_t s = 0; s < written.size(); ++s) {
            QCOMPARE(read.signalList[s].us, written[s].us); // whole µs in, whole µs out
            if (format == Format::IrCtl)
                QCOMPARE(read.signalList[s].carrierHz, 40000);
        }
    }
}

// Starts a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPulseTextFormat)
#include "tst_pulse_text_format.moc"
