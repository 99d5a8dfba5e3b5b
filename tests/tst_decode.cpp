/*
 * Checks the infrared decoder and encoder against signals whose content is known beforehand. Most
 * tests take one path: a list of durations in µs, mark first and then alternating, becomes a
 * record through recordFromDurations or disturb, decodeRecord splits it into frames, and the
 * frames' fields or descriptions are compared. The durations come from encode, from pulseDistance
 * where a frame must hold values the encoder refuses, or from an outside tool. A record holds
 * whole units, not microseconds, so it must be decoded at the unit it was written with. Generators
 * are seeded from constants or from the row's own data.
 */
#include "decode/ir_decode.h"
#include "receiver_disturbance.h"
#include "signal/pulse_record.h"
#include "signal/record_text.h"
#include "test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <numeric>
#include <random>

using namespace IrDecode;
using PulseRecord::recordFromDurations;

namespace {

using Fields = std::vector<std::pair<QString, quint64>>;

// Makes words such as "D=4 F=8" in the order of the fields, for the messages of failed checks.
QString fieldText(const Fields &fields)
{
    QStringList words;
    for (const auto &[letter, value] : fields)
        words << letter + QLatin1Char('=') + QString::number(value);
    return words.join(QLatin1Char(' '));
}

struct FieldWidth {
    const char *letter;
    int bits;
};

// Masks each draw to the field's width: 5 bits give 0 to 31. One draw is used for each field, so
// adding or reordering widths changes the values of all later rounds. The generator yields 32
// bits, which bounds the widths this can fill.
Fields randomFields(const std::vector<FieldWidth> &widths, std::mt19937 &random)
{
    Fields fields;
    for (const FieldWidth &width : widths)
        fields.emplace_back(QLatin1String(width.letter), random() & ((quint64(1) << width.bits) - 1));
    return fields;
}

// A pulse-distance frame written by hand, to hold values no encoder writes: a header
// (none when 0), fields of the given widths (all `width` unless listed), zero
// unit/-zeroSpaces*unit, one unit/-oneSpaces*unit, a stop mark and a 40 ms gap.
std::vector<double> pulseDistance(double headerMark, double headerSpace, double unit,
                                  std::vector<quint64> values, int width, bool msbFirst, int lastWidth = 0,
                                  std::vector<int> widths = {}, int oneSpaces = 3, int zeroSpaces = 1)
{
    // Without a header the list starts with the first bit's mark, so even positions are marks in
    // both cases, as recordFromDurations expects.
    std::vector<double> out;
    if (headerMark > 0)
        out = {headerMark, headerSpace};
    for (size_t i = 0; i < values.size(); ++i) {
        // A list of widths overrides the other two arguments; else lastWidth, when not 0, applies
        // to the last value. Four values with width 8 and lastWidth 4 make 8 + 8 + 8 + 4 = 28
        // bits. With a list given, width is not read, which is why callers pass 0.
        const int bits = !widths.empty()                       ? widths[i]
                         : i + 1 == values.size() && lastWidth ? lastWidth
                                                               : width;
        for (int k = 0; k < bits; ++k) {
            // The shift binds tighter than the &, so this picks one bit. The value 0xA in four
            // bits goes out as 1 0 1 0 most significant first and as 0 1 0 1 least significant
            // first.
            const bool bit = values[i] >> (msbFirst ? bits - 1 - k : k) & 1;
            out.push_back(unit);
            // The space alone carries the bit. With unit 460, oneSpaces 4 and zeroSpaces 2, a one
            // is 460/1840 µs and a zero 460/920 µs.
            out.push_back((bit ? oneSpaces : zeroSpaces) * unit);
        }
    }
    // The last bit's space needs a mark after it, or it would run into the gap and its length
    // would be lost.
    out.push_back(unit);
    out.push_back(40000);
    return out;
}

// Finds a field by its letter, and adds it with value 0 when it is missing, so even a read can
// lengthen the list. The reference points into the vector and does not outlive a later addition.
quint64 &fieldRef(Fields &fields, const char *letter)
{
    for (auto &[name, value] : fields) {
        if (name == QLatin1String(letter))
            return value;
    }
    // New fields go to the end. Tests compare field lists in order, so a G added here lands behind
    // D, S and F, where the decoder puts it.
    fields.emplace_back(QLatin1String(letter), 0);
    return fields.back().second;
}

// The frames' pulse ranges as "first+count" words, to compare splits at a glance.
QString frameRanges(const std::vector<Frame> &frames)
{
    QStringList ranges;
    for (const Frame &frame : frames)
        ranges << QStringLiteral("%1+%2").arg(frame.firstPulse).arg(frame.pulseCount);
    return ranges.join(QLatin1Char(' '));
}

} // namespace

// QFETCH and addColumn need the type known to Qt's meta-type system. The alias is needed too: the
// comma inside the pair would otherwise split the macro's argument.
Q_DECLARE_METATYPE(Fields)
using Durations = std::vector<double>;
Q_DECLARE_METATYPE(Durations)

class TestDecode : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds these slots through the meta-object and runs them in the order declared here.
    // None keeps state in the class, so each can also be run alone.
    void protocolsKeepTheirNames();
    void trainReadsWidthsAtTheUnit();
    void trainKeepsPulsesBeforeAConversionError();
    void recordFromDurationsRoundsClampsAndReadsBack();
    void framesSplitAtLongSpacesAndSignalEnds_data();
    void framesSplitAtLongSpacesAndSignalEnds();
    void framesGiveTheirTimes();
    void describeMergesEqualFramesInARow();
    void protocolTable();
    void samplesDecode();
    void everyProtocolSurvivesAReceiver_data();
    void everyProtocolSurvivesAReceiver();
    void repeatFramesCountOnlyAfterTheirFirstFrame();
    void failedChecksAreShown_data();
    void failedChecksAreShown();
    void encodeRefusesFieldsThatDoNotFit();
    void necFormsNeedBothInverses_data();
    void necFormsNeedBothInverses();
    void pioneerTimedByFlipperReadsAsNec();
    void stretchedLastMarkStillEndsTheFrame_data();
    void stretchedLastMarkStillEndsTheFrame();
    void lircSendsWhatTheDecodersRead();
    void rc5xCommandIsItsLowSixBits();
    void minimumFramesFollowFlipper();
    void noiseDecodesAsNoKnownProtocol();
    void genericDecodersReadTheBits_data();
    void genericDecodersReadTheBits();
    void genericFrameShowsBitsAndTimings();
    void calibrationFindsTheSamplesUnit();
    void calibrationFindsTheReceiversUnit();
};

void TestDecode::trainReadsWidthsAtTheUnit()
{
    // At 10 µs a unit, 32769 is a mark of one unit (32768 + 1), 5 a space of 50 µs and -20 a space
    // of -200 µs. The s and e are framing and 32767 ends the signal, so four pulses remain.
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
    // The end of the signal is not a pulse. It is kept as a flag and as a break at index 4, the
    // position just behind the last pulse.
    QVERIFY(train.endOfSignal);
    QCOMPARE(train.signalBreaks, std::vector<int>{4});
    QVERIFY(!train.error);
    QCOMPARE(train.markCount(), 1);
    // Marks and spaces both count, and a negative space takes away from the total.
    QCOMPARE(train.totalUs(), 10.0 + 50 - 200 + 327680);

    const PulseTrain sample = trainFromRecord(PulseRecord::sampleRecord1(), DefaultUnitUs);
    // A header of two pulses, 32 bits of two and a stop mark make 2 + 64 + 1 = 67. The record
    // starts and ends with a mark, hence 34 marks against 33 spaces.
    QCOMPARE(sample.pulses.size(), size_t(67));
    QCOMPARE(sample.markCount(), 34);
    QCOMPARE(sample.pulses[0].us, 196 * DefaultUnitUs);
}

void TestDecode::trainKeepsPulsesBeforeAConversionError()
{
    // Reading stops at the token that is no number: the two pulses before it stay, the valid 32800
    // behind it is not read, and the error quotes the token.
    const PulseTrain train = trainFromRecord(" 32800 40 4x 32800 ", 20);
    QCOMPARE(train.pulses.size(), size_t(2));
    QCOMPARE(train.error.value_or(QString()), QStringLiteral("'4x' is not a valid integer value"));
    QVERIFY(!train.endOfSignal);
    QVERIFY(trainFromRecord("", 20).pulses.empty());
}

void TestDecode::recordFromDurationsRoundsClampsAndReadsBack()
{
    // 9000 / 20 is 450, written as 32768 + 450 = 33218 because it is a mark; the 4500 µs space is
    // a plain 225. The closing 32767 is added unless the third argument is false.
    QCOMPARE(recordFromDurations({9000, 4500, 560}, 20), QByteArray(" 33218 225 32796 32767 "));
    QCOMPARE(recordFromDurations({9000, 4500}, 20, false), QByteArray(" 33218 225 "));
    // Every width is at least one unit; a space never reaches the end-of-signal value,
    // a mark never loses bit 15.
    QCOMPARE(recordFromDurations({1, 0, 1e12, 1e12}, 20, false), QByteArray(" 32769 1 65535 32766 "));

    // All of these are multiples of 24, so rounding to units loses nothing and the widths can be
    // compared exactly. With other durations the read-back would be off by up to half a unit.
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
    // A frame needs a mark; spaces alone give none.
    QTest::newRow("spaces only") << QByteArray(" 5 7 32767 ") << QString();
    QTest::newRow("one frame") << QByteArray(" 32770 5 32770 32767 ") << "0+3";
    // 59 units are 5.9 ms, still inside a frame. The next row adds the one unit that makes the
    // gap.
    QTest::newRow("59 units is no gap") << QByteArray(" 32770 59 32770 32767 ") << "0+3";
    // The gap belongs to the frame it ends, so the first frame has two pulses and the second
    // starts at the mark.
    QTest::newRow("60 units is") << QByteArray(" 32770 60 32770 32767 ") << "0+2 2+1";
    // Neither space reaches 6 ms; together they make exactly 60 units and split.
    QTest::newRow("spaces in a row add up") << QByteArray(" 32770 30 30 32770 ") << "0+3 3+1";
    // 90 units would be a gap, but no mark came before them, so there is no frame to end.
    QTest::newRow("leading space joins the first") << QByteArray(" 90 32770 5 32770 ") << "0+4";
    QTest::newRow("trailing spaces join the last") << QByteArray(" 32770 90 32770 90 5 ") << "0+2 2+3";
    // The space before the end is just 5 units long: the end of the signal splits by itself. It
    // takes no pulse index, so the second frame starts at 2.
    QTest::newRow("end of signal inside") << QByteArray(" 32770 5 32767 32770 5 32770 32767 ") << "0+2 2+3";
    // The space behind the end still goes to the frame before it; the next frame starts with its
    // mark.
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
    // The leading space is 10 units of 100 µs. Mark, space and mark of 2, 5 and 3 units then end
    // the frame at 2000 µs. The gap of 10000 µs puts the next start at 12000.
    QCOMPARE(frames[0].startUs, 1000.0);
    QCOMPARE(frames[0].endUs, 2000.0);
    QCOMPARE(frames[1].startUs, 12000.0);
    QCOMPARE(frames[1].endUs, 12100.0);
    QCOMPARE(IrDecode::protocolName(frames[1].protocol), QStringLiteral("Unknown"));
    QCOMPARE(describe(frames[1]), QStringLiteral("Unknown · 1 pulse"));

    const std::vector<Frame> sirc = decodeRecord(PulseRecord::sampleRecord2(), DefaultUnitUs).frames;
    // Twelve bits and a header make 26 pulses with the gap that closes the frame. The third frame
    // ends with its last mark, without a gap, hence 25.
    QCOMPARE(frameRanges(sirc), QStringLiteral("0+26 26+26 52+25"));
    QCOMPARE(frameRanges(decodeRecord(PulseRecord::sampleRecord1(), DefaultUnitUs).frames),
             QStringLiteral("0+67"));
}

// The names are what users, files and the JSON output read: each one is spelled as
// before and reads back as its protocol; nothing else does.
void TestDecode::protocolsKeepTheirNames()
{
    // The list follows the order of the enum, since the loop below casts plain numbers to
    // Protocol. A protocol added before Unknown needs its name at the same place here.
    const QStringList names{"NEC",      "NECext",    "NEC42",         "NEC42ext",   "NEC repeat", "Samsung32",
                            "SIRC",     "SIRC15",    "SIRC20",        "RC5",        "RC5X",       "RC6",
                            "Kaseikyo", "Panasonic", "JVC",           "Sharp",      "Denon",      "LG",
                            "RCA",      "Pioneer",   "PulseDistance", "PulseWidth", "Manchester", "Unknown"};
    QStringList given;
    for (int i = 0; i <= int(Protocol::Unknown); ++i) {
        const Protocol protocol = Protocol(i);
        given << protocolName(protocol);
        QCOMPARE(protocolFromName(protocolName(protocol)), std::optional(protocol));
    }
    QCOMPARE(given, names);
    // Reading a name is exact: case, a trailing blank and a missing blank all matter, and failure
    // is an empty optional rather than Unknown.
    for (const char *other : {"nec", "NEC ", "", "NECrepeat", "Sony"})
        QVERIFY2(!protocolFromName(QString::fromLatin1(other)), other);
    // The by-name forms read names as the enum does.
    QCOMPARE(encode(QStringLiteral("RC6"), {{"D", 4}, {"F", 8}}),
             encode(Protocol::Rc6, {{"D", 4}, {"F", 8}}));
    QVERIFY(encode(QStringLiteral("rc6"), {{"D", 4}, {"F", 8}}).empty());
}

void TestDecode::describeMergesEqualFramesInARow()
{
    Frame a;
    a.protocol = Protocol::Sirc;
    a.fields = {{"F", 0}, {"D", 1}};
    a.address = 1;
    Frame b = a;
    b.fields = {{"F", 21}, {"D", 1}};
    b.command = 21;
    Frame unknown;
    unknown.protocol = Protocol::Unknown;
    unknown.pulseCount = 12;
    // Merging looks at neighbours: three equal frames become one line with ×3, but the a after b
    // gets a line of its own. The order of the signal stays readable that way.
    QCOMPARE(describeFrames({a, a, a, b, a, unknown}),
             QStringList({"SIRC · address 0x01 · command 0x00 · ×3", "SIRC · address 0x01 · command 0x15",
                          "SIRC · address 0x01 · command 0x00", "Unknown · 12 pulses"}));
    QVERIFY(describeFrames({}).isEmpty());

    Frame nec;
    nec.protocol = Protocol::Nec;
    nec.address = 0x04;
    nec.command = 0x08;
    // The description takes the failure from these two members as they stand; it does not work out
    // the check again from the fields.
    nec.valid = false;
    nec.checkFailure = QStringLiteral("inverted command 0x00 is not 0xF7");
    QCOMPARE(describe(nec),
             QStringLiteral(
                 "NEC · address 0x04 · command 0x08 · check failed: inverted command 0x00 is not 0xF7"));
}

void TestDecode::protocolTable()
{
    const QStringList names = knownProtocols();
    for (const char *name : {"NEC",       "NECext", "NEC repeat", "NEC42", "NEC42ext", "Pioneer", "Samsung32",
                             "SIRC",      "SIRC15", "SIRC20",     "RC5",   "RC5X",     "RC6",     "Kaseikyo",
                             "Panasonic", "JVC",    "Sharp",      "Denon", "LG",       "RCA"}) {
        QVERIFY2(names.contains(QLatin1String(name)), name);
        QVERIFY2(nominalCarrierHz(QLatin1String(name)) >= 36000, name);
        QVERIFY2(framePeriodUs(QLatin1String(name)) > 40000, name);
    }
    QCOMPARE(nominalCarrierHz("RC5"), 36000);
    QCOMPARE(nominalCarrierHz("Pioneer"), 40000);
    QCOMPARE(nominalCarrierHz("RCA"), 58000);
    // Each RCA frame lasts 129 units of 460 µs: its fields come with their inverses.
    QCOMPARE(framePeriodUs("RCA"), 129 * 460.0);
    // Whatever the fields, the 24 bits hold 12 ones and 12 zeros, because each field comes with
    // its inverse. A one lasts 5 units and a zero 3, so the bits take 96. With 16 for the header,
    // 1 for the stop mark and 16 for the gap that makes 129.
    for (const auto &fields : {Fields{{"D", 0}, {"F", 0}}, Fields{{"D", 15}, {"F", 0x5A}}}) {
        const std::vector<double> rca = encode("RCA", fields);
        QCOMPARE(std::accumulate(rca.begin(), rca.end(), 0.0), framePeriodUs("RCA"));
    }
    QCOMPARE(framePeriodUs("SIRC"), 45000.0);
    // Names without an encoder get 0 for carrier and period. Callers can tell by that, but must
    // not divide by it.
    for (const char *generic : {"PulseDistance", "Unknown", ""}) {
        QVERIFY(!names.contains(QLatin1String(generic)));
        QCOMPARE(nominalCarrierHz(QLatin1String(generic)), 0);
        QCOMPARE(framePeriodUs(QLatin1String(generic)), 0.0);
    }
}

void TestDecode::samplesDecode()
{
    const std::vector<Frame> samsung = decodeRecord(PulseRecord::sampleRecord1(), DefaultUnitUs).frames;
    QCOMPARE(samsung.size(), size_t(1));
    QCOMPARE(describe(samsung[0]), QStringLiteral("Samsung32 · address 0x05 · command 0x04"));
    // The inverted command is a check and not a field, so it is missing here though it is among
    // the 32 bits.
    QCOMPARE(samsung[0].fields, Fields({{"D", 5}, {"S", 5}, {"F", 4}}));
    QCOMPARE(samsung[0].bits, 32);
    QVERIFY(samsung[0].valid);
    // D=05 S=05 F=04 ~F=FB, first bit least significant.
    QCOMPARE(samsung[0].hexLsb, QStringLiteral("FB040505"));
    // Reading the same bits with the first one most significant mirrors each byte: 05 becomes A0,
    // 04 becomes 20 and FB becomes DF.
    QCOMPARE(samsung[0].hexMsb, QStringLiteral("A0A020DF"));
    QCOMPARE(samsung[0].bitSpans.size(), size_t(32));
    QStringList labels;
    for (const Span &span : samsung[0].fieldSpans)
        labels << span.label;
    QCOMPARE(labels, QStringList({"header", "address", "subdevice", "command", "check", "stop"}));
    // The brackets follow each other along the frame.
    for (size_t i = 1; i < samsung[0].fieldSpans.size(); ++i)
        QCOMPARE(samsung[0].fieldSpans[i].startUs, samsung[0].fieldSpans[i - 1].endUs);
    // Together with the loop above this shows that the spans run from the header to the end of the
    // frame without holes or overlaps.
    QCOMPARE(samsung[0].fieldSpans.back().endUs, samsung[0].endUs);

    const std::vector<Frame> sirc = decodeRecord(PulseRecord::sampleRecord2(), DefaultUnitUs).frames;
    QCOMPARE(describeFrames(sirc), QStringList{"SIRC · address 0x01 · command 0x00 · ×3"});
    QCOMPARE(sirc[2].fields, Fields({{"F", 0}, {"D", 1}}));
    QCOMPARE(sirc[2].address, quint64(1));
}

void TestDecode::everyProtocolSurvivesAReceiver_data()
{
    QTest::addColumn<QString>("protocol");
    for (const QString &protocol : knownProtocols()) {
        // The NEC repeat code has no fields to draw. It is covered as the repeat frame of the NEC
        // rows.
        if (protocol != QLatin1String("NEC repeat"))
            QTest::newRow(qPrintable(protocol)) << protocol;
    }
}

// Random fields, encoded, disturbed as a receiver would and read back, decode to the
// same fields; repeat frames (the NEC repeat code among them) follow the first frame.
void TestDecode::everyProtocolSurvivesAReceiver()
{
    // Reads one protocol name and runs 400 rounds with it. The order of the widths below is also
    // the order in which the decoder lists the fields, as the lists are compared as they are.
    QFETCH(QString, protocol);
    const std::map<QString, std::vector<FieldWidth>> fieldWidths{
        {"NEC", {{"D", 8}, {"S", 8}, {"F", 8}}},
        {"NECext", {{"D", 8}, {"S", 8}, {"F", 8}}},
        {"NEC42", {{"D", 13}, {"S", 13}, {"F", 8}}},
        {"NEC42ext", {{"D", 13}, {"S", 13}, {"F", 8}}},
        {"Pioneer", {{"D", 8}, {"S", 8}, {"F", 8}}},
        {"RCA", {{"D", 4}, {"F", 8}}},
        {"Samsung32", {{"D", 8}, {"S", 8}, {"F", 8}}},
        {"SIRC", {{"F", 7}, {"D", 5}}},
        {"SIRC15", {{"F", 7}, {"D", 8}}},
        {"SIRC20", {{"F", 7}, {"D", 5}, {"S", 8}}},
        {"RC5", {{"T", 1}, {"D", 5}, {"F", 6}}},
        {"RC5X", {{"T", 1}, {"D", 5}, {"F", 7}}},
        {"RC6", {{"T", 1}, {"D", 8}, {"F", 8}}},
        {"Panasonic", {{"D", 8}, {"S", 8}, {"F", 8}}},
        {"JVC", {{"D", 8}, {"F", 8}}},
        {"Sharp", {{"D", 5}, {"F", 8}}},
        {"Denon", {{"D", 5}, {"F", 8}}},
        {"LG", {{"D", 8}, {"F", 16}}},
        {"Kaseikyo", {{"M", 8}, {"N", 8}, {"D", 4}, {"S", 8}, {"F", 8}, {"E", 4}}},
    };
    // Makes a protocol that was added without widths fail with a message; the at() below would
    // throw instead.
    QVERIFY2(fieldWidths.count(protocol), "every protocol has a row");
    std::mt19937 random(uint(qHash(protocol)));
    for (int i = 0; i < 400; ++i) {
        Fields fields = randomFields(fieldWidths.at(protocol), random);
        // The plain NEC forms hold both inverses; an extended frame lacks one of them, the
        // fourth byte G (when given) not being ~F. Pioneer usually sends the address
        // inverted, and now and then not.
        const int addressBits = protocol.startsWith(QLatin1String("NEC42")) ? 13 : 8;
        // The inverse within the address width: D 0x04 gives 0xFB in 8 bits and 0x1FFB in 13.
        // Without the mask the upper bits of the 64-bit value would be set too.
        const quint64 invertedD = ~fieldRef(fields, "D") & ((1u << addressBits) - 1);
        const bool extended = protocol.endsWith(QLatin1String("ext"));
        // A random S would make most of these frames extended ones, so it is replaced by the
        // inverse. For Pioneer this happens in about half of the rounds, and both outcomes are
        // checked.
        if (protocol == QLatin1String("NEC") || protocol == QLatin1String("NEC42")
            || (protocol == QLatin1String("Pioneer") && random() % 2))
            fieldRef(fields, "S") = invertedD;
        // The XOR with 1 to 255 changes at least one bit, so G cannot come out as ~F. With such a
        // G the frame is extended even if S happens to be the inverse of D.
        if (extended && random() % 2)
            fieldRef(fields, "G") = (~fieldRef(fields, "F") & 0xff) ^ (1 + random() % 255);
        else if (extended && fieldRef(fields, "S") == invertedD)
            fieldRef(fields, "S") ^= 1;
        // An RC5X command has its seventh bit set, 64 to 127; the encoder refuses smaller ones.
        if (protocol == QLatin1String("RC5X"))
            fieldRef(fields, "F") |= 64;
        // A vendor of 0x02, 0x20 reads as Panasonic, as the row in failedChecksAreShown_data has
        // it. Fixing N to 0x32 keeps a random vendor from becoming that one.
        if (protocol == QLatin1String("Kaseikyo") && fieldRef(fields, "M") == 0x02)
            fieldRef(fields, "N") = 0x32;

        std::vector<double> signal = encode(protocol, fields);
        QVERIFY2(!signal.empty(), qPrintable(fieldText(fields)));
        // Empty for a protocol without a repeat frame. The others get none, one or two repeats
        // behind the first frame.
        const std::vector<double> repeat = encodeRepeat(protocol, fields);
        const int repeats = repeat.empty() ? 0 : int(random() % 3);
        for (int r = 0; r < repeats; ++r)
            signal.insert(signal.end(), repeat.begin(), repeat.end());
        // One encoded signal of these two holds two frames, the second with the command inverted.
        // Both decode to the same fields, and neither counts as a repeat.
        const bool pair = protocol == QLatin1String("Sharp") || protocol == QLatin1String("Denon");
        // Pioneer is NEC's frame at another carrier, which a record does not hold.
        const QString decodedAs = protocol != QLatin1String("Pioneer") ? protocol
                                  : fieldRef(fields, "S") == invertedD ? QStringLiteral("NEC")
                                                                       : QStringLiteral("NECext");

        // The unit comes out of the disturbance too, and the record makes sense at that unit
        // alone.
        const Disturbed disturbed = disturb(signal, random);
        const std::vector<Frame> frames = decodeRecord(disturbed.record, disturbed.unitUs).frames;
        const QString context = fieldText(fields) + QStringLiteral(" at %1 µs: ").arg(disturbed.unitUs)
                                + QString::fromLatin1(disturbed.record) + QStringLiteral(" -> ")
                                + describeFrames(frames).join(QStringLiteral(" / "));
        QVERIFY2(frames.size() == size_t((pair ? 2 : 1) + repeats), qPrintable(context));
        for (size_t k = 0; k < frames.size(); ++k) {
            const Frame &frame = frames[k];
            const bool isRepeat = k > 0 && !pair;
            // The NEC forms are repeated by a short code that has a name of its own and no fields.
            // The repeats of the other protocols are expected to show the first frame's name and
            // fields again.
            const bool necRepeat = isRepeat && protocol.startsWith(QLatin1String("NEC"));
            QVERIFY2(IrDecode::protocolName(frame.protocol)
                         == (necRepeat ? QStringLiteral("NEC repeat") : decodedAs),
                     qPrintable(context));
            QVERIFY2(frame.fields == (necRepeat ? Fields() : fields), qPrintable(context));
            // A repeat must be marked as one, and no frame may fail its check, however the
            // receiver bent the widths.
            QVERIFY2(frame.repeat == isRepeat && frame.valid, qPrintable(context));
        }
    }
}

void TestDecode::repeatFramesCountOnlyAfterTheirFirstFrame()
{
    // The address fits eight bits and the command sixteen, as LG has them. The loop further down
    // hands these fields to other protocols as well.
    const Fields lg{{"D", 0x12}, {"F", 0x3456}};
    std::vector<double> signal = encode("LG", lg);
    const std::vector<double> repeat = encodeRepeat("LG", lg);
    signal.insert(signal.end(), repeat.begin(), repeat.end());
    QCOMPARE(
        describeFrames(decodeRecord(recordFromDurations(signal, 23), 23).frames),
        QStringList({"LG · address 0x12 · command 0x3456", "LG · address 0x12 · command 0x3456 · repeat"}));

    // After another protocol's frame a repeat frame is too short to tell from noise;
    // alone in its record (a receiver that ends records at short pauses) it is one.
    const std::vector<double> sirc = encode("SIRC", {{"F", 1}, {"D", 1}});
    // LG's repeat frame looks like NEC's: with no LG frame before it, it is read as the NEC repeat
    // code. Right behind an LG frame it was an LG repeat, as shown above.
    for (const auto &[protocol, alone] :
         {std::pair{"NEC", "NEC repeat"}, {"Samsung32", "Samsung32 · repeat"}, {"LG", "NEC repeat"}}) {
        // The fields are LG's for all three, and F 0x3456 is wider than the eight bits F has in
        // the other two. The repeat frame has to come out all the same.
        const std::vector<double> repeat = encodeRepeat(protocol, lg);
        QVERIFY(!repeat.empty());
        QCOMPARE(describeFrames(decodeRecord(recordFromDurations(repeat, 23), 23).frames),
                 QStringList{alone});
        std::vector<double> afterSirc = sirc;
        afterSirc.insert(afterSirc.end(), repeat.begin(), repeat.end());
        const std::vector<Frame> frames = decodeRecord(recordFromDurations(afterSirc, 23), 23).frames;
        // The SIRC frame in front is what changes the reading: the same pulses were accepted when
        // they stood alone.
        QVERIFY2(!frames.back().repeat
                     && IrDecode::protocolName(frames.back().protocol) == QLatin1String("Unknown"),
                 protocol);
    }
}

void TestDecode::failedChecksAreShown_data()
{
    // The signals are written by hand because encode works out the check values itself and would
    // send correct ones.
    QTest::addColumn<Durations>("signal");
    QTest::addColumn<QStringList>("shown");
    // D:4 F:8 ~D:4 ~F:8, most significant bit first; the inverted command is off by one.
    QTest::newRow("RCA") << pulseDistance(3680, 3680, 460, {0xA, 0x5C, 0x5, 0xA2}, 0, true, 0, {4, 8, 4, 8},
                                          4, 2)
                         << QStringList{
                                "RCA · address 0xA · command 0x5C · check failed: inverted command 0xA2 is "
                                "not 0xA3"};
    // The fourth byte should be the inverse of the command, ~0x04 = 0xFB, but 0x00 is sent.
    // Address and command are shown in spite of that.
    QTest::newRow("Samsung32") << pulseDistance(4480, 4480, 560, {0x05, 0x05, 0x04, 0x00}, 8, false)
                               << QStringList{
                                      "Samsung32 · address 0x05 · command 0x04 · check failed: inverted "
                                      "command 0x00 is not 0xFB"};
    // The last byte is the XOR of the three before it: 0x80 ^ 0x00 ^ 0x3D is 0xBD.
    QTest::newRow("Panasonic") << pulseDistance(3456, 1728, 432, {0x02, 0x20, 0x80, 0x00, 0x3D, 0x00}, 8,
                                                false)
                               << QStringList{
                                      "Panasonic · address 0x80 · subdevice 0x00 · command 0x3D · check "
                                      "failed: check byte 0x00 is not 0xBD"};
    // Vendor 0x3254 has parity 0; the last byte is the parity of the three before.
    QTest::newRow("Kaseikyo")
        << pulseDistance(3456, 1728, 432, {0x54, 0x32, 0x11, 0x02, 0x03, 0x10}, 8, false)
        << QStringList{"Kaseikyo · vendor 0x3254 · address 0x1 · subdevice 0x02 · command 0x03 · "
                       "extra 0x0 · check failed: vendor parity 0x1 is not 0x0"};
    // The checksum is the low digit of the sum of the command's four digits: 3 + 4 + 5 + 6 = 18 =
    // 0x12, hence 2. lastWidth 4 makes it a four-bit value.
    QTest::newRow("LG") << pulseDistance(8416, 4208, 526, {0x12, 0x34, 0x56, 0x0}, 8, true, 4)
                        << QStringList{
                               "LG · address 0x12 · command 0x3456 · check failed: checksum 0x0 is not 0x2"};
    // Sharp sends D:5 F:8 then 1:2, and then the same with ~F and 2:2; here ~F is off.
    Durations sharp = pulseDistance(0, 0, 264, {0x01, 0x02, 0x1}, 0, false, 0, {5, 8, 2}, 7, 3);
    // ~0x02 would be 0xFD. The 0xFC sent here reads back as command 0x03, which is what the
    // failure text names.
    const Durations second = pulseDistance(0, 0, 264, {0x01, 0xFC, 0x2}, 0, false, 0, {5, 8, 2}, 7, 3);
    // The check spans both frames, so they have to stand in one signal, the inverted one second.
    sharp.insert(sharp.end(), second.begin(), second.end());
    QTest::newRow("Sharp pair")
        << sharp
        << QStringList{"Sharp · address 0x01 · command 0x02",
                       "Sharp · address 0x01 · command 0x03 · check failed: the inverted frame "
                       "holds address 0x01 command 0x03, the first address 0x01 command 0x02"};
}

void TestDecode::failedChecksAreShown()
{
    QFETCH(Durations, signal);
    QFETCH(QStringList, shown);
    const std::vector<Frame> frames = decodeRecord(recordFromDurations(signal, 23), 23).frames;
    QCOMPARE(describeFrames(frames), shown);
    // The failure sits on the last frame. In the Sharp row the first frame is described without
    // one.
    QVERIFY(!frames.back().valid);
}

void TestDecode::encodeRefusesFieldsThatDoNotFit()
{
    // An empty signal is the encoder's way to refuse. 256 needs nine bits and D has eight; in the
    // next line F is missing altogether.
    QVERIFY(encode("NEC", {{"D", 256}, {"F", 1}}).empty());
    QVERIFY(encode("NEC", {{"D", 1}}).empty());
    // The two forms split the command range between them: 64 is too large for RC5 and 63 too small
    // for RC5X.
    QVERIFY(encode("RC5", {{"D", 1}, {"F", 64}}).empty());
    QVERIFY(encode("RC5X", {{"D", 1}, {"F", 63}}).empty());
    QVERIFY(encode("SIRC", {{"D", 32}, {"F", 1}}).empty());
    // NECext's F is the command byte alone; its fourth byte is G.
    QVERIFY(encode("NECext", {{"D", 1}, {"S", 2}, {"F", 0x100}}).empty());
    QVERIFY(encode("NECext", {{"D", 1}, {"S", 2}, {"F", 1}, {"G", 0x100}}).empty());
    // S has no default here, unlike in plain NEC: the usual value, the inverse of D, is what would
    // make it the plain form.
    QVERIFY(encode("NECext", {{"D", 1}, {"F", 1}}).empty());
    // 0x2000 is the first value that needs a fourteenth bit.
    QVERIFY(encode("NEC42", {{"D", 0x2000}, {"F", 1}}).empty());
    QVERIFY(encode("RCA", {{"D", 16}, {"F", 1}}).empty());
    QVERIFY(encode("RCA", {{"D", 1}, {"F", 256}}).empty());
    QVERIFY(encode("PulseDistance", {{"D", 1}}).empty());
    QVERIFY(encodeRepeat("SIRC", {{"D", 1}, {"F", 1}}).empty());
    // Optional fields take the protocol's usual value.
    QCOMPARE(encode("NEC", {{"D", 4}, {"F", 8}}), encode("NEC", {{"D", 4}, {"S", 0xFB}, {"F", 8}}));
    QCOMPARE(encode("RC6", {{"D", 4}, {"F", 8}}), encode("RC6", {{"T", 0}, {"D", 4}, {"F", 8}}));
    // Without G the fourth byte is the inverse of F: ~0x08 is 0xF7.
    QCOMPARE(encode("NECext", {{"D", 4}, {"S", 5}, {"F", 8}}),
             encode("NECext", {{"D", 4}, {"S", 5}, {"F", 8}, {"G", 0xF7}}));
    // In 13 bits the inverse of 4 is 0x1FFB, not the 0xFB of the eight-bit form.
    QCOMPARE(encode("NEC42", {{"D", 4}, {"F", 8}}), encode("NEC42", {{"D", 4}, {"S", 0x1FFB}, {"F", 8}}));
    // Pioneer's frame is NEC's, durations and period alike; only the carrier differs.
    QCOMPARE(encode("Pioneer", {{"D", 0xA5}, {"F", 8}}), encode("NEC", {{"D", 0xA5}, {"F", 8}}));
}

// Which bytes a frame sends and what it decodes as: plain NEC only with both inverses,
// else the extended form with Flipper Zero's wide address and command.
void TestDecode::necFormsNeedBothInverses_data()
{
    QTest::addColumn<Durations>("signal");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<quint64>("address");
    QTest::addColumn<quint64>("command");
    QTest::addColumn<QString>("shown");
    // The timings are the encoder's own, so that the test can compare the re-encoded frame with
    // this signal exactly.
    const auto nec = [](std::vector<quint64> bytes) {
        return pulseDistance(8960, 4480, 560, bytes, 8, false);
    };
    QTest::newRow("NEC") << nec({0x04, 0xFB, 0x08, 0xF7}) << Fields{{"D", 0x04}, {"S", 0xFB}, {"F", 0x08}}
                         << quint64(0x04) << quint64(0x08) << "NEC · address 0x04 · command 0x08";
    // S is not ~0x04. The wide address puts S above D, 0x1204, and the wide command puts the
    // fourth byte above F, 0xF708. That byte is still ~F, so no G is listed.
    QTest::newRow("NECext address") << nec({0x04, 0x12, 0x08, 0xF7})
                                    << Fields{{"D", 0x04}, {"S", 0x12}, {"F", 0x08}} << quint64(0x1204)
                                    << quint64(0xF708) << "NECext · address 0x1204 · command 0xF708";
    // Here the fourth byte is not ~F and has to be kept: G is listed even though it is 0, as
    // leaving it out would mean 0xF7.
    QTest::newRow("NECext command") << nec({0x04, 0xFB, 0x08, 0x00})
                                    << Fields{{"D", 0x04}, {"S", 0xFB}, {"F", 0x08}, {"G", 0x00}}
                                    << quint64(0xFB04) << quint64(0x0008)
                                    << "NECext · address 0xFB04 · command 0x0008";
    QTest::newRow("NECext both") << nec({0xEE, 0x87, 0x5D, 0xA0})
                                 << Fields{{"D", 0xEE}, {"S", 0x87}, {"F", 0x5D}, {"G", 0xA0}}
                                 << quint64(0x87EE) << quint64(0xA05D)
                                 << "NECext · address 0x87EE · command 0xA05D";
    // NEC42: D:13 S:13 F:8 then the fourth byte.
    const auto nec42 = [](std::vector<quint64> values) {
        // The plain width is 0 as the list gives all four: 13 + 13 + 8 + 8 = 42 bits.
        return pulseDistance(8960, 4480, 560, values, 0, false, 0, {13, 13, 8, 8});
    };
    // 0x1234 and 0x0DCB add up to 0x1FFF, so they are inverses in 13 bits; 0x56 and 0xA9 are in
    // eight.
    QTest::newRow("NEC42") << nec42({0x1234, 0x0DCB, 0x56, 0xA9})
                           << Fields{{"D", 0x1234}, {"S", 0x0DCB}, {"F", 0x56}} << quint64(0x1234)
                           << quint64(0x56) << "NEC42 · address 0x1234 · command 0x56";
    // S starts at bit 13 of the wide address: 1 << 13 is 0x2000, and with 0x1234 that makes
    // 0x3234, shown in seven digits for 26 bits.
    QTest::newRow("NEC42ext address")
        << nec42({0x1234, 0x0001, 0x56, 0xA9}) << Fields{{"D", 0x1234}, {"S", 0x0001}, {"F", 0x56}}
        << quint64(0x1234 | 1 << 13) << quint64(0xA956) << "NEC42ext · address 0x0003234 · command 0xA956";
    QTest::newRow("NEC42ext command")
        << nec42({0x1234, 0x0DCB, 0x56, 0x00}) << Fields{{"D", 0x1234}, {"S", 0x0DCB}, {"F", 0x56}, {"G", 0}}
        << quint64(0x1234 | 0x0DCB << 13) << quint64(0x0056)
        << "NEC42ext · address 0x1B97234 · command 0x0056";
}

void TestDecode::necFormsNeedBothInverses()
{
    QFETCH(Durations, signal);
    QFETCH(Fields, fields);
    QFETCH(quint64, address);
    QFETCH(quint64, command);
    QFETCH(QString, shown);
    const std::vector<Frame> frames = decodeRecord(recordFromDurations(signal, 23), 23).frames;
    // Has to come before frames[0] is used: a signal that was split or not recognised as one frame
    // stops here.
    QCOMPARE(frames.size(), size_t(1));
    const Frame &frame = frames[0];
    QCOMPARE(frame.fields, fields);
    QCOMPARE(frame.address, address);
    QCOMPARE(frame.command, command);
    QVERIFY(frame.valid);
    QCOMPARE(describe(frame), shown);
    // The fields alone give the frame back, fourth byte and all.
    std::vector<double> again = encode(frame.protocol, frame.fields);
    QCOMPARE(again.size(), signal.size());
    // The hand-written signal ends in a fixed 40 ms gap, which need not be the encoder's. It is
    // copied over so that the comparison covers header, bits and stop mark.
    again.back() = signal.back();
    QCOMPARE(again, Durations(signal.begin(), signal.end()));
}

// Records of random but plausible durations: bit-like ones, some as long as headers,
// now and then a gap. None may pass for a known protocol. Each holds at least three
// marks: a record of two marks, one of them 9 ms long, is a repeat code, not noise.
// Flipper Zero sends Pioneer with a 8500/4225 µs header, 500 µs marks and 500/1500 µs
// spaces, 26 ms apart: still NEC's frame as far as a record tells.
void TestDecode::pioneerTimedByFlipperReadsAsNec()
{
    std::vector<double> signal;
    for (int i = 0; i < minimumFrames("Pioneer"); ++i) {
        // Both bytes are followed by their inverses, 0xA5 by 0x5A and 0x12 by 0xED, so the plain
        // NEC form is expected.
        const Durations frame = pulseDistance(8500, 4225, 500, {0xA5, 0x5A, 0x12, 0xED}, 8, false);
        // The 40 ms gap is left off and 26 ms take its place. Keeping both would put two spaces in
        // a row and turn the next frame's marks into spaces.
        signal.insert(signal.end(), frame.begin(), frame.end() - 1);
        signal.push_back(26000);
    }
    QCOMPARE(describeFrames(decodeRecord(recordFromDurations(signal, 23), 23).frames),
             QStringList{"NEC · address 0xA5 · command 0x12 · ×2"});
}

void TestDecode::stretchedLastMarkStillEndsTheFrame_data()
{
    // An empty description stands for a frame that must not be read as NEC; the other rows give
    // the exact text.
    QTest::addColumn<double>("lastMarkUs");
    QTest::addColumn<QString>("described");
    const QString nec = QStringLiteral("NEC · address 0x04 · command 0x08");
    QTest::newRow("as sent") << 560.0 << nec;
    // Converted files end many NEC frames so.
    QTest::newRow("826 µs") << 826.0 << nec;
    QTest::newRow("a long one") << 950.0 << nec;
    QTest::newRow("a second mark's worth and more") << 1300.0 << QString();
}

// The mark that ends a frame carries no bit: a stretched one still ends the frame, up to
// a point.
void TestDecode::stretchedLastMarkStillEndsTheFrame()
{
    QFETCH(double, lastMarkUs);
    QFETCH(QString, described);
    Durations frame = pulseDistance(9000, 4500, 560, {0x04, 0xFB, 0x08, 0xF7}, 8, false);
    // The gap is the last entry, so the stop mark is the one before it.
    frame[frame.size() - 2] = lastMarkUs;
    const QStringList frames = describeFrames(decodeRecord(recordFromDurations(frame, 23.2), 23.2).frames);
    // What a refused frame is called instead is left open. value(0) also copes with an empty list,
    // where indexing would not.
    if (described.isEmpty())
        QVERIFY(!frames.value(0).startsWith(QLatin1String("NEC")));
    else
        QCOMPARE(frames, QStringList{described});
}

// LIRC's irsimsend writes the signals of a lircd.conf remote from its own timings; each
// code, sent whole and most significant bit first, decodes to the fields it was made of.
void TestDecode::lircSendsWhatTheDecodersRead()
{
    // The tool is looked up in PATH; where it is missing the test is skipped and does not fail.
    const QString irsimsend = QStandardPaths::findExecutable(QStringLiteral("irsimsend"));
    if (irsimsend.isEmpty())
        QSKIP("irsimsend (LIRC) is not installed");

    // One remote definition with a generator for its codes. The timings go into the configuration
    // as they are, so they need LIRC's syntax, one setting to a line.
    struct Remote {
        const char *protocol;
        const char *timings;
        int bits;
        // The code as sent, and the frame it stands for.
        std::function<std::pair<quint64, Fields>(std::mt19937 &)> code;
    };
    // LSB-first fields, read back as LIRC's MSB-first code.
    const auto lsbFirst = [](std::vector<std::pair<quint64, int>> values) {
        // Builds the code from the left: each value's lowest bit is taken first and ends up
        // highest. The value 0x04 in eight bits becomes 0x20. The 42 bits of the longest form fit
        // the 64-bit code.
        quint64 code = 0;
        for (const auto &[value, bits] : values) {
            for (int k = 0; k < bits; ++k)
                code = code << 1 | (value >> k & 1);
        }
        return code;
    };
    // An XOR with 1 to 255 cannot leave a byte as it was, so the result differs from the one to
    // avoid.
    const auto byteOtherThan = [](quint64 avoided, std::mt19937 &random) {
        return avoided ^ (1 + random() % 255);
    };
    const char *necTimings = "header 8960 4480\n one 560 1680\n zero 560 560\n ptrail 560\n gap 40000\n";
    // The generators hold lsbFirst and byteOtherThan by reference, so those have to be declared
    // before this list and live as long as it does.
    const std::vector<Remote> remotes{
        {"RCA", "header 3680 3680\n one 460 1840\n zero 460 920\n ptrail 460\n gap 7360\n frequency 58000\n",
         24,
         [](std::mt19937 &random) {
             const quint64 d = random() % 16, f = random() % 256;
             // This code is most significant bit first already and needs no mirroring. With d 0xA
             // and f 0x5C it is 0xA5C5A3: D, F, ~D and ~F.
             return std::pair{d << 20 | f << 12 | (~d & 0xF) << 8 | (~f & 0xFF), Fields{{"D", d}, {"F", f}}};
         }},
        {"NEC42", necTimings, 42,
         [&](std::mt19937 &random) {
             const quint64 d = random() % 8192, f = random() % 256;
             return std::pair{lsbFirst({{d, 13}, {~d & 0x1FFF, 13}, {f, 8}, {~f & 0xFF, 8}}),
                              Fields{{"D", d}, {"S", ~d & 0x1FFF}, {"F", f}}};
         }},
        {"NEC42ext", necTimings, 42,
         [&](std::mt19937 &random) {
             // It is g that makes the frame extended in each case, as it differs from ~f; s may
             // take any value but d.
             const quint64 d = random() % 8192, s = d ^ (1 + random() % 8191), f = random() % 256;
             const quint64 g = byteOtherThan(~f & 0xFF, random);
             return std::pair{lsbFirst({{d, 13}, {s, 13}, {f, 8}, {g, 8}}),
                              Fields{{"D", d}, {"S", s}, {"F", f}, {"G", g}}};
         }},
        {"NECext", necTimings, 32,
         [&](std::mt19937 &random) {
             const quint64 d = random() % 256, s = random() % 256, f = random() % 256;
             const quint64 g = byteOtherThan(~f & 0xFF, random);
             return std::pair{lsbFirst({{d, 8}, {s, 8}, {f, 8}, {g, 8}}),
                              Fields{{"D", d}, {"S", s}, {"F", f}, {"G", g}}};
         }},
        // Pioneer, at its 40 kHz, reads as NEC.
        {"NEC", "header 8960 4480\n one 560 1680\n zero 560 560\n ptrail 560\n gap 40000\n frequency 40000\n",
         32,
         [&](std::mt19937 &random) {
             const quint64 d = random() % 256, f = random() % 256;
             return std::pair{lsbFirst({{d, 8}, {~d & 0xFF, 8}, {f, 8}, {~f & 0xFF, 8}}),
                              Fields{{"D", d}, {"S", ~d & 0xFF}, {"F", f}}};
         }},
    };
    std::mt19937 random(7);
    for (const Remote &remote : remotes) {
        // Each remote gets a directory of its own, which is removed at the end of the round, so no
        // output of the previous remote can be read by mistake.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::vector<Fields> expected;
        QByteArray conf = QByteArray("begin remote\n name TEST\n bits ") + QByteArray::number(remote.bits)
                          + "\n flags SPACE_ENC\n eps 30\n aeps 100\n " + remote.timings + " begin codes\n";
        for (int i = 0; i < 20; ++i) {
            // The code goes into the file and the fields into expected in the same order, which is
            // how the frames are matched further down.
            const auto [code, fields] = remote.code(random);
            conf += "  KEY_" + QByteArray::number(i) + " 0x" + QByteArray::number(code, 16) + '\n';
            expected.push_back(fields);
        }
        conf += " end codes\nend remote\n";
        const QString confFile = dir.filePath(QStringLiteral("test.conf"));
        QVERIFY(writeFile(confFile, conf));

        QProcess process;
        // The tool leaves simsend.out in its working directory, where it is picked up below.
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the user's cache directory at the temporary one as well, so that the run leaves
        // nothing behind there.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path());
        process.setProcessEnvironment(environment);
        process.start(irsimsend, {confFile});
        QVERIFY(process.waitForFinished(30000) && process.exitCode() == 0);
        QFile sent(dir.filePath(QStringLiteral("simsend.out")));
        QVERIFY(sent.open(QIODevice::ReadOnly));
        std::vector<double> durations;
        for (const QByteArray &line : sent.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            // A useful line has a kind and a length, two words. Others, the empty last one among
            // them, are passed over.
            if (words.size() != 2)
                continue;
            // Pulses and spaces alternate; two of a kind in a row join.
            const bool mark = words[0] == "pulse";
            // The list has to start with a mark, so spaces before the first one are dropped. This
            // also makes sure that back() below has an entry to add to.
            if (durations.empty() && !mark)
                continue;
            // An odd size means the last entry is a mark, an even one a space. A pulse that
            // arrives at an odd size follows another mark and is added to it; the same goes for a
            // space at an even size.
            if (durations.size() % 2 == (mark ? 1u : 0u))
                durations.back() += words[1].toDouble();
            else
                durations.push_back(words[1].toDouble());
        }
        const std::vector<Frame> frames = decodeRecord(recordFromDurations(durations, 23), 23).frames;
        // Each code must give one frame: a code lost, or one read as two, would shift all later
        // comparisons.
        QCOMPARE(frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            QVERIFY2(IrDecode::protocolName(frames[i].protocol) == QLatin1String(remote.protocol)
                         && frames[i].fields == expected[i] && frames[i].valid,
                     qPrintable(describe(frames[i]) + QStringLiteral(" for ") + fieldText(expected[i])));
        }
    }
}

// A Flipper Zero file holds an RC5X command as 0-63; the protocol's name adds the
// seventh bit, which the field F keeps.
void TestDecode::rc5xCommandIsItsLowSixBits()
{
    // 69 is 64 + 5, the first command with 5 in its low bits under the longer name; 64 and 127 are
    // the ends of the range. Two RC5 commands show that those pass unchanged.
    for (const auto &[protocol, f] :
         {std::pair{"RC5X", 69}, {"RC5X", 127}, {"RC5X", 64}, {"RC5", 5}, {"RC5", 63}}) {
        const Fields fields{{"T", 1}, {"D", 7}, {"F", quint64(f)}};
        const std::vector<Frame> frames =
            decodeRecord(recordFromDurations(encode(protocol, fields), 23), 23).frames;
        QCOMPARE(frames.size(), size_t(1));
        QCOMPARE(IrDecode::protocolName(frames[0].protocol), QLatin1String(protocol));
        QCOMPARE(frames[0].fields, fields);
        QCOMPARE(frames[0].address, quint64(7));
        // The field keeps 69 while the command is 69 & 63 = 5.
        QCOMPARE(frames[0].command, quint64(f & 63));
    }
}

void TestDecode::minimumFramesFollowFlipper()
{
    for (const QString &protocol : knownProtocols()) {
        // The prefix takes in SIRC, SIRC15 and SIRC20.
        const int expected = protocol.startsWith(QLatin1String("SIRC")) ? 3
                             : protocol == QLatin1String("Pioneer")     ? 2
                                                                        : 1;
        QVERIFY2(minimumFrames(protocol) == expected, qPrintable(protocol));
    }
    QCOMPARE(minimumFrames("Unknown"), 1);
    // The encoder gives one frame: a SIRC signal of three is three of them in a row.
    const std::vector<double> sirc = encode("SIRC", {{"F", 21}, {"D", 1}});
    // The frame's durations include its closing gap and fill the 45 ms period, so frames can be
    // joined end to end without adding a pause.
    QCOMPARE(std::accumulate(sirc.begin(), sirc.end(), 0.0), framePeriodUs("SIRC"));
    std::vector<double> three;
    for (int i = 0; i < minimumFrames("SIRC"); ++i)
        three.insert(three.end(), sirc.begin(), sirc.end());
    QCOMPARE(describeFrames(decodeRecord(recordFromDurations(three, 23), 23).frames),
             QStringList{"SIRC · address 0x01 · command 0x15 · ×3"});
}

void TestDecode::noiseDecodesAsNoKnownProtocol()
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto between = [&](double low, double high) { return low + (high - low) * unit(random); };
    const QStringList known = knownProtocols();
    QStringList falsePositives;
    std::vector<double> durations;
    for (int r = 0; r < 100000; ++r) {
        durations.clear();
        // 6 to 125 durations. Marks stand at the even positions, so the shortest list has them at
        // 0, 2 and 4.
        const int count = 6 + int(random() % 120);
        for (int i = 0; i < count; ++i) {
            // One draw decides the kind of duration. Of the marks 15 % are long like headers; of
            // the spaces 15 % are long like a header's and 10 % are at least 6 ms, which ends a
            // frame and starts another in the same record.
            const double kind = unit(random);
            if (i % 2 == 0)
                durations.push_back(kind < 0.85 ? between(150, 1800) : between(1800, 10000));
            else
                durations.push_back(kind < 0.75  ? between(150, 2500)
                                    : kind < 0.9 ? between(2500, 6000)
                                                 : between(6000, 50000));
        }
        const QByteArray record = recordFromDurations(durations, 23.2);
        for (const Frame &frame : decodeRecord(record, 23.2).frames) {
            // Protocol::Other is not in the list of known names but counts as a false reading too.
            const bool named =
                known.contains(IrDecode::protocolName(frame.protocol)) || frame.protocol == Protocol::Other;
            // Five examples are enough for the message; the other records are still decoded.
            if (named && falsePositives.size() < 5)
                falsePositives << describe(frame) + QStringLiteral(": ") + QString::fromLatin1(record);
        }
    }
    QVERIFY2(falsePositives.isEmpty(), qPrintable(falsePositives.join(QLatin1Char('\n'))));
}

void TestDecode::genericDecodersReadTheBits_data()
{
    QTest::addColumn<QString>("coding");
    QTest::addColumn<bool>("header");
    QTest::newRow("pulse distance") << "PulseDistance" << false;
    QTest::newRow("pulse distance, header") << "PulseDistance" << true;
    QTest::newRow("pulse width") << "PulseWidth" << false;
    QTest::newRow("pulse width, header") << "PulseWidth" << true;
    QTest::newRow("Manchester") << "Manchester" << false;
}

// Random bits in codes of no known protocol (longer than any), at random timings, read
// back through a receiver, give the same bits.
void TestDecode::genericDecodersReadTheBits()
{
    QFETCH(QString, coding);
    QFETCH(bool, header);
    // Adding header gives the two rows of the same coding different bits and timings.
    std::mt19937 random(uint(qHash(coding)) + header);
    std::uniform_real_distribution<double> unitOf(300, 700);
    for (int i = 0; i < 300; ++i) {
        const double t = unitOf(random);
        // 50 to 149 bits.
        const int count = 50 + int(random() % 100);
        std::vector<bool> bits;
        QString expected;
        for (int k = 0; k < count; ++k) {
            bits.push_back(random() % 2);
            expected += bits.back() ? QLatin1Char('1') : QLatin1Char('0');
        }
        std::vector<double> signal;
        if (header)
            signal = {t * (8 + random() % 8), t * (4 + random() % 4)};
        if (coding == QLatin1String("Manchester")) {
            // A one is space then mark; spaces before the first mark and after the last
            // are not seen.
            std::vector<bool> levels;
            // A one adds space, mark and a zero mark, space, half a bit each.
            for (const bool bit : bits)
                levels.insert(levels.end(), {!bit, bit});
            const double half = t * 1.3;
            // A leading one starts with a space that no receiver could tell from the silence
            // before, so the signal begins at the first mark.
            const auto first = std::find(levels.begin(), levels.end(), true);
            bool level = true;
            // The first run starts at 0 and grows by half a bit for each level. A change of level
            // opens the next run. Bits 1 0 are space, mark, mark, space: a mark of two halves,
            // then a space of one.
            signal.push_back(0);
            for (auto it = first; it != levels.end(); ++it) {
                if (*it != level) {
                    signal.push_back(0);
                    level = *it;
                }
                signal.back() += half;
            }
            // A closing space would merge with the pause in reality. It is taken off so that the
            // 30 ms gap below lands on a space's position.
            if (!level)
                signal.pop_back();
        } else {
            const bool distance = coding == QLatin1String("PulseDistance");
            for (const bool bit : bits) {
                // In pulse distance the mark stays at t and the space is t or 3t; in pulse width
                // the mark is t or 2t and the space stays at t.
                signal.push_back(distance || !bit ? t : 2 * t);
                signal.push_back(distance && bit ? 3 * t : t);
            }
            // Distance coding needs a mark to end its last space. In width coding the last mark
            // holds the whole bit, so its space can give way to the gap.
            if (distance)
                signal.push_back(t);
            else
                signal.pop_back();
        }
        signal.push_back(30000);

        const Disturbed disturbed = disturb(signal, random);
        const std::vector<Frame> frames = decodeRecord(disturbed.record, disturbed.unitUs).frames;
        const QString context = QStringLiteral("%1 µs at %2 µs: ").arg(t).arg(disturbed.unitUs)
                                + QString::fromLatin1(disturbed.record) + QStringLiteral(" -> ")
                                + describeFrames(frames).join(QStringLiteral(" / "));
        // The frame count comes first in the condition, so frames[0] is not touched when there is
        // none.
        QVERIFY2(frames.size() == 1 && IrDecode::protocolName(frames[0].protocol) == coding,
                 qPrintable(context));
        // Each bit span is labelled with its bit, so the labels in a row are the payload.
        QString decoded;
        for (const Span &span : frames[0].bitSpans)
            decoded += span.label;
        QVERIFY2(decoded == expected, qPrintable(context));
        QCOMPARE(frames[0].bits, count);
        QCOMPARE(!frames[0].fieldSpans.empty() && frames[0].fieldSpans[0].label == QLatin1String("header"),
                 header);
    }
}

void TestDecode::genericFrameShowsBitsAndTimings()
{
    // Bits 1000000011 after a header: 0x301 read least significant first, 0x203 most.
    std::vector<double> signal{6000, 3000};
    // At 25 µs a unit all widths here are whole units, so the timings text can show the exact
    // numbers.
    for (const char bit : QByteArray("1000000011"))
        signal.insert(signal.end(), {500, bit == '1' ? 1500.0 : 500.0});
    signal.insert(signal.end(), {500, 30000});
    const std::vector<Frame> frames = decodeRecord(recordFromDurations(signal, 25), 25).frames;
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(IrDecode::protocolName(frames[0].protocol), QStringLiteral("PulseDistance"));
    // The ones are bits 0, 8 and 9: 1 + 256 + 512 is 0x301. Read the other way round, 1000000011
    // is 0x203.
    QCOMPARE(frames[0].hexLsb, QStringLiteral("301"));
    QCOMPARE(frames[0].hexMsb, QStringLiteral("203"));
    QCOMPARE(frames[0].timings,
             QStringLiteral("header 6000/3000 µs, mark 500 µs, space 500/1500 µs, stop mark"));
    QCOMPARE(describe(frames[0]), QStringLiteral("PulseDistance · 10 bits · 203"));
    QCOMPARE(frames[0].valid, true);
    QVERIFY(frames[0].fields.empty());

    // Seven bits are too few to call a code.
    signal.erase(signal.begin() + 2, signal.begin() + 8);
    QCOMPARE(describeFrames(decodeRecord(recordFromDurations(signal, 25), 25).frames),
             QStringList{"Unknown · 18 pulses"});
}

void TestDecode::calibrationFindsTheSamplesUnit()
{
    for (const QByteArray &sample : {PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()}) {
        // The result must not depend on where the search starts: a little below, at the default or
        // above.
        for (const double start : {22.0, DefaultUnitUs, 24.0}) {
            const std::optional<double> unit = calibrateUnit(sample, start);
            QVERIFY(unit);
            QVERIFY2(*unit >= 23.1 && *unit <= 23.4, qPrintable(QString::number(*unit)));
        }
    }
    // Two marks and a space are too little to calibrate on, and a unit of 0 is no place to start;
    // both give an empty optional.
    QVERIFY(!calibrateUnit(" 32800 40 32800 32767 ", DefaultUnitUs));
    QVERIFY(!calibrateUnit(PulseRecord::sampleRecord1(), 0));
}

// A receiver with a unit of 20 to 26 µs and mark excess: calibrating from a unit 4 %
// off finds its unit within 2 %. Edges jitter; the sender's clock keeps its period.
void TestDecode::calibrationFindsTheReceiversUnit()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unitOf(20, 26);
    std::uniform_real_distribution<double> excessOf(0, 100);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    const std::vector<std::pair<QString, Fields>> codes{{"NEC", {{"D", 4}, {"F", 8}}},
                                                        {"SIRC", {{"F", 21}, {"D", 1}}},
                                                        {"RC5", {{"D", 3}, {"F", 12}}},
                                                        {"RC6", {{"D", 3}, {"F", 12}}},
                                                        {"Panasonic", {{"D", 0x80}, {"S", 0}, {"F", 0x3D}}},
                                                        {"Sharp", {{"D", 1}, {"F", 2}}}};
    for (int i = 0; i < 300; ++i) {
        // Goes through the six codes in turn, 50 rounds each.
        const auto &[protocol, fields] = codes[size_t(i) % codes.size()];
        std::vector<double> signal = encode(protocol, fields);
        // A copy is needed: inserting a vector's own range into itself is undefined, as the
        // insertion may move the elements.
        const std::vector<double> again = signal;
        signal.insert(signal.end(), again.begin(), again.end());
        const double unit = unitOf(random);
        const double excess = excessOf(random);
        // Marks grow by the excess and spaces shrink by the same amount, so the sum of a mark and
        // its space is kept. Durations of 6 ms and more are spared the jitter, which leaves the
        // gaps to carry the true period.
        for (size_t k = 0; k < signal.size(); ++k)
            signal[k] =
                signal[k] * (1 + (signal[k] < 6000 ? jitter(random) : 0)) + (k % 2 ? -excess : excess);
        const QByteArray record = recordFromDurations(signal, unit);
        // Odd rounds start 4 % too high and even ones 4 % too low.
        const std::optional<double> found = calibrateUnit(record, unit * (i % 2 ? 1.04 : 0.96));
        QVERIFY2(found && std::abs(*found / unit - 1) < 0.02,
                 qPrintable(protocol + QStringLiteral(": %1 for %2").arg(found.value_or(0)).arg(unit)));
    }
}

// No application object is created and no event loop runs, so the LIRC test waits for its process
// by blocking in waitForFinished.
QTEST_APPLESS_MAIN(TestDecode)
#include "tst_decode.moc"
