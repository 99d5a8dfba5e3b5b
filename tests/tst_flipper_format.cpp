/*
 * Checks how IR signals are written to Flipper Zero files and read back. Most tests build a
 * signal, a pulse train or a file text, send it through exportSignals or convertFiles, and compare
 * what importContent makes of the result, so writer and reader are tested against each other. The
 * helpers at the top build file text, join encoded frames, and turn imported signals into short
 * strings that can be compared. Tests with a table take their rows from the function of the same
 * name ending in _data. The tests share no state beyond constants, so each can run alone.
 */
#include "conversion_request.h"
#include "decode/ir_decode.h"
#include "formats/flipper_codes.h"
#include "formats/ir_formats.h"
#include "formats/record_files.h"
#include "formats/signal_conversion.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace IrFormats;

using Fields = std::vector<std::pair<QString, quint64>>;

namespace {

// Two lines long. The line numbers expected in the tests for skipped signals count from here, so a
// longer header would shift them all.
const QByteArray Header = "Filetype: IR signals file\nVersion: 1\n";

// Makes six lines, the "#" separator included. Data goes in as text rather than numbers so that
// tests can pass malformed values such as "500 x5 500".
QByteArray rawSignal(const QByteArray &name, const QByteArray &data)
{
    return "#\nname: " + name + "\ntype: raw\nfrequency: 38000\nduty_cycle: 0.330000\ndata: " + data + '\n';
}

// Six lines, like rawSignal. Address and command are hex bytes with the lowest first: "15 00 00
// 00" is 0x15. They are not checked here, so a test can pass three bytes or none.
QByteArray parsedSignal(const QByteArray &name, const QByteArray &protocol, const QByteArray &address,
                        const QByteArray &command)
{
    return "#\nname: " + name + "\ntype: parsed\nprotocol: " + protocol + "\naddress: " + address
           + "\ncommand: " + command + '\n';
}

// Joins the frames end to end. Durations alternate between mark and space, so each frame but the
// last needs an even count, ending in its gap; otherwise the next frame's first mark would land in
// a space's place.
std::vector<double> joinedFrames(std::initializer_list<std::vector<double>> frames)
{
    std::vector<double> us;
    for (const std::vector<double> &frame : frames)
        us.insert(us.end(), frame.begin(), frame.end());
    return us;
}

std::vector<double> necFrame(quint64 address, quint64 command)
{
    return IrDecode::encode(QStringLiteral("NEC"),
                            {{QStringLiteral("D"), address}, {QStringLiteral("F"), command}});
}

// The file a Flipper gets for the train, read back.
ImportResult throughFlipper(const std::vector<double> &us, const QString &name = QStringLiteral("Key"),
                            int fileCarrierHz = 0)
{
    // The caller does not choose between a code and raw timings. That decision falls on this path,
    // and the tests read it from whether the result has a parsed value. A fileCarrierHz of 0 is
    // how the tests pass no particular carrier.
    const ExportSignal signal =
        exportSignalFromTrain(IrDecode::trainFromDurations(us), name, ConversionSettings(), fileCarrierHz);
    // importContent is not told the format, so the exported text must also be recognised as a
    // Flipper file.
    return importContent(exportSignals(Format::Flipper, {signal}).text);
}

// Gives one string per frame, with address and command in hex: address 1 and command 0x15 in SIRC
// become "SIRC 1/15". Comparing such lists checks number, order and content of the frames at once,
// and a failure prints readable text.
QStringList protocolsOf(const std::vector<IrDecode::Frame> &frames)
{
    QStringList protocols;
    for (const IrDecode::Frame &frame : frames)
        protocols += QStringLiteral("%1 %2/%3")
                         .arg(IrDecode::protocolName(frame.protocol))
                         .arg(frame.address, 0, 16)
                         .arg(frame.command, 0, 16);
    return protocols;
}

// Works for raw and parsed signals alike, since trainOfImported also makes a train from a code. A
// signal that gives no train yields an empty list, so callers check the size or use at(0) before
// reading a frame.
std::vector<IrDecode::Frame> framesOf(const ImportedSignal &signal)
{
    const auto train = trainOfImported(signal, IrDecode::DefaultUnitUs);
    return train ? IrDecode::decodeTrain(*train) : std::vector<IrDecode::Frame>();
}

} // namespace

// Qt Test runs the private slots as tests, and runs a slot once per row when a slot with the same
// name plus _data exists. A new test has to be declared here to run, and the two names have to
// match.
class TestFlipperFormat : public QObject {
    Q_OBJECT

private slots:
    void namesAreKeptAndKeptApart_data();
    void namesAreKeptAndKeptApart();
    void parsedOnlyForWhatAFlipperSends_data();
    void parsedOnlyForWhatAFlipperSends();
    void rawKeepsGapDutyAndCarrier();
    void badSignalIsSkippedAndNamed_data();
    void badSignalIsSkippedAndNamed();
    void commentsAndByteOrderMarkBeforeTheHeader();
    void tooLongForARecordLineIsNamed();
    void convertNamesSkippedSignals();
    void flipperProtocolConventions();
    void outOfRangeCodesAreWrittenRaw();
    void exportImportKeepsNamesAndTimings();
    // Needs the encoders and decoders for NEC42, NEC42ext, RCA, Pioneer, and RC5X and
    // NECext numbered as a Flipper numbers them.
    void codesOfEveryFlipperProtocolRoundTrip_data();
    void codesOfEveryFlipperProtocolRoundTrip();
};

// The warnings column counts renamed signals, one warning for each. Names that stay as they are
// must give none, even with ": " or " # " inside, which look like file syntax.
void TestFlipperFormat::namesAreKeptAndKeptApart_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("warnings");
    QTest::newRow("signs, digits and UTF-8 stay")
        << QStringList{"Vol+", "Vol-", "1", "Lautstärke ↑", "a: b # c"}
        << QStringList{"Vol+", "Vol-", "1", "Lautstärke ↑", "a: b # c"} << 0;
    QTest::newRow("a line break becomes _")
        << QStringList{"Line\nbreak", "Tab\there"} << QStringList{"Line_break", "Tab_here"} << 2;
    QTest::newRow("empty") << QStringList{"", ""} << QStringList{"Signal", "Signal_2"} << 2;
    // Names are settled in order. The second Power takes Power_2, so the signal really called
    // Power_2 finds its name in use and becomes Power_2_2. The last Power finds both Power and
    // Power_2 taken and gets Power_3. Three of the four change, hence 3 warnings.
    QTest::newRow("duplicates") << QStringList{"Power", "Power", "Power_2", "Power"}
                                << QStringList{"Power", "Power_2", "Power_2_2", "Power_3"} << 3;
}

void TestFlipperFormat::namesAreKeptAndKeptApart()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, written);
    QFETCH(int, warnings);
    std::vector<ExportSignal> signalList;
    for (const QString &name : names) {
        ExportSignal signal;
        signal.name = name;
        // The same timings for every signal, so that names are the one thing that differs and
        // nothing else can cause a warning.
        signal.us = {900, 450, 560, 20000};
        signalList.push_back(signal);
    }
    const ExportResult exported = exportSignals(Format::Flipper, signalList);
    QCOMPARE(exported.warnings.size(), warnings);
    for (const QString &warning : exported.warnings) {
        QVERIFY2(warning.contains(QLatin1String(" is written as \"")), qPrintable(warning));
        // The old name may hold a line break, as in "Line\nbreak". A warning must still be a
        // single line, because convertFiles prints warnings line by line.
        QVERIFY2(!warning.contains(QLatin1Char('\n')), qPrintable(warning));
    }
    const ImportResult read = importContent(exported.text);
    QVERIFY(!read.error);
    QStringList readNames;
    for (const ImportedSignal &signal : read.signalList)
        readNames += signal.name;
    // The lists are compared in order, so this also shows that signals come back in the order they
    // were written.
    QCOMPARE(readNames, written);
}

// The protocol column is read only for rows where parsed is true; in the raw rows it is just a
// filler. A carrier of 0 means that none is given.
void TestFlipperFormat::parsedOnlyForWhatAFlipperSends_data()
{
    QTest::addColumn<std::vector<double>>("us");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("carrierHz");
    QTest::addColumn<QString>("protocol");
    const std::vector<double> a399 = necFrame(0xA3, 0x99);
    const std::vector<double> repeat = IrDecode::encodeRepeat(
        QStringLiteral("NEC"), {{QStringLiteral("D"), 0xA3}, {QStringLiteral("F"), 0x99}});
    const QString nec = QStringLiteral("NEC");
    QTest::newRow("one NEC frame") << a399 << true << 0 << nec;
    // Repeat codes and whole repeated frames add nothing to the code, so the train can still be
    // stored as one protocol, address and command.
    QTest::newRow("NEC frame and repeat codes") << joinedFrames({a399, repeat, repeat}) << true << 0 << nec;
    QTest::newRow("the same frame again") << joinedFrames({a399, a399}) << true << 0 << nec;
    // One record holds one code. Storing this train as a code would lose the second one, so it has
    // to stay raw.
    QTest::newRow("two NEC codes") << joinedFrames({a399, necFrame(0xAF, 0xBC)}) << false << 0 << nec;
    QTest::newRow("a frame and a stray pulse") << joinedFrames({a399, {300, 20000}}) << false << 0 << nec;
    QTest::newRow("NEC at its own carrier") << a399 << true << 38000 << nec;
    // A Flipper would send the code at 38 kHz: the signal keeps its timings and carrier.
    QTest::newRow("NEC frames at 56 kHz") << a399 << false << 56000 << nec;
    QTest::newRow("NEC frames twice at 40 kHz are Pioneer's")
        << joinedFrames({a399, a399}) << true << 40000 << QStringLiteral("Pioneer");
}

void TestFlipperFormat::parsedOnlyForWhatAFlipperSends()
{
    QFETCH(std::vector<double>, us);
    QFETCH(bool, parsed);
    QFETCH(int, carrierHz);
    QFETCH(QString, protocol);
    const ImportResult read = throughFlipper(us, QStringLiteral("Key"), carrierHz);
    // A failed QCOMPARE leaves the function, so this check must stand before the [0] below: an
    // empty list then fails the test instead of being read out of range.
    QCOMPARE(read.signalList.size(), size_t(1));
    QCOMPARE(read.signalList[0].parsed.has_value(), parsed);
    if (parsed) {
        QCOMPARE(read.signalList[0].parsed->protocol, protocol);
        return;
    }
    if (carrierHz > 0)
        QCOMPARE(read.signalList[0].carrierHz, carrierHz);
    // Written raw: every frame the capture held comes back, in order.
    QCOMPARE(protocolsOf(framesOf(read.signalList[0])),
             protocolsOf(IrDecode::decodeTrain(IrDecode::trainFromDurations(us))));
    // Decoding can pass over durations that belong to no frame, such as the stray 300 µs pulse.
    // The count shows that those were written too.
    QCOMPARE(read.signalList[0].us.size(), us.size());
}

// The first part converts a Flipper file to the same format and compares the output byte for byte.
// It covers a duty cycle written as 0.4, a missing one, which is filled in as 0.33, and data that
// ends on a mark, which must not gain a closing gap.
void TestFlipperFormat::rawKeepsGapDutyAndCarrier()
{
    const QByteArray file =
        Header
        + "#\nname: Odd one\ntype: raw\nfrequency: 36700\nduty_cycle: 0.4\n"
          "data: 2400 600 1200 600 600 25800\n"
        + "#\nname: Plain\ntype: raw\nfrequency: 40000\ndata: 2400 600 1200 30000\n"
        + "#\nname: Captured\ntype: raw\nfrequency: 38000\nduty_cycle: 0.33\ndata: 2400 600 1200\n";
    // No paths are given, so the callback supplies the input in place of a file.
    const CommandOutcome outcome = convertFiles(conversionTo(Format::Flipper), [&] { return file; });
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.out, Header
                              + "#\nname: Odd one\ntype: raw\nfrequency: 36700\nduty_cycle: 0.400000\n"
                                "data: 2400 600 1200 600 600 25800\n"
                              + "#\nname: Plain\ntype: raw\nfrequency: 40000\nduty_cycle: 0.330000\n"
                                "data: 2400 600 1200 30000\n"
                              + "#\nname: Captured\ntype: raw\nfrequency: 38000\nduty_cycle: 0.330000\n"
                                "data: 2400 600 1200\n");

    ExportSignal odd;
    odd.us = {500, 500, 500, 40000};
    // Has more digits than the six decimals seen above. Rounded to 0.123457 it would fail the
    // comparison below, as QCOMPARE allows doubles to differ by only about one part in 10^12. The
    // writer therefore has to add digits where six are not enough.
    odd.dutyCycle = 0.123456789;
    const ImportResult read = importContent(exportSignals(Format::Flipper, {odd}).text);
    QCOMPARE(read.signalList.at(0).dutyCycle, 0.123456789);
    QCOMPARE(read.signalList.at(0).us, odd.us);
}

void TestFlipperFormat::badSignalIsSkippedAndNamed_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    // The bad signal's name is on line 10, after the header and a signal of 6 lines; a
    // broken line is named, else the signal's first.
    QTest::newRow("unknown protocol") << parsedSignal("Bad", "Foo", "00 00 00 00", "00 00 00 00") << 12
                                      << "expected a protocol Flipper Zero knows, not Foo";
    // The limit is on digits, not on what an integer holds: 1234567890 would still fit in a signed
    // 32-bit int.
    QTest::newRow("a value of 10 digits") << rawSignal("Bad", "500 1234567890 500") << 14
                                          << "expected durations in µs above 0, not a value of 10 digits";
    QTest::newRow("a zero") << rawSignal("Bad", "500 0 500") << 14
                            << "expected durations in µs above 0, not 0";
    QTest::newRow("a word") << rawSignal("Bad", "500 x5 500") << 14
                            << "expected durations in µs above 0, not 'x5'";
    QTest::newRow("frequency of 10 digits")
        << QByteArray("#\nname: Bad\ntype: raw\nfrequency: 3800000000\ndata: 1 2 3\n") << 12
        << "expected a frequency in Hz, not a value of 10 digits";
    QTest::newRow("no data") << QByteArray("#\nname: Bad\ntype: raw\nfrequency: 38000\n") << 10
                             << "expected a data line";
    QTest::newRow("no type") << QByteArray("#\nname: Bad\nfrequency: 38000\n") << 10
                             << "expected type: raw or type: parsed";
    QTest::newRow("a line without a key") << QByteArray("#\nname: Bad\ntype: raw\n500 500 500\ndata: 1\n")
                                          << 12 << "expected a 'key: value' line";
    QTest::newRow("three address bytes") << parsedSignal("Bad", "NEC", "01 02 03", "00 00 00 00") << 13
                                         << "expected 4 hex bytes after address:";
    // The key is there but its value is empty, so the fault is on that line, 14. When the whole
    // command line is missing, as in the "no command" row, there is no line to point at and the
    // signal's name line, 10, is given.
    QTest::newRow("empty command") << parsedSignal("Bad", "NEC", "01 00 00 00", "") << 14
                                   << "expected 4 hex bytes after command:";
    QTest::newRow("empty address") << parsedSignal("Bad", "NEC", "", "01 00 00 00") << 13
                                   << "expected 4 hex bytes after address:";
    QTest::newRow("no command") << QByteArray(
        "#\nname: Bad\ntype: parsed\nprotocol: NEC\naddress: 01 00 00 00\n")
                                << 10 << "expected protocol, address and command";
    // 0x4C is 76, which needs seven bits. The bytes themselves are well formed, so the report
    // gives the signal's name line and not the command line.
    QTest::newRow("RC5X command above 63") << parsedSignal("Bad", "RC5X", "05 00 00 00", "4C 00 00 00") << 10
                                           << "command 0x4c is wider than the 6 bits Flipper's RC5X holds";
}

void TestFlipperFormat::badSignalIsSkippedAndNamed()
{
    QFETCH(QByteArray, bad);
    QFETCH(int, line);
    QFETCH(QString, reason);
    // The bad signal stands between two good ones. Reading must pick up again at the next signal,
    // so a fault that swallowed the following record would show as a missing Last.
    const QByteArray file = Header + rawSignal("First", "100 200 300") + bad
                            + parsedSignal("Last", "NEC", "04 00 00 00", "08 00 00 00");
    const ImportResult read = importContent(file);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    QCOMPARE(read.signalList.size(), size_t(2));
    QCOMPARE(read.signalList[0].name, QStringLiteral("First"));
    QCOMPARE(read.signalList[1].name, QStringLiteral("Last"));
    // Confirms the byte order on reading: "08 00 00 00" is 8, not 0x08000000.
    QCOMPARE(read.signalList[1].parsed->command, quint64(8));
    QCOMPARE(read.skipped.size(), size_t(1));
    QCOMPARE(read.skipped[0].name, QStringLiteral("Bad"));
    QCOMPARE(read.skipped[0].line, line);
    QCOMPARE(read.skipped[0].reason, reason);
}

void TestFlipperFormat::commentsAndByteOrderMarkBeforeTheHeader()
{
    const QByteArray body = rawSignal("A", "100 200 300");
    // The third start combines the two others: the byte order mark has to be dropped before the
    // "#" can be seen as a comment.
    for (const QByteArray &start : {QByteArray("# Saved by a phone app\n#\n"), QByteArray("\xEF\xBB\xBF"),
                                    QByteArray("\xEF\xBB\xBF# remote\n")}) {
        const QByteArray file = start + Header + body;
        QCOMPARE(detectFormat(file), std::optional<Format>(Format::Flipper));
        const ImportResult read = importContent(file);
        QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
        QCOMPARE(read.signalList.size(), size_t(1));
        QCOMPARE(read.signalList[0].us, (std::vector<double>{100, 200, 300}));
    }
    // A file without its header is no Flipper file, and one with no signal is refused.
    QVERIFY(importAs(Format::Flipper, rawSignal("A", "100")).error);
    QVERIFY(importAs(Format::Flipper, Header + "# nothing\n").error);
}

// A record line can hold durations only up to a limit that depends on its time unit. Signals
// beyond it are left out and named with file and line when records are opened or converted to Raw,
// while the rest of the file is still used.
void TestFlipperFormat::tooLongForARecordLineIsNamed()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.ir"));
    const QByteArray file = Header + rawSignal("Good", "9000 4500 560")
                            + rawSignal("Slow", "9000 10000000 560")
                            + rawSignal("Long mark", "800000 4500 560");
    QVERIFY2(writeFile(path, file), qPrintable(path));

    const OpenedRecords opened = openRecordFiles({path}, IrDecode::DefaultUnitUs);
    QVERIFY(!opened.failure);
    QCOMPARE(opened.records.size(), 1);
    QCOMPARE(opened.skipped.size(), 2);
    QCOMPARE(opened.skipped[0].text(),
             path + QStringLiteral(":10: Slow: 10.0 s is longer than the 760 ms a record line can hold"));
    QCOMPARE(opened.skipped[1].text(),
             path
                 + QStringLiteral(":16: Long mark: 800 ms is longer than the 760 ms a record line can hold"));

    // Another unit holds more; other formats keep the signal whole.
    QCOMPARE(recordLineProblem(importContent(file).signalList[1], 400), QString());
    // The input comes from the path this time, so the callback has nothing to give.
    const CommandOutcome toMode2 =
        convertFiles(conversionTo(Format::Mode2, {path}), [] { return QByteArray(); });
    QCOMPARE(toMode2.status, 0);
    QVERIFY2(toMode2.out.contains("space 10000000\n"), toMode2.out.constData());
    QVERIFY2(!toMode2.err.contains("record line"), toMode2.err.constData());

    const CommandOutcome toRaw = convertFiles(conversionTo(Format::Raw, {path}), [] { return QByteArray(); });
    QCOMPARE(toRaw.status, 0);
    // One line for Good; the two others appear as warnings only, and the status is still 0.
    QCOMPARE(toRaw.out.count('\n'), 1);
    // The warnings are bytes, so the expected path has to be encoded the way Qt encodes file names
    // for the system.
    const QByteArray shown = QFile::encodeName(path);
    QCOMPARE(toRaw.err, "warning: " + shown
                            + ":10: Slow: 10.0 s is longer than the 760 ms a record line can hold\n"
                            + "warning: " + shown
                            + ":16: Long mark: 800 ms is longer than the 760 ms a record line can hold\n");
}

void TestFlipperFormat::convertNamesSkippedSignals()
{
    const QByteArray file = Header + rawSignal("Good", "9000 4500 560")
                            + parsedSignal("Vol+", "Bogus", "00 00 00 00", "00 00 00 00");
    const QByteArray warning = "warning: -:12: Vol+: expected a protocol Flipper Zero knows, not Bogus\n";
    CommandOutcome outcome = convertFiles(conversionTo(Format::IrCtl), [&] { return file; });
    QCOMPARE(outcome.status, 0);
    // ir-ctl's own warnings (the duty cycle it cannot hold) follow the skipped signal.
    QVERIFY2(outcome.err.startsWith(warning), outcome.err.constData());
    QVERIFY(outcome.out.contains("pulse 9000\nspace 4500\npulse 560\n"));

    // With the third argument set, one skipped signal fails the whole conversion: status 3 and no
    // output, not even for Good. The warning is still printed, so the user learns which signal was
    // at fault.
    outcome = convertFiles(conversionTo(Format::IrCtl, {}, true), [&] { return file; });
    QCOMPARE(outcome.status, 3);
    QVERIFY2(outcome.err.startsWith(warning), outcome.err.constData());
    QVERIFY(outcome.out.isEmpty());

    // Raw goes to record lines instead of another program's format, and must refuse in the same
    // way.
    outcome = convertFiles(conversionTo(Format::Raw, {}, true), [&] { return file; });
    QCOMPARE(outcome.status, 3);
    QVERIFY(outcome.out.isEmpty());
}

void TestFlipperFormat::flipperProtocolConventions()
{
    // A parsed SIRC code is sent three times.
    ImportResult read = importContent(Header + parsedSignal("Sony", "SIRC", "01 00 00 00", "15 00 00 00"));
    QCOMPARE(protocolsOf(framesOf(read.signalList.at(0))), QStringList(3, QStringLiteral("SIRC 1/15")));

    // And three or more alike are stored as the code; one alone is not what a Flipper sends.
    const std::vector<double> sirc = IrDecode::encode(QStringLiteral("SIRC15"), {{"F", 0x2A}, {"D", 0x97}});
    QVERIFY(!throughFlipper(sirc).signalList.at(0).parsed);
    // Four frames go in, but the record keeps just protocol, address and command. The number of
    // repeats is not stored.
    read = throughFlipper(joinedFrames({sirc, sirc, sirc, sirc}));
    QVERIFY(read.signalList.at(0).parsed);
    QCOMPARE(read.signalList[0].parsed->protocol, QStringLiteral("SIRC15"));
    QCOMPARE(read.signalList[0].parsed->address, quint64(0x97));
    QCOMPARE(read.signalList[0].parsed->command, quint64(0x2A));

    // An RC5X file command is 0 to 63: the seventh bit is what makes the frame RC5X.
    read = importContent(Header + parsedSignal("X", "RC5X", "05 00 00 00", "0C 00 00 00"));
    std::vector<IrDecode::Frame> frames = framesOf(read.signalList.at(0));
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(IrDecode::protocolName(frames[0].protocol), QStringLiteral("RC5X"));
    // The frame's F is 0x4C where the file has 0x0C: the seventh bit, 0x40, is added on the way
    // from file to frame. This is why the file's command must stay below 64.
    QCOMPARE(frames[0].fields, (Fields{{"T", 0}, {"D", 5}, {"F", 0x4C}}));

    // Kaseikyo with Panasonic's vendor is a Panasonic frame, stored as Flipper's Kaseikyo.
    const std::vector<double> panasonic =
        IrDecode::encode(QStringLiteral("Panasonic"), {{"D", 0x80}, {"S", 0x00}, {"F", 0x3D}});
    read = throughFlipper(panasonic);
    QVERIFY(read.signalList.at(0).parsed);
    QCOMPARE(read.signalList[0].parsed->protocol, QStringLiteral("Kaseikyo"));
    frames = framesOf(read.signalList[0]);
    QCOMPARE(IrDecode::protocolName(frames.at(0).protocol), QStringLiteral("Panasonic"));
    // The file's address and command have to carry D, S and F between them. Getting all three back
    // shows that packing and unpacking agree.
    QCOMPARE(frames[0].fields, (Fields{{"D", 0x80}, {"S", 0x00}, {"F", 0x3D}}));
}

// A code too wide for its protocol must not be cut to size, since that would send a different
// code. Here 0x1A05D needs 17 bits where NECext holds 16, and 0x25 needs 6 where RC5 holds 5. Both
// signals carry timings beside the code, and these are written instead.
void TestFlipperFormat::outOfRangeCodesAreWrittenRaw()
{
    ExportSignal wide;
    wide.name = QStringLiteral("Wide");
    wide.us = {9000, 4500, 560, 40000};
    wide.parsed = ParsedCode{QStringLiteral("NECext"), 0x87EE, 0x1A05D};
    ExportSignal rc5 = wide;
    rc5.name = QStringLiteral("Mute");
    rc5.parsed = ParsedCode{QStringLiteral("RC5"), 0x25, 0x0D};
    const ExportResult exported = exportSignals(Format::Flipper, {wide, rc5});
    QCOMPARE(
        exported.warnings,
        (QStringList{
            "Wide: command 0x1a05d is wider than the 16 bits Flipper's NECext holds: written as raw timings",
            "Mute: address 0x25 is wider than the 5 bits Flipper's RC5 holds: written as raw timings"}));
    const ImportResult read = importContent(exported.text);
    QCOMPARE(read.signalList.size(), size_t(2));
    for (const ImportedSignal &signal : read.signalList) {
        QVERIFY(!signal.parsed);
        QCOMPARE(signal.us, wide.us);
    }
}

// Export then import, on random names and trains: every name, duration, carrier and duty
// cycle comes back.
void TestFlipperFormat::exportImportKeepsNamesAndTimings()
{
    // The fixed seed gives the same signals on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    // Includes "#", ":" and a space, which have a meaning in the file, and letters outside ASCII.
    // Each character is a single QChar, so picking by index cannot split one.
    const QString alphabet = QStringLiteral("abcXYZ019 +-_#:./()äöü→€♪");
    for (int round = 0; round < 50; ++round) {
        std::vector<ExportSignal> signalList;
        QStringList names;
        const int count = 1 + random.bounded(5);
        for (int i = 0; i < count; ++i) {
            ExportSignal signal;
            do {
                signal.name.clear();
                const int length = 1 + random.bounded(12);
                for (int c = 0; c < length; ++c)
                    signal.name += alphabet[random.bounded(alphabet.size())];
                // Trimmed before the checks in the loop condition, so a name of nothing but spaces
                // counts as empty, and names that differ only in outer spaces count as equal.
                // Either would be renamed on export and break the test's demand for no warnings.
                signal.name = signal.name.trimmed();
            } while (signal.name.isEmpty() || names.contains(signal.name));
            names += signal.name;
            // An even number from 2 to 80, so that every train ends in a space.
            const int durations = 2 * (1 + random.bounded(40));
            for (int d = 0; d < durations; ++d)
                signal.us.push_back(double(1 + random.bounded(60000)));
            signal.carrierHz = 10000 + random.bounded(46001);
            // About half the signals get 0, meaning no duty cycle is set; these are expected back
            // as 0.33. The others get 0.01 to 1.00 in steps of 0.01.
            signal.dutyCycle = random.bounded(2) ? 0 : (1 + random.bounded(100)) / 100.0;
            signalList.push_back(signal);
        }
        const ExportResult exported = exportSignals(Format::Flipper, signalList);
        QVERIFY2(exported.warnings.isEmpty(), qPrintable(exported.warnings.join(QLatin1String(" | "))));
        const ImportResult read = importContent(exported.text);
        QVERIFY(!read.error);
        QVERIFY(read.skipped.empty());
        QCOMPARE(read.signalList.size(), signalList.size());
        for (size_t i = 0; i < signalList.size(); ++i) {
            QCOMPARE(read.signalList[i].name, signalList[i].name);
            QCOMPARE(read.signalList[i].us, signalList[i].us);
            QCOMPARE(read.signalList[i].carrierHz, signalList[i].carrierHz);
            QCOMPARE(read.signalList[i].dutyCycle,
                     signalList[i].dutyCycle > 0 ? signalList[i].dutyCycle : 0.33);
        }
    }
}

void TestFlipperFormat::codesOfEveryFlipperProtocolRoundTrip_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<quint64>("address");
    QTest::addColumn<quint64>("command");
    // The casts are needed because Qt Test requires a value's type to match its column exactly; a
    // plain int is not accepted for quint64. The low command byte is 0x5D, whose inverse is 0xA2.
    // The high byte here is 0xA0, so it must be kept as data and not taken for a check byte.
    QTest::newRow("NECext, second command byte not inverted")
        << QStringLiteral("NECext") << quint64(0x87EE) << quint64(0xA05D);
    // Here the high byte 0xA2 is the inverse of 0x5D, as in plain NEC. The code must still come
    // back as NECext with the full 16-bit command, not shortened to 0x5D.
    QTest::newRow("NECext, inverted command")
        << QStringLiteral("NECext") << quint64(0x87EE) << quint64(0xA25D);
    QTest::newRow("RC5X") << QStringLiteral("RC5X") << quint64(0x05) << quint64(0x0C);
    QTest::newRow("NEC42") << QStringLiteral("NEC42") << quint64(0x1ABC) << quint64(0x5A);
    // The address needs 26 bits, so a step that kept only 16 of them would show here.
    QTest::newRow("NEC42ext") << QStringLiteral("NEC42ext") << quint64(0x2345678) << quint64(0xA05D);
    QTest::newRow("RCA") << QStringLiteral("RCA") << quint64(0xA) << quint64(0x5C);
    QTest::newRow("Pioneer") << QStringLiteral("Pioneer") << quint64(0xAA) << quint64(0x1C);
}

// A parsed code read from a file becomes the frame a Flipper sends, which decodes as that
// code and is written parsed again.
void TestFlipperFormat::codesOfEveryFlipperProtocolRoundTrip()
{
    QFETCH(QString, protocol);
    QFETCH(quint64, address);
    QFETCH(quint64, command);
    ExportSignal signal;
    signal.name = QStringLiteral("K");
    // No timings are set, so the export has nothing but the code to write from.
    signal.parsed = ParsedCode{protocol, address, command};
    const ImportResult read = importContent(exportSignals(Format::Flipper, {signal}).text);
    QCOMPARE(read.signalList.size(), size_t(1));
    const std::vector<IrDecode::Frame> frames = framesOf(read.signalList[0]);
    QVERIFY2(!frames.empty(), "the encoders make the code");
    // Pioneer's frames are NEC's: only their carrier, 40 kHz, tells them apart.
    QCOMPARE(IrDecode::protocolName(frames[0].protocol),
             protocol == QLatin1String("Pioneer") ? QStringLiteral("NEC") : protocol);
    QCOMPARE(frames[0].address, address);
    QCOMPARE(frames[0].command, command);

    // The second trip starts from timings instead of a code, so the protocol has to be recognised
    // again. The nominal carrier goes with them because Pioneer's frames would otherwise be stored
    // as NEC.
    const ImportResult again = throughFlipper(flipperSignalUs(*read.signalList[0].parsed),
                                              QStringLiteral("Key"), IrDecode::nominalCarrierHz(protocol));
    QVERIFY(again.signalList.at(0).parsed);
    QCOMPARE(again.signalList[0].parsed->protocol, protocol);
    QCOMPARE(again.signalList[0].parsed->address, address);
    QCOMPARE(again.signalList[0].parsed->command, command);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file, and it has to come after the
// class.
QTEST_GUILESS_MAIN(TestFlipperFormat)
#include "tst_flipper_format.moc"
