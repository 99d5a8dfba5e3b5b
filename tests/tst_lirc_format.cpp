// lircd.conf read and written: normal remotes made into the pulses lircd sends, raw
// codes, and the choices the writers make so lircd takes every code.

#include "conversion_request.h"
#include "decode/ir_decode.h"
#include "export_signals.h"
#include "formats/ir_formats.h"

#include <QTest>

#include <cmath>

using namespace IrFormats;

// Checks how lircd.conf text is imported and exported. The import tests feed hand-written configs
// to the importer and compare the durations, kept names, skip reasons or error it returns. The
// export tests build signals with signalOf or IrDecode::encode, pass them to exportSignals, and
// check the text and the warnings; several then import that text again, so reader and writer are
// held to each other. Each table-driven test takes its rows from the slot of the same name ending
// in _data, and the two must agree on column names and types. No state is kept between tests, so
// they can run in any order.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// NEC's bits: a 560 µs pulse, then 1690 µs for a one, 560 µs for a zero.
std::vector<double> necBits(quint64 value, int bits)
{
    // The result alternates pulse and space and has an even count, so whatever is appended next
    // starts with a pulse. The highest of the given bits comes first: necBits(1, 2) gives 560,
    // 560, 560, 1690, a zero and then a one.
    std::vector<double> us;
    for (int i = bits - 1; i >= 0; --i) {
        us.push_back(560);
        // The shift binds tighter than &, and & tighter than ?:, so this tests bit i of value
        // without parentheses.
        us.push_back(value >> i & 1 ? 1690 : 560);
    }
    return us;
}

// Appends the parts as they are and merges nothing where they meet. Pulse and space keep
// alternating only if each part but the last has an even count, as {9000, 4500} and necBits do.
std::vector<double> joinedUs(std::initializer_list<std::vector<double>> parts)
{
    std::vector<double> all;
    for (const std::vector<double> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gives the length of a frame in microseconds, which a constant-length row subtracts from its gap
// to get the closing space.
double sum(const std::vector<double> &us)
{
    double total = 0;
    for (double d : us)
        total += d;
    return total;
}

// The timing lines shared by several configs. It ends in a newline so that more lines can follow
// directly, and it holds neither flags nor a gap, which each config adds itself. It takes up four
// lines, which the expected line numbers further down count on.
const QByteArray NecTimings = "  header 9000 4500\n  one 560 1690\n  zero 560 560\n  ptrail 560\n";

} // namespace

// QTest calls the private slots as tests, and runs a slot ending in _data first to fill the table
// for its partner. A test therefore has to stay under private slots, and a renamed test needs its
// _data slot renamed with it.
class TestLircFormat : public QObject {
    Q_OBJECT

private slots:
    void formatNames();
    void normalRemoteIsSentAsLircdSendsIt_data();
    void normalRemoteIsSentAsLircdSendsIt();
    void badEntriesAreSkippedAndNamed_data();
    void badEntriesAreSkippedAndNamed();
    void keymapWithoutTimingsIsRefused();
    void writerSurvivesEdgeTrains_data();
    void writerSurvivesEdgeTrains();
    void emptyRecordConvertsWithAWarning();
    void gapLetsLircdEndEveryCode();
    void namesKeepWhatLircAccepts_data();
    void namesKeepWhatLircAccepts();
    void carriersGetTheirOwnRemotes();
    void decodedCodesWriteANormalRemote_data();
    void decodedCodesWriteANormalRemote();
    void otherCodesWriteRawCodes();
};

// Pins the command-line style name in both directions, since formatFromName returns an optional
// that is empty for no match. The title has to differ from the plain lirc one so the two can be
// told apart in a list, and the format must also be found in allFormats.
void TestLircFormat::formatNames()
{
    QCOMPARE(formatFromName(QStringLiteral("lirc-raw")), std::optional<Format>(Format::LircRaw));
    QCOMPARE(formatName(Format::LircRaw), QStringLiteral("lirc-raw"));
    QCOMPARE(formatSuffix(Format::LircRaw), QStringLiteral("lircd.conf"));
    QVERIFY(formatTitle(Format::LircRaw) != formatTitle(Format::Lirc));
    const std::vector<Format> all = allFormats();
    QVERIFY(std::find(all.begin(), all.end(), Format::LircRaw) != all.end());
}

// Each row pairs a config with the durations of one press. In the RC5 row, 0x5 is 101: the lead
// pulse of 889, then space and pulse, pulse and space, space and pulse. Equal neighbours join,
// which gives 889, 889, 1778, 1778, 889 and then the gap. In the REVERSE row the four bits of 0x1
// go out as 1000, so the expected bits are those of 0x8.
void TestLircFormat::normalRemoteIsSentAsLircdSendsIt_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<std::vector<double>>("us");

    // CONST_LENGTH: the gap runs from the frame's start.
    const std::vector<double> necFrame = joinedUs({{9000, 4500}, necBits(0x20DF10EF, 32), {560}});
    // The 16 bits of pre_data go before the 16 of the code, making 0x20DF10EF. It has 16 ones of
    // 2250 µs and 16 zeros of 1120 µs, 53920 in all; with the header and trailing pulse the frame
    // lasts 67980 µs. The closing space is thus 108000 - 67980 = 40020 µs. The text after # must
    // not be taken as a further code.
    QTest::newRow("NEC, pre_data, constant length")
        << ("begin remote\n  name TV\n  bits 16\n  flags SPACE_ENC|CONST_LENGTH\n" + NecTimings
            + "  pre_data_bits 16\n  pre_data 0x20DF\n  gap 108000\n  begin codes\n    KEY_POWER 0x10EF # "
              "power\n"
              "  end codes\nend remote\n")
        << joinedUs({necFrame, {108000 - sum(necFrame)}});
    // Keywords in any case; a gap of two values takes the smaller; without CONST_LENGTH
    // the gap follows the frame.
    QTest::newRow("capitals, two gaps")
        << ("BEGIN REMOTE\n  NAME TV\n  BITS 4\n  FLAGS space_enc\n" + NecTimings.toUpper()
            + "  GAP 45000 40000\n  BEGIN CODES\n    KEY_POWER 0xA\n  END CODES\nEND REMOTE\n")
        << joinedUs({{9000, 4500}, necBits(0xA, 4), {560, 40000}});
    // RC5: a one is a space then a pulse, halves of a kind merge, the lead pulse starts it.
    QTest::newRow("RC5") << QByteArray(
        "begin remote\n name R\n bits 3\n flags RC5\n one 889 889\n zero 889 889\n plead 889\n"
        " gap 90000\n begin codes\n  KEY_POWER 0x5\n end codes\nend remote\n")
                         << std::vector<double>{889, 889, 1778, 1778, 889, 90000};
    // The repeat code min_repeat asks for, with REPEAT_HEADER, after the first frame's gap.
    QTest::newRow("min_repeat with a repeat code")
        << ("begin remote\n name R\n bits 2\n flags SPACE_ENC|REPEAT_HEADER\n" + NecTimings
            + " repeat 600 2000\n min_repeat 1\n gap 20000\n repeat_gap 30000\n begin codes\n  KEY_POWER "
              "0x1\n"
              " end codes\nend remote\n")
        << joinedUs({{9000, 4500}, necBits(1, 2), {560, 20000, 9000, 4500, 600, 2000, 560, 30000}});
    // A line of several codes sends them in turn; the later ones as repeats, without the header.
    QTest::newRow("a sequence of codes, NO_HEAD_REP")
        << ("begin remote\n name R\n bits 2\n flags SPACE_ENC|NO_HEAD_REP\n" + NecTimings
            + " gap 20000\n begin codes\n  KEY_POWER 0x1 0x2\n end codes\nend remote\n")
        << joinedUs({{9000, 4500}, necBits(1, 2), {560, 20000}, necBits(2, 2), {560, 20000}});
    // REVERSE sends the code's bits from the least significant one.
    QTest::newRow("REVERSE") << ("begin remote\n name R\n bits 4\n flags SPACE_ENC|REVERSE\n" + NecTimings
                                 + " gap 20000\n begin codes\n  KEY_POWER 0x1\n end codes\nend remote\n")
                             << joinedUs({{9000, 4500}, necBits(0x8, 4), {560, 20000}});
}

void TestLircFormat::normalRemoteIsSentAsLircdSendsIt()
{
    QFETCH(QByteArray, config);
    QFETCH(std::vector<double>, us);
    // Detection has to recognise the text by its content alone, including the row written in
    // capitals, before importContent can choose a reader.
    QCOMPARE(detectFormat(config), std::optional<Format>(Format::Lirc));
    const ImportResult read = importContent(config);
    // The conditional keeps the failure message from reading an error that is not there.
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    // QCOMPARE leaves the test function when it fails, so the element accesses below are reached
    // only with exactly one signal.
    QCOMPARE(read.signalList.size(), size_t(1));
    QCOMPARE(read.signalList[0].name, QStringLiteral("KEY_POWER"));
    // None of the configs gives a frequency, so this checks the default carrier of 38000 Hz.
    QCOMPARE(read.signalList[0].carrierHz, 38000);
    QCOMPARE(read.signalList[0].us, us);
}

// The expected line numbers count from the first line of the whole text, starting at 1. Adding or
// removing a line in a config, or in NecTimings, shifts them.
void TestLircFormat::badEntriesAreSkippedAndNamed_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("skippedLine");
    QTest::addColumn<QString>("skippedName");
    QTest::addColumn<QString>("reason");

    // A is a complete code, B has an even count and so ends in a space, and C holds something that
    // is not a number. The other rows append this remote to show that reading goes on after a
    // faulty one.
    const QByteArray raw = "begin remote\n name R\n flags RAW_CODES\n gap 30000\n begin raw_codes\n"
                           "  name A\n   900 450 900\n  name B\n   900 450\n  name C\n   100 x 100\n"
                           " end raw_codes\nend remote\n";
    QTest::newRow("raw code with an even count")
        << raw << QStringList{"A"} << 8 << "B"
        << "an odd number of durations for B, starting and ending with a pulse";
    const QByteArray normal =
        "begin remote\n name N\n bits 8\n" + NecTimings
        + " gap 30000\n begin codes\n  A 0x1\n  B 0xZZ\n  C 0x3\n end codes\nend remote\n" + raw;
    QTest::newRow("normal code not a number, beside a raw remote")
        << normal << QStringList{"A", "C", "A"} << 11 << "B"
        << "a code as a number (0x1A2B), not 0xZZ";
    QTest::newRow("unknown flag") << QByteArray(
        "begin remote\n name N\n bits 8\n flags SPACE_ENC|FANCY\n one 1 1\n zero 1 1\n gap 1\n"
        " begin codes\n  A 0x1\n end codes\nend remote\n"
        + raw) << QStringList{"A"} << 9
                                  << "A"
                                  << "line 4 of the remote: a flag LIRC knows, not FANCY";
}

// A bad entry must not turn into an error for the whole file: the good codes are returned in file
// order and the bad ones are listed with line, name and reason.
void TestLircFormat::badEntriesAreSkippedAndNamed()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, kept);
    QFETCH(int, skippedLine);
    QFETCH(QString, skippedName);
    QFETCH(QString, reason);
    const ImportResult read = importAs(Format::Lirc, config);
    QVERIFY(!read.error);
    QStringList names;
    for (const ImportedSignal &signal : read.signalList)
        names += signal.name;
    QCOMPARE(names, kept);
    QVERIFY(!read.skipped.empty());
    QCOMPARE(read.skipped.front().line, skippedLine);
    QCOMPARE(read.skipped.front().name, skippedName);
    QCOMPARE(read.skipped.front().reason, reason);
}

// lircd's key map for the kernel's input devices names codes but holds no timings.
void TestLircFormat::keymapWithoutTimingsIsRefused()
{
    const QByteArray devinput =
        "begin remote\n name devinput-64\n bits 16\n eps 30\n aeps 100\n pre_data_bits 16\n"
        " pre_data 0x0001\n post_data_bits 32\n post_data 0x00000001\n gap 132799\n"
        " toggle_bit 0\n driver devinput\n begin codes\n  KEY_1 0x2\n  KEY_2 0x3\n"
        " end codes\nend remote\n";
    const ImportResult read = importContent(devinput);
    QVERIFY(read.error);
    QCOMPARE(read.error->line, 14);
    QVERIFY2(read.error->expected.contains(QLatin1String("no timings for one and zero")),
             qPrintable(read.error->expected));
    QVERIFY(read.signalList.empty());
}

// A row's warning is the full text expected for the signal named E; a null string means that no
// warning may appear.
void TestLircFormat::writerSurvivesEdgeTrains_data()
{
    QTest::addColumn<std::vector<double>>("us");
    QTest::addColumn<QString>("warning");

    // With no durations there is no code to write, so E is dropped and only its companion F
    // reaches the file.
    QTest::newRow("no durations") << std::vector<double>{} << "E: no durations: left out of the file";
    QTest::newRow("one mark") << std::vector<double>{560} << QString();
    QTest::newRow("a mark and its gap") << std::vector<double>{560, 20000} << QString();
    // The first pulse and the first space are both over the limit and the final 560 is not, hence
    // the count of 2 in the warning. The values are cut to the limit rather than dropped, so the
    // code keeps its shape.
    QTest::newRow("huge durations") << std::vector<double>{
        1e12, 5e9,
        560} << "E: 2 durations over 16777215 µs: lircd holds at most 16777215 (written as 16777215)";
    // An odd count, so the train starts and ends with a pulse. Its length brings a warning but
    // nothing is cut off, and the test expects it back whole.
    std::vector<double> many(100001, 500);
    QTest::newRow("100001 durations")
        << many << "E: 100001 durations: lircd can send it but receives at most 512";
}

// Each train gives a file lircd reads, or the warning says what was left out.
void TestLircFormat::writerSurvivesEdgeTrains()
{
    QFETCH(std::vector<double>, us);
    QFETCH(QString, warning);
    for (Format format : {Format::Lirc, Format::LircRaw}) {
        // F is a plain code beside the edge case. It shows that an odd neighbour does not spoil
        // the rest, and it keeps the file from being empty when E is left out.
        const ExportResult exported = exportSignals(
            format, {signalOf(QStringLiteral("E"), us), signalOf(QStringLiteral("F"), {900, 450, 900})});
        const bool warned = !warning.isEmpty();
        QCOMPARE(exported.warnings.size(), warned ? 1 : 0);
        if (warned)
            QCOMPARE(exported.warnings.front(), warning);
        // Text from either format is read as Format::Lirc, because both write lircd.conf and
        // differ in how the codes are laid down.
        const ImportResult read = importAs(Format::Lirc, exported.text);
        QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
        QVERIFY(read.skipped.empty());
        // Two signals come back, or F alone when E had no durations.
        QCOMPARE(read.signalList.size(), us.empty() ? size_t(1) : size_t(2));
        // A train ending in a pulse comes back with the remote's gap as one more duration: 1
        // becomes 2 and 100001 becomes 100002. A train that already ends in a space, such as {560,
        // 20000}, keeps its count.
        if (!us.empty())
            QCOMPARE(read.signalList[0].us.size(), us.size() % 2 ? us.size() + 1 : us.size());
    }
    // Nothing to write is said, not written as a remote lircd refuses.
    const ExportResult none = exportSignals(Format::Lirc, {signalOf(QStringLiteral("E"), {})});
    QVERIFY(none.text.isEmpty());
    // One more warning than the single one E gets when F stands beside it.
    QCOMPARE(none.warnings.size(), 2);
}

// Goes through convertFiles as a command would, with the function passed in supplying the bytes
// for the input "-". The record yields a signal without durations, which is a warning on the error
// output and not a failure: the status stays 0 and the output is empty.
void TestLircFormat::emptyRecordConvertsWithAWarning()
{
    const CommandOutcome outcome = convertFiles(conversionTo(Format::Lirc, {QStringLiteral("-")}),
                                                [] { return QByteArray(" 32767 \n"); });
    QCOMPARE(outcome.status, 0);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY2(outcome.err.contains("Signal_1: no durations: left out of the file"), outcome.err.constData());
}

// lircd ends a raw code at a space of about 70 % of the gap: the gap is the shortest
// trailing gap, so every code ends.
void TestLircFormat::gapLetsLircdEndEveryCode()
{
    // The trailing spaces are 108000, 23000, none and 45000. C has none and so must not pull the
    // minimum down to zero. With 108000 as the gap, lircd would wait for about 75600 µs and miss
    // the end of B and D; with 23000 it needs about 16100, which all three exceed.
    const std::vector<ExportSignal> signalList = {signalOf(QStringLiteral("A"), {900, 450, 900, 108000}),
                                                  signalOf(QStringLiteral("B"), {900, 450, 900, 23000}),
                                                  signalOf(QStringLiteral("C"), {900, 450, 900}),
                                                  signalOf(QStringLiteral("D"), {900, 450, 900, 45000})};
    const QByteArray text = exportSignals(Format::Lirc, signalList).text;
    // The spaces are part of the check, so a change to the writer's column widths fails here too.
    QVERIFY2(text.contains("\n  gap          23000\n"), text.constData());
}

// The written names are listed in the order of the input. A warning is expected for a name that
// was changed, except for the empty one, which is filled in silently.
void TestLircFormat::namesKeepWhatLircAccepts_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("warnings");

    // A # is kept inside a name, since only a leading one would start a comment. Letters outside
    // ASCII stay as they are.
    QTest::newRow("accepted as they are")
        << QStringList{"VOL+", "VOL-", "1st", "Lautstärke", "KEY#1"}
        << QStringList{"VOL+", "VOL-", "1st", "Lautstärke", "KEY#1"} << QStringList();
    QTest::newRow("whitespace, control characters, a leading #")
        << QStringList{"Power on", "a\tb", "x\x01y", "#3"} << QStringList{"Power_on", "a_b", "x_y", "_3"}
        << QStringList{
               "Power on: written as Power_on: LIRC names hold no spaces, control characters or leading '#'",
               "a\tb: written as a_b: LIRC names hold no spaces, control characters or leading '#'",
               "x\x01y: written as x_y: LIRC names hold no spaces, control characters or leading '#'",
               "#3: written as _3: LIRC names hold no spaces, control characters or leading '#'"};
    // Names are compared with those already written, not just with the input. The second A takes
    // A_2, so the real A_2 that follows has to become A_2_2. The empty name is given its position
    // in the list, here the fourth.
    QTest::newRow("unique, and none empty")
        << QStringList{"A", "A", "A_2", QString()} << QStringList{"A", "A_2", "A_2_2", "KEY_4"}
        << QStringList{"A: written as A_2: another code has the same name",
                       "A_2: written as A_2_2: another code has the same name"};
}

void TestLircFormat::namesKeepWhatLircAccepts()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, written);
    QFETCH(QStringList, warnings);
    for (Format format : {Format::Lirc, Format::LircRaw}) {
        std::vector<ExportSignal> signalList;
        for (const QString &name : names)
            signalList.push_back(signalOf(name, {900, 450, 900}));
        // The remote's name also holds a space and is cleaned to living_room, but without a
        // warning: the comparison of the whole warning list below would catch one.
        const ExportResult exported = exportSignals(format, signalList, QStringLiteral("living room"));
        QCOMPARE(exported.warnings, warnings);
        QVERIFY(exported.text.contains("\n  name  living_room\n"));
        const ImportResult read = importAs(Format::Lirc, exported.text);
        QVERIFY(!read.error);
        QStringList got;
        for (const ImportedSignal &signal : read.signalList)
            got += signal.name;
        // Reading the file back shows that the cleaned names survive as single words, which the
        // warnings alone would not prove.
        QCOMPARE(got, written);
    }
}

// A remote has one frequency and one duty cycle, so signals that differ in either are split over
// several remotes. C and D share A's carrier and are set apart by their duty cycle alone.
void TestLircFormat::carriersGetTheirOwnRemotes()
{
    ExportSignal flipper = signalOf(QStringLiteral("C"), {900, 450, 900}, 38000);
    flipper.dutyCycle = 0.33;
    ExportSignal odd = signalOf(QStringLiteral("D"), {900, 450, 900}, 38000);
    // Half a percent is lost here: 25.5 % is rounded to 26, and that whole number also goes into
    // the remote's name.
    odd.dutyCycle = 0.255;
    const std::vector<ExportSignal> signalList = {signalOf(QStringLiteral("A"), {900, 450, 900}, 38000),
                                                  signalOf(QStringLiteral("B"), {900, 450, 900}, 36000),
                                                  flipper, odd};
    const ExportResult exported = exportSignals(Format::Lirc, signalList, QStringLiteral("tv"));
    QCOMPARE(exported.warnings,
             QStringList{"D: duty cycle 25.5 %: LIRC holds whole percent (written as 26 %)"});
    // The first group keeps the plain name. Later ones get the carrier appended, and the duty
    // cycle as well when they have one, so that no two remotes share a name.
    for (const char *remote :
         {"name  tv\n", "name  tv_36000Hz\n", "name  tv_38000Hz_33pct\n", "name  tv_38000Hz_26pct\n"})
        QVERIFY2(exported.text.contains(remote), exported.text.constData());
    const ImportResult read = importAs(Format::Lirc, exported.text);
    QVERIFY(!read.error);
    // Here each signal has a remote of its own, so the order read back follows the order of the
    // remotes, which is that of the input.
    QCOMPARE(read.signalList.size(), size_t(4));
    QCOMPARE(read.signalList[1].name, QStringLiteral("B"));
    QCOMPARE(read.signalList[1].carrierHz, 36000);
    QCOMPARE(read.signalList[2].dutyCycle, 0.33);
    // A was given no duty cycle and must come back with 0.0, not with the value of a neighbouring
    // remote.
    QCOMPARE(read.signalList[0].dutyCycle, 0.0);
}

// The expected text is a fragment that only the intended layout produces, so its spacing has to
// match the writer's columns exactly.
void TestLircFormat::decodedCodesWriteANormalRemote_data()
{
    using Fields = std::vector<std::pair<QString, quint64>>;
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QList<Fields>>("codes");
    QTest::addColumn<QByteArray>("expected");

    // Both codes share the address 4. NEC sends the lowest bit first, so 4 becomes 0x20, followed
    // by its inverse 0xDF. These 16 bits are common to both and move to pre_data.
    QTest::newRow("NEC, one address")
        << QStringLiteral("NEC") << QList<Fields>{{{"D", 4}, {"F", 8}}, {{"D", 4}, {"F", 9}}}
        << QByteArray("pre_data_bits   16\n  pre_data        0x20DF\n");
    // Sent lowest bit first, the addresses 4 and 5 differ in their very first bit. Nothing can be
    // shared in front, and each code keeps all 32 bits.
    QTest::newRow("NECext, two addresses")
        << QStringLiteral("NECext")
        << QList<Fields>{{{"D", 4}, {"S", 1}, {"F", 0x34}, {"G", 0x12}}, {{"D", 5}, {"S", 1}, {"F", 8}}}
        << QByteArray("bits            32\n");
    QTest::newRow("Samsung32") << QStringLiteral("Samsung32") << QList<Fields>{{{"D", 7}, {"S", 7}, {"F", 2}}}
                               << QByteArray("header         4480   4480\n");
    // SIRC tells a one from a zero by the length of the pulse, so the last bit ends the frame and
    // no trailing pulse is needed. Seven command bits and five address bits make 12.
    QTest::newRow("SIRC, no trail") << QStringLiteral("SIRC")
                                    << QList<Fields>{{{"F", 21}, {"D", 1}}, {{"F", 0}, {"D", 1}}}
                                    << QByteArray("bits            12\n");
    QTest::newRow("SIRC20") << QStringLiteral("SIRC20") << QList<Fields>{{{"F", 1}, {"D", 2}, {"S", 3}}}
                            << QByteArray("bits            20\n");
    QTest::newRow("JVC") << QStringLiteral("JVC") << QList<Fields>{{{"D", 3}, {"F", 0x40}}}
                         << QByteArray("pre_data_bits   8\n");
    // The two codes have different toggle bits and still fit one remote, because the toggle is
    // written as part of each code.
    QTest::newRow("RC5, toggle bit in the code")
        << QStringLiteral("RC5")
        << QList<Fields>{{{"T", 1}, {"D", 5}, {"F", 0}}, {{"T", 0}, {"D", 5}, {"F", 63}}}
        << QByteArray("flags           RC5|CONST_LENGTH\n");
    QTest::newRow("RC5X") << QStringLiteral("RC5X") << QList<Fields>{{{"T", 0}, {"D", 2}, {"F", 70}}}
                          << QByteArray("plead           889\n");
    // The mask marks the bit that is sent at double length. Address and command fill bits 0 to 15,
    // so the toggle is bit 16, which is 0x010000.
    QTest::newRow("RC6, trailer twice as long")
        << QStringLiteral("RC6")
        << QList<Fields>{{{"T", 0}, {"D", 4}, {"F", 12}}, {{"T", 1}, {"D", 4}, {"F", 0}}}
        << QByteArray("rc6_mask        0x010000\n");
    QTest::newRow("Panasonic") << QStringLiteral("Panasonic") << QList<Fields>{{{"D", 1}, {"S", 2}, {"F", 3}}}
                               << QByteArray("bits            24\n");
}

// Codes of one layout read back as the protocol's own frames, and decode to their fields.
void TestLircFormat::decodedCodesWriteANormalRemote()
{
    using Fields = std::vector<std::pair<QString, quint64>>;
    QFETCH(QString, protocol);
    QFETCH(QList<Fields>, codes);
    QFETCH(QByteArray, expected);
    std::vector<ExportSignal> signalList;
    // The names K0, K1 and so on come from the list's size before the push, so they are unique and
    // cause no renaming warning.
    for (const Fields &fields : codes)
        signalList.push_back(signalOf(QStringLiteral("K%1").arg(signalList.size()),
                                      IrDecode::encode(protocol, fields),
                                      IrDecode::nominalCarrierHz(protocol)));
    const ExportResult exported = exportSignals(Format::Lirc, signalList);
    QVERIFY(exported.warnings.isEmpty());
    // This must be "begin codes": a fallback to raw codes would also pass the comparison of
    // durations below, without showing anything about the normal layout.
    QVERIFY2(exported.text.contains("  begin codes\n"), exported.text.constData());
    QVERIFY2(exported.text.contains(expected), exported.text.constData());
    const ImportResult read = importAs(Format::Lirc, exported.text);
    QVERIFY(!read.error);
    QCOMPARE(read.signalList.size(), signalList.size());
    for (size_t i = 0; i < signalList.size(); ++i) {
        // The durations have to match exactly, trailing gap included, which means the written
        // timings are the protocol's nominal ones.
        QCOMPARE(read.signalList[i].us, signalList[i].us);
        QCOMPARE(read.signalList[i].carrierHz, signalList[i].carrierHz);
        const std::vector<IrDecode::Frame> frames =
            IrDecode::decodeTrain(IrDecode::trainFromDurations(read.signalList[i].us));
        // The whole train must be taken as one frame; a second one would mean that something was
        // split or left over.
        QCOMPARE(frames.size(), size_t(1));
        // Encoding the decoded frame again compares what would be sent, so the decoder may name
        // the protocol or its fields differently from the row.
        QCOMPARE(IrDecode::encode(frames[0].protocol, frames[0].fields), signalList[i].us);
    }
    // lirc-raw writes the same codes as raw codes.
    const QByteArray raw = exportSignals(Format::LircRaw, signalList).text;
    // "begin codes" is not contained in "begin raw_codes", so the two checks are independent.
    QVERIFY(raw.contains("begin raw_codes") && !raw.contains("begin codes"));
}

// Covers three lists that no single normal layout fits: codes of two protocols, a code with two
// frames in one train, and a NEC code beside one that is too short for a frame. One misfit is
// enough to make the writer use raw codes for the list, including the NEC code that would fit on
// its own.
void TestLircFormat::otherCodesWriteRawCodes()
{
    const std::vector<double> nec = IrDecode::encode(QStringLiteral("NEC"), {{"D", 1}, {"F", 2}});
    const std::vector<double> rc5 = IrDecode::encode(QStringLiteral("RC5"), {{"T", 0}, {"D", 1}, {"F", 2}});
    const std::vector<double> twice = joinedUs({nec, nec});
    for (const auto &set :
         {std::vector<ExportSignal>{signalOf(QStringLiteral("A"), nec), signalOf(QStringLiteral("B"), rc5)},
          std::vector<ExportSignal>{signalOf(QStringLiteral("A"), twice)},
          std::vector<ExportSignal>{signalOf(QStringLiteral("A"), nec),
                                    signalOf(QStringLiteral("B"), {900, 450, 900})}}) {
        const QByteArray text = exportSignals(Format::Lirc, set).text;
        QVERIFY2(text.contains("begin raw_codes") && !text.contains("begin codes"), text.constData());
    }
}

// Supplies a main with a core application only, so the tests run without a display. The moc file
// is included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestLircFormat)
#include "tst_lirc_format.moc"
