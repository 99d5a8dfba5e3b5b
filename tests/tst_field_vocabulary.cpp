/*
 * Encodes ten protocol examples into pulse records and checks that their readable texts agree on
 * field names and hex numbers, while the JSON matches stored bytes. For a table row, the fields
 * become a reference record, and a copy with one field changed becomes the other record. Both go
 * through the library calls for analysis, lane labels and comparison, then through files in a
 * shared temporary folder to the separate kesmora-ir program. The library's texts and the
 * program's output are held against the same expected strings, so a change of wording has to be
 * made in both places and in the table.
 */
#include "compare/record_compare.h"
#include "decode/field_names.h"
#include "decode/ir_decode.h"
#include "readout/record_readout.h"
#include "signal/record_text.h"
#include "test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Every text a person reads about a frame names its fields with the same words and
// numbers them in hex: the information area, the decoding lane, the comparison and
// kesmora-ir's text. The JSON keeps the IRP letters and decimal numbers.
namespace {

using Fields = std::vector<std::pair<QString, quint64>>;

// The expected JSON depends on this value, because its times are whole multiples of it: 24 units
// are 556.8 µs and 72 units are 1670.4 µs. The same unit must be used for writing a record and for
// analysing it.
constexpr double UnitUs = 23.2;

// The encoder's durations are turned straight into record text, so the decoder is later tested on
// clean pulses. An empty result is caught by the test before either record is used.
QByteArray recordOf(const QString &protocol, const Fields &fields)
{
    return PulseRecord::recordFromDurations(IrDecode::encode(protocol, fields), UnitUs);
}

// The list is taken by value, so the caller's fields stay as they were and can still describe the
// reference. A letter that is not in the list leaves the copy unchanged, and the comparison would
// then have no difference to name, so a row's letter must be one of its fields.
Fields changed(Fields fields, const QString &letter, quint64 value)
{
    for (auto &[name, old] : fields) {
        if (name == letter)
            old = value;
    }
    return fields;
}

QByteArray kesmoraIr(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(KESMORA_IR), arguments);
    // A program that cannot start, runs longer than 30 seconds or crashes gives a marker text that
    // equals none of the expected outputs, so the failed comparison shows the cause. The exit code
    // is not looked at, and what the program writes to standard error is not part of the result.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return "<kesmora-ir did not finish>";
    return process.readAllStandardOutput();
}

// The word before each number of a line, and whether every such number is 0x hex.
struct Words {
    QStringList names;
    // Starts true and is cleared by the first decimal number found, so a text without numbers
    // counts as all hex. The test therefore checks the names as well.
    bool allHex = true;
};

Words fieldWordsOf(const QStringList &texts)
{
    // The word boundary at the end keeps the decimal choice from taking just the 0 of "0x08".
    // "command 0x08" gives the name command and a hex number, while "command 8" gives the same
    // name and a decimal one. A count such as "×2" is passed over, as no lower-case word and space
    // stand before its digit.
    static const QRegularExpression nameAndNumber(QStringLiteral("([a-z]+) (0x[0-9A-F]+|[0-9]+)\\b"));
    Words words;
    for (const QString &text : texts) {
        for (const auto &match : nameAndNumber.globalMatch(text)) {
            // "command 0x08 vs 0x09": the second number belongs to the same field.
            if (match.captured(1) != QLatin1String("vs") && !words.names.contains(match.captured(1)))
                words.names << match.captured(1);
            // This runs for the number after "vs" too, although that word is not kept as a name.
            // "command 0x08 vs 0x09" thus gives the single name command, with both numbers checked
            // for hex.
            words.allHex &= match.captured(2).startsWith(QLatin1String("0x"));
        }
    }
    return words;
}

} // namespace

class TestFieldVocabulary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextNamesAFieldAlike_data();
    void everyTextNamesAFieldAlike();

private:
    // Shared by the rows, which run one after another and write the same two file names anew
    // before starting the program.
    QTemporaryDir m_dir;
};

void TestFieldVocabulary::initTestCase()
{
    // Qt Test runs none of the test functions when initTestCase fails, so the rows can rely on
    // having a folder to write to.
    QVERIFY(m_dir.isValid());
}

void TestFieldVocabulary::everyTextNamesAFieldAlike_data()
{
    // The columns are filled by position, so their order and types must match the order in which
    // the row helper streams its values. QFETCH then finds them by these names.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<Fields>("fields");
    // The comparison's other code: this field changed to this value.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("lane");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("diffJson");

    const auto row = [](const char *name, const char *protocol, const Fields &fields, const char *letter,
                        quint64 value, const char *line, const QStringList &lane, const char *difference,
                        const char *json, const char *diffJson) {
        // The line and the difference are read as UTF-8 because the line holds characters such as
        // "·" and "×". The JSON stays as bytes, since it is compared byte for byte.
        QTest::newRow(name) << QString::fromLatin1(protocol) << fields << QString::fromLatin1(letter) << value
                            << QString::fromUtf8(line) << lane << QString::fromUtf8(difference)
                            << QByteArray(json) << QByteArray(diffJson);
    };
    // The check bytes are the inverses of the bytes before them: 0x04 gives 0xFB and 0x08 gives
    // 0xF7. Changing the command from 8 to 9 flips its lowest bit, bit 16, and that of its
    // inverse, bit 24. The space of bit n has index 3 + 2n after the header's two pulses, which
    // gives the differing pulses 35 and 51.
    row("NEC", "NEC", {{"D", 0x04}, {"F", 0x08}}, "F", 0x09, "NEC · address 0x04 · command 0x08",
        {"header", "address 0x04", "check 0xFB", "command 0x08", "check 0xF7", "stop"},
        "command 0x08 vs 0x09",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "NEC", "fields": {"D": 4, "S": 251, "F": 8}, "address": 4, "command": 8, "kernel": {"protocol": "nec", "scancode": "0x0408"}, "bits": 32, "repeat": false, "valid": true, "start_us": 0, "end_us": 67442.4, "hex_lsb": "F708FB04", "hex_msb": "20DF10EF"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "NEC", "bits": 32, "differing_bits": [16, 24], "differing_fields": {"F": [8, 9]}, "differing_pulses": [{"index": 35, "mark": false, "a_us": 556.8, "b_us": 1670.4}, {"index": 51, "mark": false, "a_us": 1670.4, "b_us": 556.8}]})");
    // Both bytes of the address and of the command read as one number each.
    row("NECext", "NECext", {{"D", 0x34}, {"S", 0x12}, {"F", 0x56}}, "S", 0x13,
        "NECext · address 0x1234 · command 0xA956",
        {"header", "address 0x34", "address 0x12", "command 0x56", "check 0xA9", "stop"},
        "address 0x1234 vs 0x1334",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "NECext", "fields": {"D": 52, "S": 18, "F": 86}, "address": 4660, "command": 43350, "kernel": {"protocol": "necx", "scancode": "0x341256"}, "bits": 32, "repeat": false, "valid": true, "start_us": 0, "end_us": 64101.6, "hex_lsb": "A9561234", "hex_msb": "2C486A95"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "NECext", "bits": 32, "differing_bits": [8], "differing_fields": {"S": [18, 19]}, "differing_pulses": [{"index": 19, "mark": false, "a_us": 556.8, "b_us": 1670.4}]})");
    // The second address byte is left out of the line while it repeats the first.
    row("Samsung32", "Samsung32", {{"D", 0x05}, {"S", 0x05}, {"F", 0x04}}, "F", 0x05,
        "Samsung32 · address 0x05 · command 0x04",
        {"header", "address 0x05", "subdevice 0x05", "command 0x04", "check 0xFB", "stop"},
        "command 0x04 vs 0x05",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "Samsung32", "fields": {"D": 5, "S": 5, "F": 4}, "address": 5, "command": 4, "bits": 32, "repeat": false, "valid": true, "start_us": 0, "end_us": 58510.4, "hex_lsb": "FB040505", "hex_msb": "A0A020DF"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "Samsung32", "bits": 32, "differing_bits": [16, 24], "differing_fields": {"F": [4, 5]}, "differing_pulses": [{"index": 35, "mark": false, "a_us": 556.8, "b_us": 1670.4}, {"index": 51, "mark": false, "a_us": 1670.4, "b_us": 556.8}]})");
    // The command's seven bits are sent before the address, so the lane lists them in that order
    // while the line names the address first. Address 1 against 2 differs in bits 7 and 8. Here
    // the length of the mark carries the bit, at index 2 + 2n, hence pulses 16 and 18.
    row("SIRC", "SIRC", {{"D", 1}, {"F", 21}}, "D", 2, "SIRC · address 0x01 · command 0x15",
        {"header", "command 0x15", "address 0x01"}, "address 0x01 vs 0x02",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "SIRC", "fields": {"F": 21, "D": 1}, "address": 1, "command": 21, "kernel": {"protocol": "sony12", "scancode": "0x010015"}, "bits": 12, "repeat": false, "valid": true, "start_us": 0, "end_us": 19279.2, "hex_lsb": "095", "hex_msb": "A90"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "SIRC", "bits": 12, "differing_bits": [7, 8], "differing_fields": {"D": [1, 2]}, "differing_pulses": [{"index": 16, "mark": true, "a_us": 1206.4, "b_us": 603.2}, {"index": 18, "mark": true, "a_us": 603.2, "b_us": 1206.4}]})");
    // The JSON address joins both parts: subdevice 2 stands above the five address bits, so 2 × 32
    // + 1 = 65. Subdevice 2 against 7 differs in its lowest and third bits, which are bits 12 and
    // 14 of the frame.
    row("SIRC20", "SIRC20", {{"D", 1}, {"S", 2}, {"F", 21}}, "S", 7,
        "SIRC20 · address 0x01 · subdevice 0x02 · command 0x15",
        {"header", "command 0x15", "address 0x01", "subdevice 0x02"}, "subdevice 0x02 vs 0x07",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "SIRC20", "fields": {"F": 21, "D": 1, "S": 2}, "address": 65, "command": 21, "kernel": {"protocol": "sony20", "scancode": "0x010215"}, "bits": 20, "repeat": false, "valid": true, "start_us": 0, "end_us": 29533.6, "hex_lsb": "02095", "hex_msb": "A9040"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "SIRC20", "bits": 20, "differing_bits": [12, 14], "differing_fields": {"S": [2, 7]}, "differing_pulses": [{"index": 26, "mark": true, "a_us": 603.2, "b_us": 1206.4}, {"index": 30, "mark": true, "a_us": 603.2, "b_us": 1206.4}]})");
    // The second start bit is the command's inverted seventh bit.
    row("RC5 toggle", "RC5", {{"T", 1}, {"D", 5}, {"F", 0x15}}, "T", 0,
        "RC5 · address 0x05 · command 0x15 · toggle 0x1",
        {"header 0x1", "command 0x1", "toggle 0x1", "address 0x05", "command 0x15"}, "toggle 0x1 vs 0x0",

        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "RC5", "fields": {"T": 1, "D": 5, "F": 21}, "address": 5, "command": 21, "kernel": {"protocol": "rc5", "scancode": "0x0515"}, "bits": 14, "repeat": false, "valid": true, "start_us": 0, "end_us": 24035.2, "hex_lsb": "2AA7", "hex_msb": "3955"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "RC5", "bits": 14, "differing_bits": [2], "differing_fields": {"T": [1, 0]}, "differing_pulses": [{"index": 2, "mark": true, "a_us": 881.6, "b_us": 1786.4}, {"index": 4, "mark": true, "a_us": 1786.4, "b_us": 881.6}]})");
    // Mode 0x8 covers the four bits left of the 21 after the toggle, address and command: a one
    // and three zeros. Changing the last bit to one joins two half-bit marks of 440.8 µs into one
    // of 881.6 µs. The other record is then two pulses shorter, which is why its last two values
    // are null.
    row("RC6", "RC6", {{"T", 0}, {"D", 0x10}, {"F", 0x0C}}, "F", 0x0D,
        "RC6 · address 0x10 · command 0x0C · toggle 0x0",
        {"header", "mode 0x8", "toggle 0x0", "address 0x10", "command 0x0C"}, "command 0x0C vs 0x0D",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "RC6", "fields": {"T": 0, "D": 16, "F": 12}, "address": 16, "command": 12, "kernel": {"protocol": "rc6_0", "scancode": "0x100c"}, "bits": 21, "repeat": false, "valid": true, "start_us": 0, "end_us": 22944.8, "hex_lsb": "060101", "hex_msb": "10100C"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "RC6", "bits": 21, "differing_bits": [20], "differing_fields": {"F": [12, 13]}, "differing_pulses": [{"index": 36, "mark": true, "a_us": 440.8, "b_us": 881.6}, {"index": 37, "mark": false, "a_us": 440.8, "b_us": 84355.2}, {"index": 38, "mark": true, "a_us": 440.8, "b_us": null}, {"index": 39, "mark": false, "a_us": 83914.4, "b_us": null}]})");
    // The vendor's two bytes read as one number with N on top, 0x3254, but keep a bracket each in
    // the lane. The JSON packs more into its numbers: the address 3298322 is 0x325412, vendor, D
    // and S together, and the command 48 is 0x30, F followed by E. Changing E also changes the
    // check nibble after it, so bits 40 and 44 differ.
    row("Kaseikyo", "Kaseikyo", {{"M", 0x54}, {"N", 0x32}, {"D", 1}, {"S", 2}, {"F", 3}, {"E", 0}}, "E", 1,
        "Kaseikyo · vendor 0x3254 · address 0x1 · subdevice 0x02 · command 0x03 · extra 0x0",
        {"header", "vendor 0x54", "vendor 0x32", "check 0x0", "address 0x1", "subdevice 0x02", "command 0x03",
         "extra 0x0", "check 0x0", "stop"},
        "extra 0x0 vs 0x1",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "Kaseikyo", "fields": {"M": 84, "N": 50, "D": 1, "S": 2, "F": 3, "E": 0}, "address": 3298322, "command": 48, "bits": 48, "repeat": false, "valid": true, "start_us": 0, "end_us": 56515.2, "hex_lsb": "000302103254", "hex_msb": "2A4C0840C000"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "Kaseikyo", "bits": 48, "differing_bits": [40, 44], "differing_fields": {"E": [0, 1]}, "differing_pulses": [{"index": 83, "mark": false, "a_us": 440.8, "b_us": 1299.2}, {"index": 91, "mark": false, "a_us": 440.8, "b_us": 1299.2}]})");
    // The check byte is the exclusive or of the three bytes before it: 0x80, 0x00 and 0x3D give
    // 0xBD. With subdevice 1 it becomes 0xBC, so bit 40 differs along with bit 24. The vendor
    // bytes have brackets but no place in the line, which the test allows.
    row("Panasonic", "Panasonic", {{"D", 0x80}, {"S", 0}, {"F", 0x3D}}, "S", 1,
        "Panasonic · address 0x80 · subdevice 0x00 · command 0x3D",
        {"header", "vendor 0x02", "vendor 0x20", "address 0x80", "subdevice 0x00", "command 0x3D",
         "check 0xBD", "stop"},
        "subdevice 0x00 vs 0x01",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "Panasonic", "fields": {"D": 128, "S": 0, "F": 61}, "address": 2097792, "command": 976, "bits": 48, "repeat": false, "valid": true, "start_us": 0, "end_us": 59948.8, "hex_lsb": "BD3D00802002", "hex_msb": "40040100BCBD"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "Panasonic", "bits": 48, "differing_bits": [24, 40], "differing_fields": {"S": [0, 1]}, "differing_pulses": [{"index": 51, "mark": false, "a_us": 440.8, "b_us": 1299.2}, {"index": 83, "mark": false, "a_us": 1299.2, "b_us": 440.8}]})");
    // The encoder sends both halves; the second, its command inverted, reads the same.
    row("Denon", "Denon", {{"D", 3}, {"F", 0x15}}, "D", 4, "Denon · address 0x03 · command 0x15 · ×2",
        {"address 0x03", "command 0x15", "check 0x0", "stop"}, "address 0x03 vs 0x04",
        R"({"record": 1, "unit_us": 23.2, "frames": [{"protocol": "Denon", "fields": {"D": 3, "F": 21}, "address": 3, "command": 21, "bits": 15, "repeat": false, "valid": true, "start_us": 0, "end_us": 21251.2, "hex_lsb": "02A3", "hex_msb": "62A0"}, {"protocol": "Denon", "fields": {"D": 3, "F": 21}, "address": 3, "command": 21, "bits": 15, "repeat": false, "valid": true, "start_us": 66862.4, "end_us": 92382.4, "hex_lsb": "7D43", "hex_msb": "615F"}]})",
        R"({"same_protocol": true, "same_code": false, "protocol": "Denon", "bits": 15, "differing_bits": [0, 1, 2], "differing_fields": {"D": [3, 4]}, "differing_pulses": [{"index": 1, "mark": false, "a_us": 1856.0, "b_us": 788.8}, {"index": 3, "mark": false, "a_us": 1856.0, "b_us": 788.8}, {"index": 5, "mark": false, "a_us": 788.8, "b_us": 1856.0}, {"index": 33, "mark": false, "a_us": 1856.0, "b_us": 788.8}, {"index": 35, "mark": false, "a_us": 1856.0, "b_us": 788.8}, {"index": 37, "mark": false, "a_us": 788.8, "b_us": 1856.0}]})");
}

void TestFieldVocabulary::everyTextNamesAFieldAlike()
{
    QFETCH(QString, protocol);
    QFETCH(Fields, fields);
    QFETCH(QString, letter);
    QFETCH(quint64, value);
    QFETCH(QString, line);
    QFETCH(QStringList, lane);
    QFETCH(QString, difference);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, diffJson);

    const QByteArray reference = recordOf(protocol, fields);
    const QByteArray other = recordOf(protocol, changed(fields, letter, value));
    QVERIFY(!reference.isEmpty() && !other.isEmpty());

    // The information area and the frame's label in the lane.
    const RecordReadout::Analysis analysis = RecordReadout::analyse(reference, UnitUs, std::nullopt);
    // The frame taken next is a reference into the analysis, so there must be a first frame and
    // the analysis must outlive its use.
    QVERIFY(!analysis.decoding.frames.empty());
    const IrDecode::Frame &frame = analysis.decoding.frames.front();
    QCOMPARE(RecordReadout::describe(analysis).first(), line);
    // The lane labels a frame alone: no count of equal frames.
    QVERIFY2(line.startsWith(RecordReadout::frameText(frame)), qPrintable(RecordReadout::frameText(frame)));

    // The lane's brackets.
    QStringList brackets;
    for (const IrDecode::Span &span : frame.fieldSpans)
        brackets << RecordReadout::spanText(span);
    QCOMPARE(brackets, lane);

    // The comparison, in the window and from kesmora-ir diff.
    const QStringList compared = RecordCompare::describe(RecordCompare::compare(
        IrDecode::decodeRecord(reference, UnitUs), IrDecode::decodeRecord(other, UnitUs)));
    // The field difference is expected as the last of three lines. The size is checked first
    // because last() needs a list that is not empty.
    QCOMPARE(compared.size(), 3);
    QCOMPARE(compared.last(), difference);
    const QString referencePath = m_dir.filePath(QStringLiteral("reference.txt"));
    const QString otherPath = m_dir.filePath(QStringLiteral("other.txt"));
    QVERIFY(writeFile(referencePath, reference + '\n') && writeFile(otherPath, other + '\n'));
    // The program must print the very lines the library gives, joined by newlines and with one at
    // the end, so window and command line cannot drift apart.
    QCOMPARE(QString::fromUtf8(kesmoraIr({QStringLiteral("diff"), referencePath, otherPath})),
             compared.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // kesmora-ir decode prints the information area's line.
    const QList<QByteArray> printed = kesmoraIr({QStringLiteral("decode"), referencePath}).split('\n');
    // Splitting gives at least one piece even for empty output, so more than one is required
    // before the second is read. A failure shows what the program printed.
    QVERIFY2(printed.size() > 1, printed.join('\n').constData());
    QCOMPARE(QString::fromUtf8(printed.at(1)), QStringLiteral("  ") + line);

    // The same words and hex throughout: every field the line names is in the lane and
    // the difference names one of them; no IRP letter stands on its own.
    const Words lineWords = fieldWordsOf({line});
    const Words laneWords = fieldWordsOf(lane);
    const Words differenceWords = fieldWordsOf({difference});
    QVERIFY(lineWords.allHex && laneWords.allHex && differenceWords.allHex);
    // The check goes one way: the lane may use further words, such as header, check or stop, that
    // the line leaves out.
    for (const QString &name : lineWords.names)
        QVERIFY2(laneWords.names.contains(name), qPrintable(name));
    QCOMPARE(differenceWords.names.size(), 1);
    QVERIFY(lineWords.names.contains(differenceWords.names.first()));
    // A letter counts as alone when neither neighbour is a letter or digit. The D in "0x3D" and
    // the N in "NEC" pass, while "D 0x04" would fail.
    static const QRegularExpression letterAlone(
        QStringLiteral("(^|[^A-Za-z0-9])[DSFTGMNEC]([^A-Za-z0-9]|$)"));
    for (const QString &text : QStringList{line, difference} + lane)
        QVERIFY2(!letterAlone.match(text).hasMatch(), qPrintable(text));

    // The JSON keeps the letters and decimal numbers, byte for byte.
    QCOMPARE(kesmoraIr({QStringLiteral("decode"), QStringLiteral("--json"), referencePath}), json + '\n');
    QCOMPARE(kesmoraIr({QStringLiteral("diff"), QStringLiteral("--json"), referencePath, otherPath}),
             diffJson + '\n');
}

// The test shows no window, so a core application without a graphical platform is enough.
QTEST_GUILESS_MAIN(TestFieldVocabulary)
#include "tst_field_vocabulary.moc"
