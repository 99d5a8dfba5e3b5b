/*
 * Checks infrared code conversion from three sides: signals written and read back, fixed texts
 * with fixed expectations, and the whole conversion command. The common path takes a train of µs
 * durations through exportSignals to text, then through importContent or importAs back to
 * durations or a parsed code; the later tests carry that on to records and the decoder. A function
 * ending in _data fills a table of rows, and the function it is named after runs once for each
 * row. Random trains come from fixed seeds, so a failure repeats with the same numbers.
 */
#include "conversion_request.h"
#include "decode/ir_decode.h"
#include "export_signals.h"
#include "formats/ir_formats.h"
#include "formats/signal_conversion.h"
#include "signal/record_text.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace IrFormats;

// QTest stores column values by metatype, so these types can be used in addColumn, in rows and in
// QFETCH.
Q_DECLARE_METATYPE(IrFormats::Format)
Q_DECLARE_METATYPE(IrFormats::ConvertRequest)
using FieldList = std::vector<std::pair<QString, quint64>>;
// The alias is needed because the macro takes one argument: the commas inside the pair's template
// list would split the type into several. Fields, further down, names the same type, so this
// declaration covers the columns of Fields too.
Q_DECLARE_METATYPE(FieldList)

namespace {

// One cycle of the carrier that the frequency word 006D stands for.
constexpr double ProntoCycleUs = 0x6D * 0.241246;

// A signal of random pulses and spaces from 50 µs to 30 ms, with a trailing gap.
std::vector<double> randomTrain(QRandomGenerator &random, int pairs)
{
    // The result has 2 × pairs durations, a pulse at each even index and a space at each odd one.
    // pairs must be at least 1, since the last element is overwritten after the loop.
    std::vector<double> us;
    for (int i = 0; i < pairs; ++i) {
        us.push_back(50 + random.bounded(30000.0));
        us.push_back(50 + random.bounded(30000.0));
    }
    // Replaces the last space with one of 20 to 120 ms, so the train ends in a gap long enough to
    // stand for the end of a signal.
    us.back() = 20000 + random.bounded(100000.0);
    return us;
}

// How far a duration may move through a format: a whole µs, or one carrier cycle.
double resolutionUs(Format format, int carrierHz)
{
    // Pronto and Global Caché count carrier cycles, so at 38000 Hz a duration may move by 1e6 /
    // 38000 = 26.3 µs. The other formats write whole µs, and rounding to the nearest one moves a
    // value by 0.5 at most.
    return format == Format::Pronto || format == Format::GlobalCache ? 1e6 / carrierHz : 0.5;
}

// Whether the format keeps the trailing gap of every signal it writes.
bool keepsTrailingGap(Format format)
{
    // A format missing here is compared without its last duration. A new format that does write
    // the gap has to be added, or the round trips would expect one duration too few.
    return format == Format::Pronto || format == Format::GlobalCache || format == Format::Mode2
           || format == Format::IrCtl || format == Format::IrScrutinizer || format == Format::Flipper;
}

// Builds the failure message for QVERIFY2, which takes a plain char pointer, from a list of
// warnings.
const char *joinedText(const QStringList &lines)
{
    // Static, so that the returned pointer outlives the call. The next call overwrites the text,
    // so one result must be used before another is asked for.
    static QByteArray text;
    text = lines.join(QLatin1String(" | ")).toUtf8();
    return text.constData();
}

using Fields = std::vector<std::pair<QString, quint64>>;

// A code of each protocol the encoders know.
std::vector<std::pair<QString, Fields>> protocolCodes()
{
    // The field letters are those that IrDecode::encode takes and that decoded frames report. RC5
    // and RC5X differ in the size of F: 0x23 is 35 and fits in 6 bits, while 0x53 is 83 = 64 + 19
    // and needs a seventh. The toggle T appears both as 1 and as 0.
    return {{"NEC", {{"D", 0x04}, {"F", 0x08}}},
            {"NECext", {{"D", 0xEE}, {"S", 0x87}, {"F", 0x5D}, {"G", 0xA0}}},
            {"Samsung32", {{"D", 0x07}, {"F", 0x02}}},
            {"SIRC", {{"F", 0x15}, {"D", 0x01}}},
            {"SIRC15", {{"F", 0x2A}, {"D", 0x97}}},
            {"SIRC20", {{"F", 0x3B}, {"D", 0x11}, {"S", 0xA5}}},
            {"RC5", {{"T", 1}, {"D", 0x05}, {"F", 0x23}}},
            {"RC5X", {{"T", 0}, {"D", 0x05}, {"F", 0x53}}},
            {"RC6", {{"T", 0}, {"D", 0x04}, {"F", 0x0C}}},
            {"Kaseikyo", {{"M", 0x23}, {"N", 0x54}, {"D", 0x3}, {"S", 0x51}, {"F", 0x7A}}},
            {"Panasonic", {{"D", 0x80}, {"S", 0x00}, {"F", 0x3D}}},
            {"JVC", {{"D", 0x03}, {"F", 0x17}}},
            {"Sharp", {{"D", 0x0B}, {"F", 0x5C}}},
            {"Denon", {{"D", 0x03}, {"F", 0x12}}},
            {"LG", {{"D", 0x20}, {"F", 0x10AF}}}};
}

// Finds a field by its letter in a linear search, so the order in which the decoder lists its
// fields does not matter to the comparison.
quint64 fieldOf(const Fields &fields, const QString &letter)
{
    for (const auto &[name, value] : fields) {
        if (name == letter)
            return value;
    }
    // All bits set marks a missing letter. No value in the protocol table is that large, so a
    // field the decoder left out fails the comparison instead of passing as 0.
    return ~quint64(0);
}

} // namespace

// Each private slot is a test, except those ending in _data, which QTest calls first to fill the
// rows. The class has no members: whatever a test needs it builds itself or fetches from its row,
// so tests can be run singly or in another order.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void prontoFrequencyWords_data();
    void prontoFrequencyWords();
    void roundTripKeepsEveryDuration_data();
    void roundTripKeepsEveryDuration();
    void exportsFollowTheirTargetsRules();
    void limitsAreNamed_data();
    void limitsAreNamed();
    void signalsWithoutDurationsAreLeftOutAndNamed_data();
    void signalsWithoutDurationsAreLeftOutAndNamed();
    void prontoWritesOnceAndRepeatSequences();
    void flipperParsedFieldsAreMaskedAndChecked();
    void importsFilesOfPeerTools_data();
    void importsFilesOfPeerTools();
    void rawTextKeepsEveryByte();
    void brokenFilesNameLineAndExpectation_data();
    void brokenFilesNameLineAndExpectation();

    void recordsBecomeSignalsWithGapAndCarrier();
    void importedSignalsBecomeRecords();
    void convertCommand_data();
    void convertCommand();
    void convertReadsFiles();

    void protocolFramesSurviveEveryFormat_data();
    void protocolFramesSurviveEveryFormat();
    void carrierAndPeriodComeFromTheProtocol_data();
    void carrierAndPeriodComeFromTheProtocol();
    void prontoShortFormsAndFlipperCodesGoThroughTheEncoders_data();
    void prontoShortFormsAndFlipperCodesGoThroughTheEncoders();
};

// The word is the carrier period in steps of 0.241246 µs, rounded. For 38000 Hz, 1e6 / (38000 ×
// 0.241246) = 109.08, which gives 109 = 0x6D; for 40000 Hz it is 103.6, which rounds up to 104 =
// 0x68.
void TestFormats::prontoFrequencyWords_data()
{
    QTest::addColumn<int>("carrierHz");
    QTest::addColumn<int>("word");
    QTest::newRow("36 kHz") << 36000 << 0x73;
    QTest::newRow("38 kHz") << 38000 << 0x6D;
    QTest::newRow("40 kHz") << 40000 << 0x68;
    QTest::newRow("56 kHz") << 56000 << 0x4A;
}

// Checks the word three ways: as computed, as it stands in exported text, and turned back into a
// carrier. The tolerance for the way back is one step of the word, about 38000 / 109 = 349 Hz at
// 38 kHz.
void TestFormats::prontoFrequencyWords()
{
    QFETCH(int, carrierHz);
    QFETCH(int, word);
    QCOMPARE(prontoFrequencyWord(carrierHz), word);
    const QByteArray text = exportSignals(Format::Pronto, {signalOf(QString(), {560, 560}, carrierHz)}).text;
    // The frequency is the second word of a Pronto code, in upper case and padded to four digits:
    // 0x6D must appear as 006D.
    QCOMPARE(text.split(' ').value(1), QByteArray::number(word, 16).toUpper().rightJustified(4, '0'));
    // The word read back names the carrier within the word's own step.
    QVERIFY(std::abs(prontoCarrierHz(word) - carrierHz) < carrierHz / double(word));
}

void TestFormats::roundTripKeepsEveryDuration_data()
{
    QTest::addColumn<Format>("format");
    for (Format format : allFormats()) {
        // Formats that can only be written have nothing to read back. Raw is left out because it
        // holds record text in receiver units, not durations in µs; it has a test of its own.
        if (format != Format::Raw && isReadable(format))
            QTest::newRow(qPrintable(formatName(format))) << format;
    }
}

// Writes random signals, detects the format from the text alone, reads the text back and compares
// duration by duration. The margin is what the format's own unit allows, so an error of one more
// cycle or µs is caught.
void TestFormats::roundTripKeepsEveryDuration()
{
    QFETCH(Format, format);
    // A fixed seed per format gives the same trains on each run, so a reported signal and duration
    // index can be reproduced.
    QRandomGenerator random(1234 + int(format));
    for (int round = 0; round < 40; ++round) {
        // The carrier repeats every 4 rounds and the signal count every 3, so 12 rounds cover all
        // pairings and the 40 rounds run through them more than three times.
        const int carrier = QList<int>{36000, 38000, 40000, 56000}[round % 4];
        // ir-ctl sends a file as one signal; the others hold several.
        const int count = format == Format::IrCtl ? 1 : 1 + round % 3;
        std::vector<ExportSignal> written;
        // bounded(60) yields 0 to 59, so a train has 1 to 60 pairs, that is 2 to 120 durations,
        // and never the zero pairs that randomTrain cannot take.
        for (int i = 0; i < count; ++i)
            written.push_back(signalOf(QStringLiteral("Key_%1").arg(i + 1),
                                       randomTrain(random, 1 + random.bounded(60)), carrier));
        const ExportResult exported = exportSignals(format, written);
        // Both LIRC writers write lircd.conf, which reads as LIRC; a sketch's arrays read as IrRemote's.
        QCOMPARE(detectFormat(exported.text),
                 std::optional<Format>(format == Format::LircRaw         ? Format::Lirc
                                       : format == Format::ArduinoSketch ? Format::IrRemote
                                                                         : format));
        const ImportResult read = importContent(exported.text);
        // The message is built even when the check passes, so it must not read the error's text
        // unless there is an error.
        QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
        QCOMPARE(read.signalList.size(), written.size());
        for (size_t s = 0; s < written.size(); ++s) {
            const std::vector<double> &want = written[s].us;
            const std::vector<double> &got = read.signalList[s].us;
            // For a format that drops the trailing gap, only the durations before it are compared:
            // a train of 10 is then checked over its first 9.
            const size_t compared = keepsTrailingGap(format) ? want.size() : want.size() - 1;
            // LIRC may come back at either length. Its file states one gap for the remote, and the
            // reader can append that as a last duration; it need not equal the gap written, so its
            // value is not compared.
            QVERIFY2(
                got.size() == compared
                    || ((format == Format::Lirc || format == Format::LircRaw) && got.size() == want.size()),
                qPrintable(QStringLiteral("%1 durations, expected %2").arg(got.size()).arg(compared)));
            for (size_t i = 0; i < compared; ++i) {
                if (std::abs(got[i] - want[i]) > resolutionUs(format, carrier))
                    QFAIL(qPrintable(QStringLiteral("signal %1 duration %2: %3 µs, written %4 µs")
                                         .arg(s)
                                         .arg(i)
                                         .arg(got[i])
                                         .arg(want[i])));
            }
            // The four formats named here are left out of the carrier comparison. For the others 1
            // % is allowed, 380 Hz at 38 kHz, which leaves room for the rounding of the Pronto
            // frequency word.
            if (format != Format::Mode2 && format != Format::IrCtl && format != Format::Lirc
                && format != Format::LircRaw)
                QVERIFY(std::abs(read.signalList[s].carrierHz - carrier) <= carrier / 100);
        }
    }
}

// What each target's own reader insists on, checked on our files.
void TestFormats::exportsFollowTheirTargetsRules()
{
    // A fixed seed again. The first signal has 34 pairs, so 68 durations, and the second 5 pairs,
    // so 10; the counts expected below follow from these.
    QRandomGenerator random(99);
    const std::vector<ExportSignal> signalList = {
        signalOf(QStringLiteral("Power on"), randomTrain(random, 34)),
        signalOf(QStringLiteral("Vol+"), randomTrain(random, 5))};

    // lircd: name mandatory, every code odd in count, names a single word.
    const QByteArray lirc = exportSignals(Format::Lirc, signalList, QStringLiteral("living room")).text;
    // The spaces in the remote's name and in the signal's name must both turn into underscores,
    // because lircd.conf separates its words by white space.
    QVERIFY(lirc.contains("\n  name  living_room\n"));
    QVERIFY(lirc.contains("flags RAW_CODES"));
    QVERIFY(lirc.contains("\n    name Power_on\n"));
    // Read as LIRC by name instead of by detection, so this check is about the content of the file
    // and not about how it is recognised.
    const ImportResult lircRead = importAs(Format::Lirc, lirc);
    QVERIFY(!lircRead.error);
    QCOMPARE(lircRead.signalList[0].name, QStringLiteral("Power_on"));

    // Flipper: the header, then "#", name, type, frequency, duty_cycle and data lines.
    const QByteArray flipper = exportSignals(Format::Flipper, signalList).text;
    // Line positions are fixed, since the file opens with two header lines and one "#" separator.
    // Index 7 is therefore the first signal's data line.
    const QList<QByteArray> lines = flipper.split('\n');
    QCOMPARE(lines.mid(0, 7),
             (QList<QByteArray>{"Filetype: IR signals file", "Version: 1", "#", "name: Power on", "type: raw",
                                "frequency: 38000", "duty_cycle: 0.330000"}));
    QVERIFY(lines[7].startsWith("data: "));
    QCOMPARE(lines[7].split(' ').size() - 1, 68); // from a mark to the trailing gap
    // No duration may be written as 0, which would merge the durations on either side of it.
    QVERIFY(!lines[7].split(' ').contains("0"));

    // ir-ctl: the pulse/space form with a carrier, alternating from a pulse, values in range.
    const QByteArray irctl = exportSignals(Format::IrCtl, {signalList[1]}).text;
    // Only one signal is passed, because an ir-ctl file is sent as a single signal.
    QVERIFY(irctl.contains("\ncarrier 38000\n"));
    QList<QByteArray> values;
    for (const QByteArray &line : irctl.split('\n')) {
        if (line.startsWith("pulse ") || line.startsWith("space "))
            values += line;
    }
    // All 10 durations are expected, so the trailing gap is written as the last space line.
    QCOMPARE(values.size(), 10);
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVERIFY(values[i].startsWith(i % 2 ? "space " : "pulse "));
        // Both "pulse " and "space " are six characters long, so the number starts at index 6 in
        // either case.
        const int value = values[i].mid(6).toInt();
        QVERIFY(value >= 1 && value <= 0xFFFFFE);
    }

    // Pronto: 4 + 2 × (once + repeat) words.
    for (const QByteArray &code : exportSignals(Format::Pronto, signalList).text.split('\n')) {
        if (code.isEmpty())
            continue;
        const QList<QByteArray> words = code.split(' ');
        // The third and fourth words count pairs, in hex. For the second signal the two counts add
        // up to 5 if it is written once, which makes 4 + 2 × 5 = 14 words; a wrong count would
        // make a reader run past the end or stop early.
        QCOMPARE(words.size(), 4 + 2 * (words[2].toInt(nullptr, 16) + words[3].toInt(nullptr, 16)));
    }

    // IRremote: the array's size, its values and the sendRaw line agree.
    const QByteArray irremote = exportSignals(Format::IrRemote, {signalList[1]}).text;
    // The array has 9 values for 10 durations: the trailing gap is left out, so the array starts
    // and ends with a mark. The 38 passed to sendRaw is the carrier in kHz.
    QVERIFY2(irremote.startsWith("// Vol+\nuint16_t rawIRTimings[9] = {"), irremote.constData());
    QVERIFY(irremote.contains("IrSender.sendRaw(rawIRTimings, 9, 38);"));
}

// Each row gives a number of durations, the length of the second one, a carrier and the exact
// warnings expected. Rows that expect no warning sit at or just within a limit, so a comparison
// that is off by one shows up.
void TestFormats::limitsAreNamed_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("values");
    QTest::addColumn<double>("longestUs");
    QTest::addColumn<int>("carrierHz");
    QTest::addColumn<QStringList>("warnings");

    // Flipper counts the trailing gap as a value, so 1210 durations are reported as 1210; the next
    // row has exactly 1024 and passes.
    QTest::newRow("Flipper, 1210 values")
        << Format::Flipper << 1210 << 500.0 << 38000
        << QStringList{"S: 1210 values: a Flipper Zero accepts at most 1024"};
    QTest::newRow("Flipper, 1024 values fit") << Format::Flipper << 1024 << 500.0 << 38000 << QStringList();
    QTest::newRow("Flipper, 60 kHz") << Format::Flipper << 10 << 500.0 << 60000
                                     << QStringList{
                                            "S: carrier 60000 Hz: a Flipper Zero sends 10000 to 56000 Hz"};
    // The figures leave out the last duration, the gap: 1100 - 1 = 1099 values, and 1099 × 500 µs
    // = 549.5 ms. One signal can break two limits, and both are reported in this order.
    QTest::newRow("ir-ctl, long and many")
        << Format::IrCtl << 1100 << 500.0 << 38000
        << QStringList{"1099 values: ir-ctl accepts at most 1024",
                       "549.5 ms in total: the kernel sends at most 500 ms"};
    QTest::newRow("ir-ctl, within") << Format::IrCtl << 1000 << 500.0 << 38000 << QStringList();
    // 2 s at the word's 38028 Hz is about 76000 cycles, over the 65535 that four hex digits hold.
    // The value is clamped, not wrapped, and the warning says so.
    QTest::newRow("Pronto, long space")
        << Format::Pronto << 4 << 2e6 << 38000
        << QStringList{
               "S: 1 durations over FFFF carrier cycles: Pronto hex holds at most FFFF (written as FFFF)"};
    // 212 durations less the gap are 211 values, over the buffers of 100 and 200 but under 750, so
    // two of the three buffer warnings appear. The 70000 µs space is clamped to what a uint16_t
    // holds.
    QTest::newRow("IRremote, 210 values and a long space")
        << Format::IrRemote << 212 << 70000.0 << 38000
        << QStringList{"S: 1 durations over 65535 µs: a uint16_t holds at most 65535 (written as 65535)",
                       "S: 211 values: an Arduino with RAW_BUFFER_LENGTH 100 receives at most 100",
                       "S: 211 values: an Arduino with RAW_BUFFER_LENGTH 200 receives at most 200"};
    QTest::newRow("IRremote, 751 values")
        << Format::IrRemote << 752 << 500.0 << 38000
        << QStringList{"S: 751 values: an Arduino with RAW_BUFFER_LENGTH 100 receives at most 100",
                       "S: 751 values: an Arduino with RAW_BUFFER_LENGTH 200 receives at most 200",
                       "S: 751 values: an Arduino with RAW_BUFFER_LENGTH 750 receives at most 750"};
    // The limit is on pairs: 520 / 2 = 260 is already too many, and the next row's 518 / 2 = 259
    // is the largest count that passes. The carrier is checked separately, so both warnings
    // appear.
    QTest::newRow("Global Caché, 260 pairs and 12 kHz")
        << Format::GlobalCache << 520 << 500.0 << 12000
        << QStringList{"S: 260 pairs: Global Caché accepts fewer than 260",
                       "S: carrier 12000 Hz: Global Caché sends 15000 to 500000 Hz"};
    QTest::newRow("Global Caché, 259 pairs") << Format::GlobalCache << 518 << 500.0 << 38000 << QStringList();
    // The frequency word for 50 Hz would be 1e6 / (50 × 0.241246) = 82903, over FFFF. The word is
    // held at 65535, which stands for about 63 Hz; the upper bound of 4145146 Hz is the carrier of
    // word 1.
    QTest::newRow("Pronto, 50 Hz")
        << Format::Pronto << 4 << 500.0 << 50
        << QStringList{"S: carrier 50 Hz: Pronto hex holds 64 to 4145146 Hz (written as 63 Hz)"};
    // The space is stated in µs but meant in cycles: 70000 cycles at 38000 Hz last about 1842105
    // µs. Going over the limit by count shows that the check is made after the conversion to
    // cycles.
    QTest::newRow("Global Caché, a space of 70000 cycles")
        << Format::GlobalCache << 4 << 70000 * 1e6 / 38000 << 38000
        << QStringList{"S: 1 durations over 65535 carrier cycles: Global Caché counts at most 65535"};
    QTest::newRow("LIRC receives at most 512 durations")
        << Format::Lirc << 3000 << 500.0 << 38000
        << QStringList{"S: 2999 durations: lircd can send it but receives at most 512"};
    QTest::newRow("LIRC, 511 durations fit") << Format::Lirc << 512 << 500.0 << 38000 << QStringList();
}

// Compares the whole list of warnings, so an extra, missing or reordered one fails as well.
// Exceeding a limit is only a warning: the text must still be produced and be readable.
void TestFormats::limitsAreNamed()
{
    QFETCH(Format, format);
    QFETCH(int, values);
    QFETCH(double, longestUs);
    QFETCH(int, carrierHz);
    QFETCH(QStringList, warnings);
    std::vector<double> us(values, 500.0);
    // Only the second duration, a space inside the signal, is made long; the last one is left at
    // 500 µs because some formats drop it. A row therefore needs at least 2 values.
    us[1] = longestUs;
    const ExportResult result = exportSignals(format, {signalOf(QStringLiteral("S"), us, carrierHz)});
    QVERIFY2(result.warnings == warnings, joinedText(result.warnings));
    // The file is written all the same, and still reads back.
    QVERIFY(!importContent(result.text).error);
}

// Formats that can only be written are included here, unlike in the round trips, since leaving a
// signal out is the writer's work.
void TestFormats::signalsWithoutDurationsAreLeftOutAndNamed_data()
{
    QTest::addColumn<Format>("format");
    for (Format format : allFormats()) {
        if (format != Format::Raw)
            QTest::newRow(qPrintable(formatName(format))) << format;
    }
}

// A record of the end-of-signal value alone has no durations: no format can hold it, and
// writing it used to crash one writer and leave unreadable files from others.
void TestFormats::signalsWithoutDurationsAreLeftOutAndNamed()
{
    QFETCH(Format, format);
    const ExportResult alone = exportSignals(format, {signalOf(QStringLiteral("Empty"), {})});
    QCOMPARE(alone.warnings,
             (QStringList{QStringLiteral("Empty: no durations: left out of the file"),
                          QStringLiteral("no signal holds a duration: the file holds none")}));
    // With nothing left to write, the text is empty: not even a header is written for a file
    // without signals.
    QVERIFY(alone.text.isEmpty());

    const ExportResult mixed =
        exportSignals(format, {signalOf(QStringLiteral("Empty"), {}),
                               signalOf(QStringLiteral("Power"), {9000, 4500, 560, 40000})});
    // Other warnings are about what the format cannot hold of the signal written.
    QCOMPARE(mixed.warnings.value(0), QStringLiteral("Empty: no durations: left out of the file"));
    // The name must appear in a single warning, so an omitted signal is not also measured against
    // the format's other limits.
    QCOMPARE(mixed.warnings.filter(QStringLiteral("Empty")).size(), 1);
    if (!isReadable(format))
        return;
    // The format is named because detection would report LircRaw as Lirc, and ArduinoSketch as
    // IrRemote.
    const ImportResult read = importAs(format, mixed.text);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    QCOMPARE(read.signalList.size(), size_t(1));
    // A format may read the signal back as a parsed code, which then stands in for the durations.
    // Otherwise the first mark may be off by one carrier cycle, 26.3 µs at 38 kHz, hence the
    // margin of 30.
    QVERIFY(read.signalList.front().parsed || std::abs(read.signalList.front().us.front() - 9000) < 30);
}

// When the once and repeat parts are set, each becomes a sequence of its own in the code: 6
// durations give the count 0003, and 4 give 0002. The words of the once part come first. A space
// of 95000 µs becomes 3613 cycles = 0E1D.
void TestFormats::prontoWritesOnceAndRepeatSequences()
{
    ExportSignal signal = signalOf(QString(), {9000, 4500, 560, 560, 560, 95000, 9000, 2250, 560, 96000});
    signal.prontoOnce = {9000, 4500, 560, 560, 560, 95000};
    signal.prontoRepeat = {9000, 2250, 560, 96000};
    const QByteArray text = exportSignals(Format::Pronto, {signal}).text;
    // 9000 µs at the word's 38028 Hz is 342 cycles.
    QVERIFY2(text.startsWith("0000 006D 0003 0002 0156 00AB 0015 0015 0015 0E1D 0156 0056 0015 0E43"),
             text.constData());
}

// A parsed code is written as protocol, address and command as long as it fits the fields. Bytes
// go low first, so 0x87EE becomes EE 87 00 00 and 0xA05D becomes 5D A0 00 00.
void TestFormats::flipperParsedFieldsAreMaskedAndChecked()
{
    ExportSignal nec = signalOf(QStringLiteral("Power"), {9000, 4500, 560, 40000});
    nec.parsed = ParsedCode{QStringLiteral("NECext"), 0x87EE, 0xA05D};
    ExportSignal rc5 = signalOf(QStringLiteral("Mute"), {889, 889, 889, 40000});
    // 5 bits hold at most 0x1F = 31 and the address 0x25 is 37, so the writer has to fall back to
    // the signal's timings and give a warning.
    rc5.parsed = ParsedCode{QStringLiteral("RC5"), 0x25, 0x4D};
    const ExportResult result = exportSignals(Format::Flipper, {nec, rc5});
    QVERIFY2(result.text.contains("name: Power\ntype: parsed\nprotocol: NECext\naddress: EE 87 00 00\n"
                                  "command: 5D A0 00 00\n"),
             result.text.constData());
    // A code wider than Flipper's fields is not cut: its timings are written instead.
    QVERIFY(!result.text.contains("protocol: RC5"));
    QCOMPARE(result.warnings, (QStringList{"Mute: address 0x25 is wider than the 5 bits Flipper's RC5 holds: "
                                           "written as raw timings"}));

    const ImportResult read = importContent(result.text);
    QVERIFY(!read.error);
    QCOMPARE(read.signalList.size(), size_t(2));
    QCOMPARE(read.signalList[0].parsed->protocol, QStringLiteral("NECext"));
    QCOMPARE(read.signalList[0].parsed->address, quint64(0x87EE));
    QCOMPARE(read.signalList[0].parsed->command, quint64(0xA05D));
    // The signal written as timings comes back without a parsed code, and its whole-µs durations
    // are unchanged, which allows an exact comparison.
    QVERIFY(!read.signalList[1].parsed);
    QCOMPARE(read.signalList[1].us, rc5.us);
}

// Each row is a file text with the one signal it must give: name, carrier and durations. A file
// that states no carrier gives 0, and one that names no signal gives an empty name.
void TestFormats::importsFilesOfPeerTools_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("carrierHz");
    QTest::addColumn<QList<double>>("us");

    // The counts 0002 and 0000 mean two pairs sent once. 0156, 00AB, 0015 and 0E21 are 342, 171,
    // 21 and 3617 cycles, and word 006D gives 38029 Hz after rounding.
    QTest::newRow("Pronto") << QByteArray("0000 006D 0002 0000 0156 00AB 0015 0E21\n") << Format::Pronto
                            << QString() << 38029
                            << QList<double>{342 * ProntoCycleUs, 171 * ProntoCycleUs, 21 * ProntoCycleUs,
                                             3617 * ProntoCycleUs};
    // Only the raw_codes section yields a signal; KEY_1, a code without timings, is passed over.
    // The durations run on across two lines, and the remote's gap of 40000 is appended as the last
    // space.
    QTest::newRow("LIRC with comments and a code section")
        << QByteArray("# made by irrecord\nbegin remote\n  name TV\n  flags RAW_CODES\n  gap 40000\n"
                      "  frequency 36000\n  begin codes\n  KEY_1 0x1\n  end codes\n  begin raw_codes\n"
                      "    name KEY_POWER\n    900 900\n    1800\n  end raw_codes\nend remote\n")
        << Format::Lirc << QStringLiteral("KEY_POWER") << 36000 << QList<double>{900, 900, 1800, 40000};
    // The space before the first pulse is dropped, since a signal starts with a pulse, and the
    // timeout becomes the trailing gap.
    QTest::newRow("mode2 from the kernel, leading space, timeout")
        << QByteArray("space 16777215\ncarrier 38000\npulse 9000\nspace 4500\npulse 560\ntimeout 125000\n")
        << Format::Mode2 << QString() << 38000 << QList<double>{9000, 4500, 560, 125000};
    // Durations of 0 take no time: the spaces on either side of "pulse 0" are one.
    QTest::newRow("mode2 with zero durations")
        << QByteArray("pulse 0\npulse 9000\nspace 4000\npulse 0\nspace 500\npulse 560\ntimeout 0\n")
        << Format::Mode2 << QString() << 0 << QList<double>{9000, 4500, 560};
    // Comments are cut off at "#". The unsigned 1778 takes its place as a pulse from its position,
    // after +889 and -889, and the values of both lines form one signal.
    QTest::newRow("ir-ctl with comments and unsigned values")
        << QByteArray("# power\n+889 -889 1778\n-889 +889 # end\n") << Format::IrCtl << QString() << 0
        << QList<double>{889, 889, 1778, 889, 889};
    // Two data lines under one name are one signal: 3 + 2 values. The odd count is kept, with no
    // gap added when reading.
    QTest::newRow("Flipper raw over two data lines")
        << QByteArray(
               "Filetype: IR signals file\nVersion: 1\n# \nname: Button_1\ntype: raw\nfrequency: 38000\n"
               "duty_cycle: 0.330000\ndata: 504 3432 502\ndata: 483 510\n")
        << Format::Flipper << QStringLiteral("Button_1") << 38000 << QList<double>{504, 3432, 502, 483, 510};
    // The name comes from the array and the carrier from the last argument of sendRaw, 38 kHz =
    // 38000 Hz. The size written as a sizeof expression must not stop the reader.
    QTest::newRow("IRremote rawIRTimings and sendRaw")
        << QByteArray("uint16_t rawIRTimings[5] = {9000,4500, 560,1690, 560}; // Protocol=NEC\n"
                      "IrSender.sendRaw(rawIRTimings, sizeof(rawIRTimings) / sizeof(rawIRTimings[0]), 38);\n")
        << Format::IrRemote << QStringLiteral("rawIRTimings") << 38000
        << QList<double>{9000, 4500, 560, 1690, 560};
    // Values in rawTicks count steps of 50 µs: 180 × 50 = 9000, 90 × 50 = 4500 and 11 × 50 = 550.
    // Without a sendRaw line the carrier is 0.
    QTest::newRow("IRremote rawTicks in 50 µs")
        << QByteArray("uint8_t rawTicks[3] = {180,90, 11};\n") << Format::IrRemote
        << QStringLiteral("rawTicks") << 0 << QList<double>{9000, 4500, 550};
    // One cycle at 40000 Hz lasts 25 µs, so 96 cycles are 2400 µs, 24 are 600 and 1800 are 45000.
    // The line ends in CR LF, which the reader has to accept.
    QTest::newRow("Global Caché") << QByteArray("sendir,1:1,1,40000,1,1,96,24,24,1800\r\n")
                                  << Format::GlobalCache << QString() << 40000
                                  << QList<double>{2400, 600, 600, 45000};
    // The three bracketed sequences are joined, in order, into one train of six durations.
    QTest::newRow("IrScrutinizer intro, repeat, ending")
        << QByteArray("Freq=40000Hz[+2400,-600][+1200,-600][+600,-25800]") << Format::IrScrutinizer
        << QString() << 40000 << QList<double>{2400, 600, 1200, 600, 600, 25800};
}

// Detection is checked first on its own, so a file read as the wrong format is told apart from one
// read wrongly.
void TestFormats::importsFilesOfPeerTools()
{
    QFETCH(QByteArray, content);
    QFETCH(Format, format);
    QFETCH(QString, name);
    QFETCH(int, carrierHz);
    QFETCH(QList<double>, us);
    QCOMPARE(detectFormat(content), std::optional<Format>(format));
    const ImportResult read = importContent(content);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    QCOMPARE(read.signalList.size(), size_t(1));
    const ImportedSignal &signal = read.signalList.front();
    QCOMPARE(signal.name, name);
    QCOMPARE(signal.carrierHz, carrierHz);
    // Both sizes are turned into int because QCOMPARE wants the same type on either side, and the
    // two containers count in different ones. Checking the size first keeps the indexing below in
    // range.
    QCOMPARE(int(signal.us.size()), int(us.size()));
    for (qsizetype i = 0; i < us.size(); ++i)
        QVERIFY2(std::abs(signal.us[i] - us[i]) < 0.1, qPrintable(QString::number(signal.us[i])));
}

// Record text is passed through instead of being parsed into durations and written anew, so the
// spaces at both ends must come back too.
void TestFormats::rawTextKeepsEveryByte()
{
    // A saved record has no line end; a file of records has one per line, CRLF or LF.
    const QByteArray first = " 32964 190 32795 69 32796 32767 ";
    const QByteArray second = "s 33000 \xE9 12 32767 e";
    QCOMPARE(detectFormat(first), std::optional<Format>(Format::Raw));
    ImportResult read = importContent(first);
    QVERIFY(!read.error);
    QCOMPARE(*read.signalList.at(0).record, first);

    read = importAs(Format::Raw, first + "\r\n\n" + " 32800 10 32767 \n");
    QVERIFY(!read.error);
    QCOMPARE(read.signalList.size(), size_t(2));
    QCOMPARE(*read.signalList[0].record, first);
    QCOMPARE(read.signalList[1].line, 3);

    // A byte that is no part of a record is a broken file, not a record changed to fit.
    read = importAs(Format::Raw, second);
    QVERIFY(read.error);
    QVERIFY(read.signalList.empty());
}

// The expected texts are exact, because users see them in error messages. A plain string literal
// in a row fills a QString column.
void TestFormats::brokenFilesNameLineAndExpectation_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not an IR file")
        << QByteArray("hello\n") << 1
        << "an IR file: record text, Pronto hex, LIRC, mode2, ir-ctl, Flipper Zero, "
           "Arduino-IRremote, Global Caché or IrScrutinizer";
    QTest::newRow("empty") << QByteArray() << 1
                           << "an IR file: record text, Pronto hex, LIRC, mode2, ir-ctl, Flipper Zero, "
                              "Arduino-IRremote, Global Caché or IrScrutinizer";
    QTest::newRow("Pronto, short") << QByteArray("0000 006D 0002 0000\n0156 00AB 0015\n") << 2
                                   << "4 duration words, as the code's pair counts say";
    QTest::newRow("Pronto, not hex") << QByteArray("0000 006D 0001 0000\n0156 00XB\n") << 2
                                     << "a 4-digit hex word";
    QTest::newRow("LIRC, even count")
        << QByteArray("begin remote\nname x\nbegin raw_codes\nname A\n100 200\nend raw_codes\nend remote\n")
        << 4 << "an odd number of durations for A, starting and ending with a pulse";
    // When an ending is missing, the last line of the file is the one named.
    QTest::newRow("LIRC, unterminated")
        << QByteArray("begin remote\nname x\n") << 2 << "end raw_codes and end remote";
    QTest::newRow("mode2, missing number")
        << QByteArray("pulse 100\nspace\n") << 2 << "one whole number after space";
    QTest::newRow("ir-ctl, zero") << QByteArray("+100 -0 +100\n") << 1
                                  << "a duration in µs above 0 (+N for a pulse, -N for a space)";
    // A Flipper file's broken signals are skipped one by one (tst_flipper_format); only a
    // file that is none, or holds no signal, is refused whole.
    QTest::newRow("Flipper, another file type")
        << QByteArray("# remote\nFiletype: Flipper SubGhz RAW File\nVersion: 1\n") << 2
        << "Filetype: IR signals file";
    QTest::newRow("Flipper, no signal")
        << QByteArray("Filetype: IR signals file\nVersion: 1\n#\n") << 3 << "at least one signal";
    QTest::newRow("mode2, nothing but a zero pulse") << QByteArray("pulse 0\n") << 1 << "at least one pulse";
    QTest::newRow("IRremote, size disagrees")
        << QByteArray("\n\nuint16_t raw[4] = {100, 200, 300};\n") << 3 << "4 values, as raw[4] says";
    QTest::newRow("Global Caché, odd values")
        << QByteArray("sendir,1:1,1,38000,1,1,10,10,10\n") << 1 << "on/off pairs of carrier cycles";
    QTest::newRow("IrScrutinizer, two marks")
        << QByteArray("Freq=38000Hz[+100,+100]\n") << 1 << "durations alternating +N and -N from a +N";
}

// Besides the message, the signal list must be empty: a refused file hands over nothing that was
// read before the error.
void TestFormats::brokenFilesNameLineAndExpectation()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, expected);
    const ImportResult read = importContent(content);
    QVERIFY(read.error);
    QVERIFY(read.signalList.empty());
    QCOMPARE(read.error->line, line);
    QCOMPARE(read.error->expected, expected);
}

// Follows record text to durations. A value above 32768 is a pulse of value - 32768 units, a
// smaller one is a space, and 32767 ends the signal. With 20 µs units, 32868 gives 100 × 20 = 2000
// µs, 50 gives 1000, and the end value gives the gap from the settings, 100000 by default.
void TestFormats::recordsBecomeSignalsWithGapAndCarrier()
{
    ConversionSettings settings;
    settings.unitUs = 20;
    // Not a protocol: 38 kHz and the default gap where the receiver ended the signal.
    ExportSignal signal = exportSignalFromRecord(" 32868 50 32778 32767 ", QStringLiteral("A"), settings);
    QCOMPARE(signal.us, (std::vector<double>{2000, 1000, 200, 100000}));
    QCOMPARE(signal.carrierHz, 38000);
    QCOMPARE(signal.name, QStringLiteral("A"));

    // A signal the receiver ended inside the record keeps a gap before the next one; the
    // carrier and gap settings apply.
    settings.carrierHz = 40000;
    settings.defaultGapUs = 30000;
    // The end value also appears in the middle here, and each of the two becomes the 30000 µs gap,
    // so pulses and spaces still alternate.
    signal = exportSignalFromRecord(" 32868 32767 32778 32767 ", QString(), settings);
    QCOMPARE(signal.us, (std::vector<double>{2000, 30000, 200, 30000}));
    QCOMPARE(signal.carrierHz, 40000);

    // A record that stopped on a space without the end-of-signal value keeps that space.
    signal = exportSignalFromRecord(" 32868 50 32778 900 ", QString(), settings);
    QCOMPARE(signal.us, (std::vector<double>{2000, 1000, 200, 18000}));

    // A carrier the receiver measured goes before the protocol's; the user's setting
    // before both.
    const std::vector<double> nec =
        IrDecode::encode(QStringLiteral("NEC"), {{"D", 4}, {"S", 0xFB}, {"F", 8}});
    QVERIFY(!nec.empty());
    const QByteArray necRecord = PulseRecord::recordFromDurations(nec, 20);
    // 0 means that the user set no carrier, so the measured value is used or, without one, the
    // carrier of the protocol the record decodes as.
    settings.carrierHz = 0;
    QCOMPARE(exportSignalFromRecord(necRecord, QString(), settings).carrierHz, 38000);
    QCOMPARE(exportSignalFromRecord(necRecord, QString(), settings, 36700).carrierHz, 36700);
    settings.carrierHz = 40000;
    QCOMPARE(exportSignalFromRecord(necRecord, QString(), settings, 36700).carrierHz, 40000);
}

// The way back from durations to record text. A signal that carries its record returns it
// unchanged, and the unit passed in plays no part.
void TestFormats::importedSignalsBecomeRecords()
{
    ImportedSignal raw;
    raw.record = QByteArray("s 32964 190 32767 e");
    QCOMPARE(recordOfImported(raw, 23.2), raw.record);

    // Units rounded at the unit in use; the trailing gap is where the receiver ends it.
    ImportedSignal timed;
    timed.us = {9280, 4640, 580, 100000};
    // In units of 23.2 µs, 9280 is 400 and is written as 32768 + 400 = 33168, 4640 is 200, and 580
    // is 25, giving 32793. The 100000 µs gap is not counted in units but becomes the end value
    // 32767. At 10 µs the same signal gives 928, 464 and 58 units.
    QCOMPARE(recordOfImported(timed, 23.2), std::optional<QByteArray>(" 33168 200 32793 32767 "));
    QCOMPARE(recordOfImported(timed, 10.0), std::optional<QByteArray>(" 33696 464 32826 32767 "));
}

// Each row is a request, the text on standard input, and the expected status, output and error
// text. Status 0 is success, with or without warnings, 1 an input that cannot be read, and 3 a
// warning under the strict setting.
void TestFormats::convertCommand_data()
{
    QTest::addColumn<ConvertRequest>("request");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray mode2 = "pulse 2000\nspace 1000\npulse 200\ntimeout 50000\n";
    // The input states no carrier, so 38000 Hz and word 006D apply. 2000 µs is 76 cycles = 004C,
    // 200 is 7.6 and rounds to 0008, and the timeout of 50000 is 1901 = 076D.
    QTest::newRow("mode2 to Pronto from stdin")
        << conversionTo(Format::Pronto, {"-"}) << mode2 << 0
        << QByteArray("0000 006D 0002 0000 004C 0026 0008 076D\n") << QByteArray();
    // Record text needs the unit to become µs: 100, 50 and 10 units of 20 µs are 2000, 1000 and
    // 200. No protocol is recognised, so the gap is the default of 100000.
    ConvertRequest carrierAndUnit = conversionTo(Format::IrScrutinizer);
    carrierAndUnit.settings.unitUs = 20;
    carrierAndUnit.settings.carrierHz = 36000;
    QTest::newRow("carrier and unit for raw input")
        << carrierAndUnit << QByteArray(" 32868 50 32778 32767 ") << 0
        << QByteArray("Freq=36000Hz[+2000,-1000,+200,-100000]\n") << QByteArray();
    // The gap setting ends up in the remote's gap line, and the code itself stops at its last
    // pulse. The base name serves as the remote's name and, with _1 added, as the name of a signal
    // that has none.
    ConvertRequest gapAndName = conversionTo(Format::Lirc);
    gapAndName.settings.defaultGapUs = 40000;
    gapAndName.baseName = QStringLiteral("TV");
    gapAndName.settings.unitUs = 20;
    QTest::newRow("gap and name")
        << gapAndName << QByteArray(" 32868 50 32778 32767 ") << 0
        << QByteArray(
               "begin remote\n  name  TV\n  flags RAW_CODES\n  eps            30\n  aeps          100\n"
               "  gap          40000\n  frequency    38000\n\n  begin raw_codes\n\n    name TV_1\n"
               "      2000 1000 200\n\n  end raw_codes\nend remote\n")
        << QByteArray();
    // With the unit left at its default, 2000 µs comes to 86 units, written as 32768 + 86 = 32854.
    // The timeout becomes the end value, and the output closes with a line end.
    QTest::newRow("to raw") << conversionTo(Format::Raw) << mode2 << 0
                            << QByteArray(" 32854 43 32777 32767 \n") << QByteArray();
    // One pulse and 600 pairs after it make 1201 values, over the limits of both targets below.
    // The signs let the input be read as ir-ctl text.
    QByteArray many = "+500";
    for (int i = 0; i < 600; ++i)
        many += " -500 +500";
    ConvertRequest named = conversionTo(Format::IrRemote);
    named.baseName = QStringLiteral("x");
    QTest::newRow("a broken limit warns")
        << named << many << 0 << QByteArray()
        << QByteArray(
               "warning: x_1: 1201 values: an Arduino with RAW_BUFFER_LENGTH 100 receives at most 100\n");
    // Under strict the warning text is the same but nothing is written to the output. Without a
    // base name the signal is called Signal_1.
    QTest::newRow("strict turns it into status 3")
        << conversionTo(Format::Flipper, {}, true) << many << 3 << QByteArray()
        << QByteArray("warning: Signal_1: 1201 values: a Flipper Zero accepts at most 1024\n");
    // The "-" before the line number stands for standard input, in the place where a file's name
    // would be.
    QTest::newRow("parse error") << conversionTo(Format::Mode2) << QByteArray("pulse 10\nspace x\n") << 1
                                 << QByteArray()
                                 << QByteArray("-:2: expected one whole number after space\n");
}

// An empty expected output means two things: with status 0 only that there must be some output,
// and with another status that there must be none.
void TestFormats::convertCommand()
{
    QFETCH(ConvertRequest, request);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const CommandOutcome outcome = convertFiles(request, [&] { return input; });
    QCOMPARE(outcome.status, status);
    // Long outputs are checked by what they start with.
    if (out.isEmpty() && status == 0)
        QVERIFY(!outcome.out.isEmpty());
    else
        QCOMPARE(outcome.out, out);
    // Compared by its start, so a row can list the first warning alone. A row that expects no
    // error text therefore does not prove that there was none.
    QVERIFY2(outcome.err.startsWith(err), outcome.err.constData());
}

// Covers the part of the command that opens files. The temporary folder is removed with its
// contents when the test ends.
void TestFormats::convertReadsFiles()
{
    QTemporaryDir folder;
    const QString flipper = folder.filePath(QStringLiteral("remote.ir"));
    const QString missing = folder.filePath(QStringLiteral("missing.ir"));
    QVERIFY(writeFile(flipper,
                      "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: raw\nfrequency: 40000\n"
                      "duty_cycle: 0.33\ndata: 2400 600 1200\n"));

    // Several files in one output, each signal keeping its name and carrier.
    CommandOutcome outcome =
        convertFiles(conversionTo(Format::GlobalCache, {flipper, flipper}), [] { return QByteArray(); });
    // At 40000 Hz a cycle is 25 µs, so 2400, 600 and 1200 µs are 96, 24 and 48. The file's three
    // values end on a mark, and the default gap of 100000 µs, 4000 cycles, completes the last
    // pair. The third field numbers the signals across both inputs.
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out,
             QByteArray("sendir,1:1,1,40000,1,1,96,24,48,4000\nsendir,1:1,2,40000,1,1,96,24,48,4000\n"));

    // One missing file fails the whole command: the first input is readable, yet its signal is not
    // written either. The message starts with the path in the encoding used for file names.
    outcome = convertFiles(conversionTo(Format::Pronto, {flipper, missing}), [] { return QByteArray(); });
    QCOMPARE(outcome.status, 1);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY2(outcome.err.startsWith(QFile::encodeName(missing) + ": "), outcome.err.constData());
}

// Makes a row for each protocol in each format that can be read back, named after both, so a
// failure shows the pairing at once.
void TestFormats::protocolFramesSurviveEveryFormat_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<Fields>("fields");
    for (Format format : allFormats()) {
        if (format == Format::Raw || !isReadable(format))
            continue;
        for (const auto &[protocol, fields] : protocolCodes())
            QTest::addRow("%s %s", qPrintable(formatName(format)), qPrintable(protocol))
                << format << protocol << fields;
    }
}

// An encoded frame, exported and read back, is every duration it was within the format's
// resolution, and still decodes as its code.
void TestFormats::protocolFramesSurviveEveryFormat()
{
    QFETCH(Format, format);
    QFETCH(QString, protocol);
    QFETCH(Fields, fields);
    // An empty frame means that the encoder refused the protocol or its fields. Checking it here
    // keeps a mistake in the table from looking like a fault in a format.
    const std::vector<double> frame = IrDecode::encode(protocol, fields);
    QVERIFY2(!frame.empty(), "the encoders know the code");

    const ExportSignal signal =
        exportSignalFromTrain(IrDecode::trainFromDurations(frame), QStringLiteral("K"), ConversionSettings());
    // The settings are left at their defaults and nothing was measured, so the carrier has to come
    // from recognising the protocol in the train.
    QCOMPARE(signal.carrierHz, IrDecode::nominalCarrierHz(protocol));
    const ExportResult exported = exportSignals(format, {signal});
    const ImportResult read = importContent(exported.text);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    QCOMPARE(read.signalList.size(), size_t(1));
    const std::optional<IrDecode::PulseTrain> train =
        trainOfImported(read.signalList[0], IrDecode::DefaultUnitUs);
    QVERIFY(train);

    // A file that names the code has no timings of its own to compare, so such a signal is checked
    // only through the decoding further down.
    if (!read.signalList[0].parsed) {
        const double resolution = resolutionUs(format, signal.carrierHz);
        const std::vector<double> &us = read.signalList[0].us;
        // Pronto writes the frame, then its repeat: the frame comes first either way.
        const size_t compared = keepsTrailingGap(format) ? frame.size() : frame.size() - 1;
        QVERIFY(us.size() >= compared);
        for (size_t i = 0; i < compared; ++i) {
            // The last duration, the gap, gets 1 µs more than the format's resolution; the others
            // are held to the resolution itself.
            if (std::abs(us[i] - frame[i]) > resolution + (i + 1 == frame.size() ? 1.0 : 0.0))
                QFAIL(qPrintable(
                    QStringLiteral("duration %1: %2 µs, encoded %3 µs").arg(i).arg(us[i]).arg(frame[i])));
        }
    }
    const std::vector<IrDecode::Frame> frames = IrDecode::decodeTrain(*train);
    // Only the first frame is compared, as repeats may follow it in the train.
    QVERIFY(!frames.empty());
    QCOMPARE(IrDecode::protocolName(frames[0].protocol), protocol);
    for (const auto &[letter, value] : fields) {
        // Flipper's codes carry no toggle bit.
        if (letter != QLatin1String("T") || !read.signalList[0].parsed)
            QCOMPARE(fieldOf(frames[0].fields, letter), value);
    }
}

// The period is the whole length from the start of the frame to the end of its gap. The words
// follow from the carriers: 37 kHz gives 1e6 / (37000 × 0.241246) = 112 = 0x70.
void TestFormats::carrierAndPeriodComeFromTheProtocol_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QByteArray>("frequencyWord");
    QTest::addColumn<double>("periodUs");
    QTest::newRow("NEC, 38 kHz") << QStringLiteral("NEC") << QByteArray("006D") << 108000.0;
    QTest::newRow("SIRC, 40 kHz") << QStringLiteral("SIRC") << QByteArray("0068") << 45000.0;
    QTest::newRow("RC5, 36 kHz") << QStringLiteral("RC5") << QByteArray("0073") << 114000.0;
    QTest::newRow("RC6, 36 kHz") << QStringLiteral("RC6") << QByteArray("0073") << 107000.0;
    // 173 units of gap follow a Kaseikyo frame, which outlasts the 130 ms period.
    QTest::newRow("Kaseikyo, 37 kHz") << QStringLiteral("Kaseikyo") << QByteArray("0070") << 139104.0;
}

// Checks that a frame whose gap was never measured gets one that fills up the protocol's period,
// instead of the default gap.
void TestFormats::carrierAndPeriodComeFromTheProtocol()
{
    QFETCH(QString, protocol);
    QFETCH(QByteArray, frequencyWord);
    QFETCH(double, periodUs);
    Fields fields;
    // The names in the rows must be in the protocol table; for another name the fields would stay
    // empty.
    for (const auto &[name, code] : protocolCodes()) {
        if (name == protocol)
            fields = code;
    }
    // As the receiver ends it: the last mark, then the end of the signal.
    std::vector<double> frame = IrDecode::encode(protocol, fields);
    // Takes the encoder's own gap away, so that the sum below can only be right if the export
    // works the gap out again. The frame must end on a mark when endOfSignal is set.
    frame.pop_back();
    IrDecode::PulseTrain train = IrDecode::trainFromDurations(frame);
    train.endOfSignal = true;

    ExportSignal signal = exportSignalFromTrain(train, QString(), ConversionSettings());
    double total = 0;
    for (double us : signal.us)
        total += us;
    // The durations of the signal add up to exactly one period, so they hold a single frame; for
    // NEC the marks, spaces and gap make 108000 µs.
    QCOMPARE(total, periodUs);
    QCOMPARE(exportSignals(Format::Pronto, {signal}).text.split(' ').value(1), frequencyWord);

    // The user's carrier wins.
    ConversionSettings settings;
    settings.carrierHz = 56000;
    // The same train is exported again with 56000 Hz set, and the word changes from the protocol's
    // to 004A, as in the frequency table.
    signal = exportSignalFromTrain(train, QString(), settings);
    QCOMPARE(exportSignals(Format::Pronto, {signal}).text.split(' ').value(1), QByteArray("004A"));
}

// These files name a code instead of timings. The expected address and command are in the
// decoder's numbering, which can differ from the digits in the file.
void TestFormats::prontoShortFormsAndFlipperCodesGoThroughTheEncoders_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<quint64>("address");
    QTest::addColumn<quint64>("command");
    QTest::newRow("Pronto 5000") << QByteArray("5000 0073 0000 0002 0005 000C") << QStringLiteral("RC5")
                                 << quint64(5) << quint64(12);
    // 004C is 0x40 + 12: the added bit selects RC5X and is not part of the command, which stays
    // 12.
    QTest::newRow("Pronto 5000, RC5X")
        << QByteArray("5000 0073 0000 0002 0005 004C") << QStringLiteral("RC5X") << quint64(5) << quint64(12);
    QTest::newRow("Pronto 6000") << QByteArray("6000 0073 0000 0002 0004 000C") << QStringLiteral("RC6")
                                 << quint64(4) << quint64(12);
    // Each word holds a value and its complement: 04 with FB, and 08 with F7. Only the values, 4
    // and 8, become address and command.
    QTest::newRow("Pronto 900A") << QByteArray("900A 006D 0000 0001 04FB 08F7") << QStringLiteral("NEC")
                                 << quint64(4) << quint64(8);
    const QByteArray flipper = "Filetype: IR signals file\nVersion: 1\n#\nname: A\ntype: parsed\nprotocol: ";
    QTest::newRow("Flipper NECext") << flipper + "NECext\naddress: EE 87 00 00\ncommand: 5D A0 00 00\n"
                                    << QStringLiteral("NECext") << quint64(0x87EE) << quint64(0xA05D);
    // Flipper's bytes come low first, so 31 14 00 00 reads as 0x1431, and 41 54 32 01 in the next
    // row as 0x01325441.
    QTest::newRow("Flipper SIRC20") << flipper + "SIRC20\naddress: 31 14 00 00\ncommand: 3B 00 00 00\n"
                                    << QStringLiteral("SIRC20") << quint64(0x1431) << quint64(0x3B);
    QTest::newRow("Flipper Kaseikyo") << flipper + "Kaseikyo\naddress: 41 54 32 01\ncommand: 1B 03 00 00\n"
                                      << QStringLiteral("Kaseikyo") << quint64(0x01325441) << quint64(0x31B);
}

// Takes one code around the full circle: file to parsed code, to record text, through the decoder,
// and out to a Flipper file that is read again. Protocol, address and command must be the same at
// each of the three stops.
void TestFormats::prontoShortFormsAndFlipperCodesGoThroughTheEncoders()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, protocol);
    QFETCH(quint64, address);
    QFETCH(quint64, command);
    const ImportResult read = importContent(content);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    // The file's code is numbered as the decoder numbers the frame it makes.
    QVERIFY(read.signalList.at(0).parsed);
    QCOMPARE(read.signalList[0].parsed->protocol, protocol);
    QCOMPARE(read.signalList[0].parsed->address, address);
    QCOMPARE(read.signalList[0].parsed->command, command);
    // The record is made in the same default unit that the decoder is given below; with different
    // units all its durations would be scaled.
    const std::optional<QByteArray> record = recordOfImported(read.signalList.at(0), IrDecode::DefaultUnitUs);
    QVERIFY(record);
    const IrDecode::Decoding decoding = IrDecode::decodeRecord(*record, IrDecode::DefaultUnitUs);
    QVERIFY(!decoding.frames.empty());
    QCOMPARE(IrDecode::protocolName(decoding.frames[0].protocol), protocol);
    QCOMPARE(decoding.frames[0].address, address);
    QCOMPARE(decoding.frames[0].command, command);

    // And a Flipper file written from it names the same code.
    const ExportSignal signal = exportSignalFromRecord(*record, QStringLiteral("A"), ConversionSettings());
    const ImportResult again = importContent(exportSignals(Format::Flipper, {signal}).text);
    QVERIFY(again.signalList.at(0).parsed);
    QCOMPARE(again.signalList[0].parsed->protocol, protocol);
    QCOMPARE(again.signalList[0].parsed->address, address);
    QCOMPARE(again.signalList[0].parsed->command, command);
}

// Runs the tests without a GUI application, so no display is needed. The include after it brings
// in the moc code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
