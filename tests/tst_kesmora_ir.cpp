/*
 * Runs the kesmora-ir program as a separate process and checks its exit status, standard output
 * and standard error. Most tests hand it text through files made by write or through standard
 * input, get a Run back from kesmoraIr, and take JSON output apart with jsonLine. Where the
 * expected values are not written out, they come from calling the decoding and format functions
 * directly, so the program is held to the same results. The two sending tests drive a QProcess of
 * their own, against a faked kernel device and a pseudo terminal. Throughout, status 2 means a
 * usage error or a diff that could not be made, and 3 a conversion refused by --strict.
 */
#include "ac_frames.h"
#include "decode/ir_decode.h"
#include "formats/record_files.h"
#include "pseudo_terminal.h"
#include "signal/pulse_record.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The default status of -1 marks a run that did not finish or crashed. A program's own status is
// not negative, so such a run fails any comparison with an expected one.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program once to its end and collects everything it wrote. An empty folder leaves it in
// the test's own working directory; a given one makes relative file names resolve there.
Run kesmoraIr(const QStringList &arguments, const QByteArray &input = {}, const QString &folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(KESMORA_IR), arguments);
    process.write(input);
    // Closing the channel gives the program the end of its standard input. Without it, a command
    // that reads until the end would wait for the whole timeout.
    process.closeWriteChannel();
    // Both a run longer than 30 seconds and a crash give the default Run, whose output is empty as
    // well.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Text that is not JSON, or is JSON but no object, gives an empty object. Its values then read as
// undefined, so a test fails at a comparison and needs no error handling of its own.
QJsonObject jsonLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row.
class TestKesmoraIr : public QObject {
    Q_OBJECT

private slots:
    void init();
    void decodesSamplesAsJson();
    void decodesAirConditionersAsJson();
    void decodesAsText();
    void badLinesAreReportedAndTheRestDecoded();
    void usageErrors_data();
    void usageErrors();
    void optionsMeanTheSameInEveryCommand_data();
    void optionsMeanTheSameInEveryCommand();
    void calibrates();
    void diffs();
    void converts();
    void everyCommandReadsEveryFormat_data();
    void everyCommandReadsEveryFormat();
    void aSkippedSignalIsNamedAndTheOthersRead();
    void versionAndCommandHelp();
    void listsTheProtocolsWithTheirChecks();
    void encodesAKeyPressFromFields_data();
    void encodesAKeyPressFromFields();
    void sendsThroughAKernelTransmitter();
    void sendsThroughTheReceiversLed();

private:
    QTemporaryDir m_dir;
    QString write(const char *name, const QByteArray &content);
};

// Qt Test calls init before every test function and every data row, so nothing runs without a
// usable folder.
void TestKesmoraIr::init()
{
    QVERIFY(m_dir.isValid());
}

// Returns the full path, or an empty string if writing failed. A name used twice means the same
// file in the shared folder.
QString TestKesmoraIr::write(const char *name, const QByteArray &content)
{
    const QString path = m_dir.filePath(QLatin1String(name));
    return writeFile(path, content) ? path : QString();
}

void TestKesmoraIr::decodesSamplesAsJson()
{
    // A saved record has no line end; the second sample here lacks its trailing space.
    const QString first = write("first.txt", PulseRecord::sampleRecord1());
    // One record comes from a file and one from standard input, named by "-", so the numbering has
    // to run on across the inputs: the second is record 2.
    const Run run =
        kesmoraIr({"decode", "--json", first, "-"}, PulseRecord::sampleRecord2().trimmed() + "\r\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    // Fields keep the protocol's order.
    QVERIFY(lines[0].contains(R"("fields": {"D": 5, "S": 5, "F": 4})"));

    // From here on the line is read through QJsonObject, which keeps its keys sorted. The order D,
    // S, F could therefore only be checked in the raw text.
    const QJsonObject samsung = jsonLine(lines[0]);
    QCOMPARE(samsung.value("record").toInt(), 1);
    QCOMPARE(samsung.value("unit_us").toDouble(), 23.2);
    const QJsonArray samsungFrames = samsung.value("frames").toArray();
    QCOMPARE(samsungFrames.size(), 1);
    const QJsonObject frame = samsungFrames[0].toObject();
    QCOMPARE(frame.value("protocol").toString(), QStringLiteral("Samsung32"));
    QCOMPARE(frame.value("address").toInt(), 5);
    QCOMPARE(frame.value("command").toInt(), 4);
    QCOMPARE(frame.value("bits").toInt(), 32);
    // The default of true makes a missing key fail, where a plain toBool would read it as the
    // expected false.
    QCOMPARE(frame.value("repeat").toBool(true), false);
    QCOMPARE(frame.value("valid").toBool(), true);
    QCOMPARE(frame.value("start_us").toDouble(), 0.0);
    QCOMPARE(frame.value("end_us").toDouble(), 58812.0);
    // Both strings hold the same 32 bits, one in the reverse order of the other. The bytes sent
    // are 05 05 04 FB: read with the first bit lowest they give FB040505, and with each byte's
    // bits turned round, 05 becomes A0, 04 becomes 20 and FB becomes DF.
    QCOMPARE(frame.value("hex_lsb").toString(), QStringLiteral("FB040505"));
    QCOMPARE(frame.value("hex_msb").toString(), QStringLiteral("A0A020DF"));

    const QJsonObject sirc = jsonLine(lines[1]);
    QCOMPARE(sirc.value("record").toInt(), 2);
    const QJsonArray sircFrames = sirc.value("frames").toArray();
    // Frames sent again are listed one by one here, while the text output folds them into a single
    // line with ×3.
    QCOMPARE(sircFrames.size(), 3);
    for (const QJsonValue &value : sircFrames) {
        QCOMPARE(value.toObject().value("protocol").toString(), QStringLiteral("SIRC"));
        QCOMPARE(value.toObject().value("fields").toObject(), QJsonObject({{"F", 0}, {"D", 1}}));
    }
    // Start times count from the beginning of the record, so the second frame begins more than 40
    // ms in and not at 0.
    QVERIFY(sircFrames[1].toObject().value("start_us").toDouble() > 40000);

    // At another unit the times scale.
    const Run scaled = kesmoraIr({"decode", "--json", "--unit", "23.3", first});
    QCOMPARE(jsonLine(scaled.out).value("unit_us").toDouble(), 23.3);
}

// An air conditioner's frame keeps every key a frame has and adds its family, bytes and
// check; a failed check says so in both places.
void TestKesmoraIr::decodesAirConditionersAsJson()
{
    // Each second byte is the complement of the one before it: B2 and 4D, 1F and E0, D8 and 27
    // each add up to FF. This is what the "inverted pairs" rule checks.
    const std::vector<quint8> state{0xB2, 0x4D, 0x1F, 0xE0, 0xD8, 0x27};
    std::vector<quint8> damaged = state;
    // 0x37 differs from 0x27 in one bit, which breaks the last pair alone. The failure must
    // therefore name byte 5, counted from 0.
    damaged[5] = 0x37;
    const QByteArray good =
        PulseRecord::recordFromDurations(IrDecode::encodeAcFrame(QStringLiteral("Coolix"), state), 23.2);
    const QByteArray bad =
        PulseRecord::recordFromDurations(IrDecode::encodeAcFrame(QStringLiteral("Coolix"), damaged), 23.2);
    const Run run = kesmoraIr({"decode", "--json", "-"}, good + '\n' + bad + '\n');
    // A frame whose check fails is still a decoded record, so the status stays 0 and the failure
    // shows only in the JSON.
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);

    const QJsonObject frame = jsonLine(lines[0]).value("frames").toArray().at(0).toObject();
    QCOMPARE(frame.value("protocol").toString(), QStringLiteral("Coolix"));
    QCOMPARE(frame.value("family").toString(), QStringLiteral("Coolix"));
    QCOMPARE(frame.value("bytes").toString(), QStringLiteral("B24D1FE0D827"));
    QCOMPARE(frame.value("check").toObject(),
             QJsonObject({{"rule", QStringLiteral("inverted pairs")}, {"passed", true}}));
    // Six bytes of eight bits each.
    QCOMPARE(frame.value("bits").toInt(), 48);
    QCOMPARE(frame.value("valid").toBool(), true);
    QCOMPARE(frame.value("hex_msb").toString(), QStringLiteral("B24D1FE0D827"));
    // Only the presence of these keys is checked, so that a reader of the JSON can rely on them
    // for any kind of frame.
    for (const char *key : {"fields", "address", "command", "repeat", "start_us", "end_us", "hex_lsb"})
        QVERIFY2(frame.contains(QLatin1String(key)), key);

    const QJsonObject failed = jsonLine(lines[1]).value("frames").toArray().at(0).toObject();
    QCOMPARE(failed.value("valid").toBool(), false);
    QCOMPARE(failed.value("check_failure").toString(), QStringLiteral("byte 5 is 0x37, not 0x27"));
    // Compared as a QJsonValue, because a missing key is undefined and not equal to false, while
    // toBool would turn it into false.
    QCOMPARE(failed.value("check").toObject().value("passed"), QJsonValue(false));
}

void TestKesmoraIr::decodesAsText()
{
    // With no file named, decode reads standard input. The second record matches no protocol,
    // which is reported as Unknown and is not an error. Its two marks and the space between them
    // make the 3 pulses of the expected text.
    const Run run = kesmoraIr({"decode"}, PulseRecord::sampleRecord2() + "\n\n" + " 32800 40 32800 32767 \n");
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.startsWith(
                 "record 1: 107.6 ms, 39 marks, unit 23.2 µs\n  SIRC · address 0x01 · command 0x00 · ×3\n"),
             qPrintable(out));
    // The blank line is no record.
    QVERIFY2(out.endsWith("record 2: 2.4 ms, 2 marks, unit 23.2 µs\n  Unknown · 3 pulses\n"),
             qPrintable(out));
}

void TestKesmoraIr::badLinesAreReportedAndTheRestDecoded()
{
    const QString path = write("mixed.txt", PulseRecord::sampleRecord1() + "\n 32800 4x 32800 \n"
                                                + PulseRecord::sampleRecord2() + "\n");
    const Run run = kesmoraIr({"decode", "--json", path});
    // One bad line is enough for status 1, although the lines around it are decoded and printed.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, (path + ":2: '4x' is not a valid integer value\n").toLocal8Bit());
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(jsonLine(lines[0]).value("record").toInt(), 1);
    // The bad line keeps its number, so the last record is 3 and not 2. A blank line, by contrast,
    // takes no number.
    QCOMPARE(jsonLine(lines[1]).value("record").toInt(), 3);

    // The missing file comes first, so Samsung32 in the output shows that the program went on to
    // the next file.
    const Run missing = kesmoraIr({"decode", m_dir.filePath("none.txt"), path});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith(m_dir.filePath("none.txt").toLocal8Bit() + ": "));
    QVERIFY(missing.out.contains("Samsung32"));
}

// Every row must end with status 2, nothing on standard output, and the usage text on standard
// error.
void TestKesmoraIr::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{"play"};
    QTest::newRow("unknown option") << QStringList{"decode", "--fast"};
    QTest::newRow("unit without value") << QStringList{"decode", "--unit"};
    QTest::newRow("unit zero") << QStringList{"decode", "--unit", "0"};
    QTest::newRow("unit not a number") << QStringList{"calibrate", "--unit=abc"};
    QTest::newRow("json is for decode") << QStringList{"calibrate", "--json"};
}

void TestKesmoraIr::usageErrors()
{
    QFETCH(QStringList, arguments);
    // A good record waits on standard input, so a failure can only come from the arguments.
    const Run run = kesmoraIr(arguments, PulseRecord::sampleRecord1());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY(run.err.contains("usage: kesmora-ir"));

    // Help that was asked for is a success and goes to standard output, unlike the usage text that
    // follows an error.
    const Run help = kesmoraIr({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("kesmora-ir calibrate"));
}

// Each row: arguments, run in a folder holding sample.txt and a file named "--json" (both
// the first sample), with that sample on standard input; the exit status; and how the
// output starts: stderr's first line on a usage error, else stdout.
void TestKesmoraIr::optionsMeanTheSameInEveryCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");

    // The message quotes the offending value when there is one. noUnit is the same sentence
    // without that ending: it stands alone when the value is missing and gets ", not 'abc'" added
    // for a word.
    const QByteArray tooSmall = "kesmora-ir: --unit needs a unit in µs from 0.01 to 100000, not '0.001'";
    const QByteArray noUnit = "kesmora-ir: --unit needs a unit in µs from 0.01 to 100000";
    const QByteArray unknown = "kesmora-ir: unknown option '--fast'";
    // Per command: the options it cannot do without, its files, and how its output begins when all
    // goes well. Only convert needs something in before, namely its target format.
    const struct {
        const char *command;
        QStringList before;
        QStringList after;
        QByteArray output;
    } commands[] = {
        {"decode", {}, {"sample.txt"}, "record 1: "},
        {"calibrate", {}, {"sample.txt"}, "record 1: "},
        {"diff", {}, {"sample.txt", "sample.txt"}, "Same code"},
        {"convert", {"--to", "raw"}, {"sample.txt"}, " 32"},
    };
    for (const auto &c : commands) {
        // Puts the tried options between the command's own ones and its files. For convert, the
        // form --unit=X gives: convert --to raw --unit=23.2 sample.txt.
        const auto row = [&](const char *form, const QStringList &options, int status,
                             const QByteArray &output) {
            QTest::addRow("%s %s", c.command, form)
                << QStringList{QLatin1String(c.command)} + c.before + options + c.after << status << output;
        };
        row("--unit=X", {"--unit=23.2"}, 0, c.output);
        row("--unit X", {"--unit", "23.2"}, 0, c.output);
        // Both spellings, with a space and with an equals sign, must reach the same range check
        // and the same message.
        row("--unit below its range", {"--unit", "0.001"}, 2, tooSmall);
        row("--unit=X below its range", {"--unit=0.001"}, 2, tooSmall);
        row("--unit not a number", {"--unit", "abc"}, 2, noUnit + ", not 'abc'");
        row("unknown option", {"--fast"}, 2, unknown);
        row("--help", {"--help"}, 0, "usage: kesmora-ir " + QByteArray(c.command) + ' ');
        row("-h", {"-h"}, 0, "usage: kesmora-ir " + QByteArray(c.command) + ' ');
        // After "--" an argument that looks like an option is a file.
        QStringList endOfOptions = QStringList{QLatin1String(c.command)} + c.before + QStringList{"--"};
        // diff takes two files, so it compares the one named --json with sample.txt. Both hold the
        // same sample, so it still answers "Same code".
        endOfOptions += c.after.size() == 2 ? QStringList{"--json", "sample.txt"} : QStringList{"--json"};
        QTest::addRow("%s -- FILE", c.command) << endOfOptions << 0 << c.output;
        // Here the option has to come last, after the files. Anywhere earlier, the next argument
        // would be taken as its value.
        QTest::addRow("%s --unit without a value", c.command)
            << QStringList{QLatin1String(c.command)} + c.before + c.after + QStringList{"--unit"} << 2
            << noUnit;
    }
    // Options only convert takes share the same checks.
    QTest::newRow("convert --carrier below its range")
        << QStringList{"convert", "--to", "raw", "--carrier", "5"} << 2
        << QByteArray("kesmora-ir: --carrier needs a carrier in Hz from 1000 to 1000000, not '5'");
    // The second Pronto word gives the carrier as 1000000 / (Hz × 0.241246). For 36000 Hz that is
    // about 115, or 0073 in hex.
    QTest::newRow("convert --carrier=X")
        << QStringList{"convert", "--to=pronto", "--carrier=36000", "sample.txt"} << 0
        << QByteArray("0000 0073 ");
    QTest::newRow("convert --gap below its range")
        << QStringList{"convert", "--to", "raw", "--gap=0"} << 2
        << QByteArray("kesmora-ir: --gap needs a gap in ms from 0.1 to 10000, not '0'");
    QTest::newRow("convert to an unknown format")
        << QStringList{"convert", "--to", "wav"} << 2
        << QByteArray("kesmora-ir: --to needs one of raw, pronto, lirc, mode2, irctl, flipper, irremote, "
                      "globalcache, irscrutinizer, lirc-raw, keymap, arduino, not 'wav'");
    QTest::newRow("convert without a format")
        << QStringList{"convert", "sample.txt"} << 2 << QByteArray("kesmora-ir: --to FORMAT is needed");
    // The option exists, but not for this command, and is then reported like any unknown one.
    QTest::newRow("json is for decode and diff")
        << QStringList{"calibrate", "--json"} << 2 << QByteArray("kesmora-ir: unknown option '--json'");
}

void TestKesmoraIr::optionsMeanTheSameInEveryCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QVERIFY(!write("sample.txt", PulseRecord::sampleRecord1()).isEmpty());
    // This file's name is what the rows with "--" ask for. It lies in the working folder, so the
    // bare name is enough to open it.
    QVERIFY(!write("--json", PulseRecord::sampleRecord1()).isEmpty());

    const Run run = kesmoraIr(arguments, PulseRecord::sampleRecord1(), m_dir.path());
    // Checked with QVERIFY2 so that the program's own message is shown when the status is wrong.
    QVERIFY2(run.exitCode == status, run.err.constData());
    if (status == 2) {
        QVERIFY(run.out.isEmpty());
        const QList<QByteArray> lines = run.err.split('\n');
        QCOMPARE(lines.first(), output);
        // The usage line must be that of the command given, not the general one. value(1) gives an
        // empty array if there is no second line, so the check fails without reading past the end.
        QVERIFY2(lines.value(1).startsWith("usage: kesmora-ir " + arguments.first().toUtf8() + ' '),
                 run.err.constData());
    } else {
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(run.out.startsWith(output), run.out.constData());
    }
}

void TestKesmoraIr::calibrates()
{
    // The start value of 22.5 is off on purpose: the units found must lie within 23.1 to 23.4, so
    // a command that merely echoed its start would fail. The middle record does not decode and is
    // left out, but keeps its number.
    const Run run =
        kesmoraIr({"calibrate", "--unit", "22.5", "-"},
                  PulseRecord::sampleRecord1() + "\n 32800 40 32800 32767 \n" + PulseRecord::sampleRecord2());
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("record 1: ") && lines[1].startsWith("record 3: "));
    for (const QByteArray &line : lines) {
        // Splitting at spaces gives "record", "1:" and then the unit, which is word 2 as long as
        // the record has no name.
        const double unit = line.split(' ').at(2).toDouble();
        QVERIFY2(unit >= 23.1 && unit <= 23.4, line.constData());
    }

    // An undecodable record among good ones left the status at 0 above; with nothing else to work
    // from, it becomes 1.
    const Run nothing = kesmoraIr({"calibrate"}, " 32800 40 32800 32767 \n");
    QCOMPARE(nothing.exitCode, 1);
    QVERIFY(nothing.err.contains("no record decodes"));
}

// Two captures of an air conditioner's key, two bits apart; the same capture again; a
// capture of another remote; and the ways diff fails.
void TestKesmoraIr::diffs()
{
    const QString a = write("22.txt", acRecord(AcBits22));
    // The second record in this file equals the one in a. If diff looked beyond the first record
    // of a file, it could find no difference here.
    const QString b =
        write("23.txt", acRecord(flipped(AcBits22, {41, 42}), 1.05) + "\n" + acRecord(AcBits22));
    const QString again = write("22-again.txt", acRecord(AcBits22, 0.95));
    const QString other = write("other.txt", PulseRecord::sampleRecord1());

    Run run = kesmoraIr({"diff", "--json", a, b});
    // Status 1 says that the codes differ, 0 that they are the same. Both are answers, not
    // failures.
    QCOMPARE(run.exitCode, 1);
    const QJsonObject json = jsonLine(run.out.trimmed());
    QCOMPARE(json.value("same_protocol"), QJsonValue(true));
    QCOMPARE(json.value("differing_bits"), QJsonValue(QJsonArray({41, 42})));
    QVERIFY(json.value("differing_pulses").isArray());

    run = kesmoraIr({"diff", a, b});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains("bits 41, 42 differ: "), run.out.constData());

    run = kesmoraIr({"diff", a, again});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith("Same code as the reference"), run.out.constData());

    // With different protocols there are no common bits to compare, so the difference must show in
    // the pulses.
    run = kesmoraIr({"diff", "--json", a, other});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject pulses = jsonLine(run.out.trimmed());
    QCOMPARE(pulses.value("same_protocol"), QJsonValue(false));
    QVERIFY(!pulses.value("differing_pulses").toArray().isEmpty());

    const QString empty = write("empty.txt", "\n");
    const QString bad = write("bad.txt", " 32800 x4 ");
    // Too few files, too many, a missing one, one without a record and one that cannot be read all
    // give 2. That keeps 1 free to mean "different".
    for (const QStringList &arguments : {QStringList{"diff", a}, QStringList{"diff", a, b, again},
                                         QStringList{"diff", a, m_dir.filePath("missing.txt")},
                                         QStringList{"diff", empty, a}, QStringList{"diff", a, bad}}) {
        run = kesmoraIr(arguments);
        QVERIFY2(run.exitCode == 2 && !run.err.isEmpty(), qPrintable(arguments.join(' ')));
        QVERIFY(run.out.isEmpty());
    }
}

void TestKesmoraIr::converts()
{
    // The first sample is a Samsung32 code: a Flipper file stores it parsed.
    const QString saved = write("saved.txt", PulseRecord::sampleRecord1());
    // The name given is a base to which the signal's number is added, hence TV_1.
    Run run = kesmoraIr({"convert", "--to", "flipper", "--name", "TV", saved});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // Address and command are four bytes each with the lowest first, so 05 00 00 00 is address 5.
    QCOMPARE(run.out, QByteArray("Filetype: IR signals file\nVersion: 1\n#\nname: TV_1\ntype: parsed\n"
                                 "protocol: Samsung32\naddress: 05 00 00 00\ncommand: 04 00 00 00\n"));

    // From standard input back to the receiver's record text, which decodes as the code.
    run = kesmoraIr({"convert", "--to", "raw", "-"}, run.out);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.endsWith(" 32767 \n"), run.out.constData());
    run = kesmoraIr({"decode"}, run.out);
    QVERIFY2(run.out.contains("\n  Samsung32 · address 0x05 · command 0x04"), run.out.constData());

    // One value and 600 pairs make 1 + 2 × 600 = 1201 values, more than the 1024 allowed. At 500
    // µs each they last 600,500 µs, or 600.5 ms, past the 500 ms limit too, so both warnings must
    // appear.
    QByteArray long_ = "+500";
    for (int i = 0; i < 600; ++i)
        long_ += " -500 +500";
    run = kesmoraIr({"convert", "--strict", "--to", "irctl"}, long_);
    // Under --strict the warnings turn into status 3, and nothing is written to standard output.
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err,
             QByteArray("warning: 1201 values: ir-ctl accepts at most 1024\nwarning: 600.5 ms in total: "
                        "the kernel sends at most 500 ms\n"));

    // A file's bad signal is left out and named; the good ones are written.
    const QString mixed = write("mixed.ir", "Filetype: IR signals file\nname: A\ntype: x\n"
                                            "name: B\ntype: raw\nfrequency: 40000\ndata: 2400 600 1200\n");
    // The faulty type is on the third line of the file, and the warning gives that line and the
    // signal's name.
    const QByteArray warning =
        "warning: " + QFile::encodeName(mixed) + ":3: A: expected type: raw or type: parsed\n";
    run = kesmoraIr({"convert", "--to", "pronto", mixed});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, warning);
    // By the same carrier formula, 40000 Hz gives about 104, which is 0068 in hex. The carrier
    // therefore comes from signal B.
    QVERIFY2(run.out.startsWith("0000 0068 "), run.out.constData());
    // The same input and the same warning, but now even the good signal is held back.
    run = kesmoraIr({"convert", "--strict", "--to", "pronto", mixed});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, warning);
    QCOMPARE(run.out, QByteArray());
}

namespace {

// The first sample, a Samsung32 code (address 5, command 4), as another program writes it.
QByteArray sampleAs(IrFormats::Format format)
{
    // The way leads from record text to an export signal and from there to the wanted format,
    // using the same library functions on every call, so the files hold one code in different
    // dress.
    const IrFormats::ExportSignal signal =
        IrFormats::exportSignalFromRecord(PulseRecord::sampleRecord1(), QStringLiteral("Power"), {});
    return IrFormats::exportSignals(format, {signal}).text;
}

// Each signal a file holds, as the window opens and decodes it.
struct OpenedSignal {
    std::vector<IrDecode::Frame> decoded;
    // As the window's list shows them.
    QStringList frames;
    // The name stays empty and the carrier 0 for record text, since openedAsTheWindowDoes fills
    // them only for other formats.
    QString name;
    int carrierHz = 0;
    // Holds no value when calibration finds no unit for the record.
    std::optional<double> calibratedUnit;
};

// The file is read twice: the records come from the path, the names and carriers from the content.
// They are paired by position, so the path must hold just this content, and a signal left out of
// one list would shift the pairs.
std::vector<OpenedSignal> openedAsTheWindowDoes(const QString &path, const QByteArray &content)
{
    const double unit = IrDecode::DefaultUnitUs;
    const IrFormats::OpenedRecords opened = IrFormats::openRecordFiles({path}, unit);
    const IrFormats::ImportResult read = IrFormats::importContent(content);
    std::vector<OpenedSignal> signalList;
    for (qsizetype i = 0; i < opened.records.size(); ++i) {
        OpenedSignal signal;
        signal.decoded = IrDecode::decodeRecord(opened.records[i], unit).frames;
        signal.frames = IrDecode::describeFrames(signal.decoded);
        // Imported raw text is not asked for names or carriers, so the defaults stay.
        if (read.format != IrFormats::Format::Raw) {
            signal.name = read.signalList.at(size_t(i)).name;
            signal.carrierHz = read.signalList.at(size_t(i)).carrierHz;
        }
        signal.calibratedUnit = IrDecode::calibrateUnit(opened.records[i], unit);
        signalList.push_back(signal);
    }
    return signalList;
}

} // namespace

// Each file opens with the first sample's code, so that diff finds it the same as the
// sample's record text.
void TestKesmoraIr::everyCommandReadsEveryFormat_data()
{
    // The rows cover a format with names and carriers, formats with a single signal, and plain
    // record text with several lines.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("Flipper, parsed and raw")
        << QByteArray("Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\n"
                      "protocol: Samsung32\naddress: 05 00 00 00\ncommand: 04 00 00 00\n#\n"
                      "name: Vol+\ntype: raw\nfrequency: 40000\nduty_cycle: 0.330000\n"
                      "data: 2400 600 1200 600 600 600 1200 600 600 600 1200 600 600 25000\n");
    QTest::newRow("mode2") << sampleAs(IrFormats::Format::Mode2);
    QTest::newRow("Pronto") << sampleAs(IrFormats::Format::Pronto);
    QTest::newRow("record text") << PulseRecord::sampleRecord1() + "\n" + PulseRecord::sampleRecord2() + "\n";
}

void TestKesmoraIr::everyCommandReadsEveryFormat()
{
    QFETCH(QByteArray, content);
    // The file name has no extension, so the format has to be recognised from the content.
    const QString path = write("signals", content);
    const QString sample = write("sample.txt", PulseRecord::sampleRecord1());
    const std::vector<OpenedSignal> expected = openedAsTheWindowDoes(path, content);
    // Without this, an empty list would let the loops further down pass while checking nothing.
    QVERIFY(!expected.empty());

    // From a file and from standard input alike.
    for (const Run &run : {kesmoraIr({"decode", "--json", path}), kesmoraIr({"decode", "--json"}, content)}) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), qsizetype(expected.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject record = jsonLine(lines[i]);
            const OpenedSignal &want = expected[size_t(i)];
            // Records are numbered from 1, while the list starts at 0.
            QCOMPARE(record.value("record").toInt(), i + 1);
            // A missing key reads as an empty string, and a missing carrier as 0, which are also
            // the defaults of OpenedSignal. Signals without either need no case of their own.
            QCOMPARE(record.value("name").toString(), want.name);
            QCOMPARE(record.value("carrier_hz").toInt(), want.carrierHz);
            const QJsonArray frames = record.value("frames").toArray();
            QCOMPARE(frames.size(), qsizetype(want.decoded.size()));
            for (qsizetype f = 0; f < frames.size(); ++f) {
                const QJsonObject frame = frames[f].toObject();
                const IrDecode::Frame &wantFrame = want.decoded[size_t(f)];
                QCOMPARE(frame.value("protocol").toString(), IrDecode::protocolName(wantFrame.protocol));
                QCOMPARE(frame.value("hex_msb").toString(), wantFrame.hexMsb);
                // The program prints times to a tenth of a microsecond, so the exact value is
                // rounded likewise: 1234.56 becomes 1234.6.
                QCOMPARE(frame.value("start_us").toDouble(), std::round(wantFrame.startUs * 10) / 10);
            }
        }
    }
    // The text names the frames as the window's list does.
    const Run text = kesmoraIr({"decode", path});
    QCOMPARE(text.exitCode, 0);
    for (const OpenedSignal &signal : expected) {
        for (const QString &frame : signal.frames)
            QVERIFY2(text.out.contains("\n  " + frame.toUtf8() + '\n'), text.out.constData());
        // The name stands in brackets between the record's number and the colon. The check is
        // skipped for signals without one, as it would otherwise ask for empty brackets.
        if (!signal.name.isEmpty())
            QVERIFY2(text.out.contains(" (" + signal.name.toUtf8() + "): "), text.out.constData());
        if (signal.carrierHz)
            QVERIFY2(text.out.contains(", carrier " + QByteArray::number(signal.carrierHz) + " Hz\n"),
                     text.out.constData());
    }

    const Run calibrated = kesmoraIr({"calibrate", path});
    QCOMPARE(calibrated.exitCode, 0);
    QByteArrayList units;
    // A name in brackets may stand before the unit, so the unit is counted from the end of the
    // line: it is the fourth word from last.
    for (const QByteArray &line : calibrated.out.trimmed().split('\n'))
        units << line.split(' ').value(line.split(' ').size() - 4);
    QByteArrayList expectedUnits;
    // Signals without a unit are passed over, because calibrate prints no line for them. The two
    // lists then agree in length and in order.
    for (const OpenedSignal &signal : expected) {
        if (signal.calibratedUnit)
            expectedUnits << QByteArray::number(*signal.calibratedUnit, 'f', 2);
    }
    QCOMPARE(units, expectedUnits);

    // diff takes the first signal of each file, which is why every row's content begins with the
    // sample's code.
    const Run diff = kesmoraIr({"diff", "--json", sample, path});
    QCOMPARE(diff.exitCode, 0);
    const QJsonObject comparison = jsonLine(diff.out.trimmed());
    QCOMPARE(comparison.value("same_code"), QJsonValue(true));
    QCOMPARE(comparison.value("protocol").toString(), QStringLiteral("Samsung32"));
    // The b_name key belongs to the second file. For record text both sides are empty.
    QCOMPARE(comparison.value("b_name").toString(), expected.front().name);
}

// The broken signal stands between two good ones; the commands give the good ones, name
// the broken one by file, line and name, and exit 1 as for any bad input. diff fails
// only when the broken signal is the one it compares.
void TestKesmoraIr::aSkippedSignalIsNamedAndTheOthersRead()
{
    const QString path = write("broken.ir", "Filetype: IR signals file\nVersion: 1\n"
                                            "name: Power\ntype: parsed\nprotocol: Samsung32\n"
                                            "address: 05 00 00 00\ncommand: 04 00 00 00\n"
                                            "name: Broken\ntype: x\n"
                                            "name: Mute\ntype: parsed\nprotocol: Samsung32\n"
                                            "address: 05 00 00 00\ncommand: 0F 00 00 00\n");
    const QByteArray named = QFile::encodeName(path) + ":9: Broken: expected type: raw or type: parsed\n";

    Run run = kesmoraIr({"decode", path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, named);
    // The skipped signal keeps its place in the numbering, so Mute is record 3 and no record 2 is
    // printed.
    QVERIFY2(run.out.contains("record 1 (Power): ") && run.out.contains("command 0x04\n")
                 && run.out.contains("record 3 (Mute): ") && run.out.contains("command 0x0F\n")
                 && !run.out.contains("record 2"),
             run.out.constData());

    run = kesmoraIr({"calibrate", path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, named);
    QVERIFY2(run.out.startsWith("record 1 (Power): ") && run.out.contains("\nrecord 3 (Mute): "),
             run.out.constData());

    const QString sample = write("sample.txt", PulseRecord::sampleRecord1());
    run = kesmoraIr({"diff", sample, path});
    // Only the first signal is compared, and Power is good, so the broken one behind it does not
    // change the result.
    QCOMPARE(run.exitCode, 0);
    const QString brokenFirst = write("broken-first.ir", "Filetype: IR signals file\nVersion: 1\n"
                                                         "name: Broken\ntype: x\n");
    // Now the first signal is the broken one. It leaves nothing to compare, so this is a failure
    // with status 2 and not a difference.
    run = kesmoraIr({"diff", sample, brokenFirst});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, QFile::encodeName(brokenFirst) + ":4: Broken: expected type: raw or type: parsed\n");

    // A file that breaks its format's syntax gives nothing, and says where.
    const QString unreadable = write("bad-pronto.txt", "0000 006D 0000 00ZZ 0010\n");
    for (const char *command : {"decode", "calibrate", "diff"}) {
        // diff needs two files, and the good sample goes first so that the unreadable one is the
        // only cause of the error.
        const QStringList files =
            qstrcmp(command, "diff") == 0 ? QStringList{sample, unreadable} : QStringList{unreadable};
        run = kesmoraIr(QStringList{QLatin1String(command)} + files);
        QVERIFY2(run.err.startsWith(QFile::encodeName(unreadable) + ":1: expected "), run.err.constData());
        // The same broken file gives 2 from diff, where 1 already means "different", and 1 from
        // the other commands.
        QVERIFY2(run.exitCode == (qstrcmp(command, "diff") == 0 ? 2 : 1), command);
    }
}

void TestKesmoraIr::versionAndCommandHelp()
{
    // KESMORA_VERSION is a string literal set by the build and joined to the text around it, so
    // this check follows the version by itself.
    const Run version = kesmoraIr({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("kesmora-ir " KESMORA_VERSION "\n"));
    QCOMPARE(version.err, QByteArray());

    const Run usage = kesmoraIr({"--help"});
    QVERIFY(usage.out.contains("\n  --version ") && usage.out.contains("\n  -h, --help "));

    // Each command's own usage, with the options it takes.
    const struct {
        // An option added to a command's help should be added to its list too, for the loop only
        // looks for what is listed.
        const char *command;
        QByteArrayList options;
    } commands[] = {
        {"decode", {"--unit US", "--json"}},
        {"calibrate", {"--unit US"}},
        {"diff", {"--unit US", "--json"}},
        {"convert", {"--to FORMAT", "--unit US", "--carrier HZ", "--gap MS", "--name BASE", "--strict"}},
    };
    for (const auto &c : commands) {
        const QString command = QLatin1String(c.command);
        for (const QStringList &arguments :
             {QStringList{command, "--help"}, QStringList{command, "-h"}, QStringList{"help", command}}) {
            const Run run = kesmoraIr(arguments);
            QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), qPrintable(arguments.join(' ')));
            QVERIFY2(run.out.startsWith("usage: kesmora-ir " + command.toUtf8() + ' '), run.out.constData());
            // The line break and two spaces before the option make sure it has its own line in the
            // list of options, and is not just mentioned in a sentence.
            for (const QByteArray &option : c.options)
                QVERIFY2(run.out.contains("\n  " + option + ' '), qPrintable(arguments.join(' ')));
        }
    }
    const Run unknown = kesmoraIr({"help", "play"});
    // Asking for help on a command that does not exist is a usage error, although help itself
    // gives 0.
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.err.startsWith("kesmora-ir: unknown command 'play'\n"));
}

void TestKesmoraIr::listsTheProtocolsWithTheirChecks()
{
    const Run run = kesmoraIr({"protocols"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // The output ends with a line break, so the split leaves an empty piece at the end. The header
    // and that piece are taken off first, and only protocol rows reach the loop.
    QByteArrayList lines = run.out.split('\n');
    QCOMPARE(lines.takeFirst(), QByteArray("protocol\tflipper\tkernel\tcheck bits\tchecks"));
    QCOMPARE(lines.takeLast(), QByteArray());
    QMap<QByteArray, QByteArray> rows;
    for (const QByteArray &line : lines) {
        // Four tabs make five columns. A protocol without a Flipper or kernel name must still have
        // its empty cell, or the later columns would shift.
        QCOMPARE(line.count('\t'), 4);
        rows.insert(line.left(line.indexOf('\t')), line);
    }
    // A complement, constants and a definition, a field sent again, and none at all.
    for (const char *row : {"NEC1\tNEC\tnec\t8\t~F:8", "MCE\t\trc6_mce\t12\t1:1 6:3 OEM1:8",
                            "Kathrein\t\t\t20\t~D:4 ~F:8 F:8", "Sony12\tSIRC\tsony12\t0\tnone"}) {
        // The check bits are the sum of the widths in the last column: 1 + 3 + 8 = 12 for MCE, and
        // 4 + 8 + 8 = 20 for Kathrein.
        const QByteArray expected(row);
        QCOMPARE(rows.value(expected.left(expected.indexOf('\t'))), expected);
    }
    // The names come from the decoder's own table, so a protocol added there but missing from the
    // listing fails here.
    for (const QString &name : IrDecode::decodedTableProtocols())
        QVERIFY2(rows.contains(name.toUtf8()), qPrintable(name));

    QCOMPARE(kesmoraIr({"protocols", "extra"}).exitCode, 2);
}

// For status 0 the expected text is looked for in the output, decoded first unless --to is given.
// For status 1 it is how the error goes on after the program's name.
void TestKesmoraIr::encodesAKeyPressFromFields_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("record, decoded") << QStringList{"NEC", "D=4", "F=0x08"} << 0
                                     << QByteArray("NEC · address 0x04 · command 0x08");
    QTest::newRow("held for two repeats")
        << QStringList{"NEC", "D=4", "F=8", "--repeat", "2"} << 0 << QByteArray("NEC repeat · ×2");
    // The protocol is found despite the small letters, and F=21 in decimal appears as command
    // 0x15.
    QTest::newRow("SIRC by its table name")
        << QStringList{"sony12", "D=1", "F=21"} << 0 << QByteArray("SIRC · address 0x01 · command 0x15 · ×3");
    QTest::newRow("as Pronto") << QStringList{"RC5", "D=0", "F=12", "--to", "pronto"} << 0
                               << QByteArray("0000 0073 ");
    QTest::newRow("unknown protocol")
        << QStringList{"NEX", "D=1"} << 1 << QByteArray("unknown protocol 'NEX'");
    // The user types NEC and the message says NEC1, because the name has been matched to the
    // table's entry by then.
    QTest::newRow("unknown field") << QStringList{"NEC", "D=1", "X=2"} << 1
                                   << QByteArray("NEC1 has no field X");
    // 256 is the first value that does not fit the range 0 to 255.
    QTest::newRow("out of range") << QStringList{"NEC", "D=256", "F=1"} << 1
                                  << QByteArray("D=256 is outside 0..255 (address)");
    QTest::newRow("missing field") << QStringList{"NEC", "D=1"} << 1 << QByteArray("NEC1 needs F");
}

void TestKesmoraIr::encodesAKeyPressFromFields()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expected);
    Run run = kesmoraIr(QStringList{"encode"} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode != 0) {
        QVERIFY2(run.err.startsWith("kesmora-ir: " + expected), run.err.constData());
        QCOMPARE(run.out, QByteArray());
        return;
    }
    // Without --to the output is record text, so a second run decodes it and the test compares
    // meaning, not numbers. With --to the output is checked as it is.
    if (!arguments.contains(QStringLiteral("--to")))
        run = kesmoraIr({"decode"}, run.out);
    QVERIFY2(run.out.contains(expected), run.out.constData());
}

namespace {

// The durations a faked transmitter was handed, by the log the preload library keeps.
std::pair<int, std::vector<double>> sentByFake(const QString &log)
{
    QFile file(log);
    // A log that cannot be opened gives this carrier of 0 and an empty list, which the caller's
    // first comparison then reports.
    std::pair<int, std::vector<double>> sent{0, {}};
    if (!file.open(QIODevice::ReadOnly))
        return sent;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "carrier")
            sent.first = words[1].toInt();
        // The test of the first word is part of the loop's condition, so other lines add nothing.
        // Durations from several send lines would be joined in one list.
        for (qsizetype i = 1; words[0] == "send" && i < words.size(); ++i)
            sent.second.push_back(words[i].toDouble());
    }
    return sent;
}

// Durations at even places become marks and those at odd places spaces, so the list has to begin
// with a mark. For 9000, 4500, 560 that means mark, space, mark.
std::vector<IrDecode::Frame> framesOf(const std::vector<double> &us)
{
    IrDecode::PulseTrain train;
    for (size_t i = 0; i < us.size(); ++i)
        train.pulses.push_back({i % 2 == 0, us[i], 0});
    return IrDecode::decodeTrain(train);
}

} // namespace

// kesmora-ir send, unchanged, against a /dev/lirc faked below it by a preload library.
void TestKesmoraIr::sendsThroughAKernelTransmitter()
{
    const QString log = m_dir.filePath(QStringLiteral("sent.log"));
    QProcess process;
    // Starting from the system's environment keeps what the program needs to run, such as library
    // paths; a new, empty one would lose it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKE_LIRC_TX));
    // The device path lies in the test's own folder, so no real transmitter on the machine is
    // touched. It must be the same path as the one given to --device.
    environment.insert(QStringLiteral("FAKE_LIRC_DEVICE"), m_dir.filePath(QStringLiteral("lirc0")));
    environment.insert(QStringLiteral("FAKE_LIRC_LOG"), log);
    // A sanitized build's runtime would otherwise insist on coming first.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    process.setProcessEnvironment(environment);
    const QString code =
        write("code.ir", "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\n"
                         "protocol: NEC\naddress: 04 00 00 00\ncommand: 08 00 00 00\n");
    process.start(QStringLiteral(KESMORA_IR),
                  {"send", "--device", m_dir.filePath(QStringLiteral("lirc0")), "--repeat", "2", code});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);

    const auto [carrierHz, us] = sentByFake(log);
    // The signal file states no carrier, so 38000 has to come from the protocol.
    QCOMPARE(carrierHz, 38000);
    // A transmission begins and ends with a mark, so the number of durations is odd.
    QCOMPARE(us.size() % 2, size_t(1));
    const std::vector<IrDecode::Frame> frames = framesOf(us);
    // With --repeat 2 there are two frames, and both carry the command.
    QCOMPARE(frames.size(), size_t(2));
    for (const IrDecode::Frame &frame : frames) {
        QCOMPARE(frame.protocol, IrDecode::Protocol::Nec);
        QCOMPARE(frame.command, quint64(0x08));
    }

    // A transmitter that is not there is named with what to do.
    process.start(QStringLiteral(KESMORA_IR),
                  {"send", "--device", m_dir.filePath(QStringLiteral("lirc7")), code});
    // The same QProcess is started again and keeps its environment, so the fake is still loaded
    // but answers for lirc0 only.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("there is no such device"));
}

// Through the receiver's LED: each "t" line is answered; a refusal ends the sending.
void TestKesmoraIr::sendsThroughTheReceiversLed()
{
    PseudoTerminal receiver;
    QVERIFY(receiver.isValid());
    // The program makes the record itself, so the text that send reads is exactly what encode
    // writes.
    const QByteArray record = kesmoraIr({"encode", "NEC", "D=4", "F=8"}).out;
    QVERIFY(!record.isEmpty());
    QProcess process;
    process.start(QStringLiteral(KESMORA_IR), {"send", "--device", receiver.path(), "-"});
    // Two equal records are queued, so the second line can show that the sending continued after
    // the first answer.
    process.write(record + record);
    process.closeWriteChannel();
    QByteArray heard;
    int lines = 0;
    // The limit ends the loop if the program hangs or waits for an answer that does not come.
    QDeadlineTimer deadline(20000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        char byte;
        if (::read(receiver.master(), &byte, 1) != 1) {
            // When there is no byte to read, this gives the program up to 5 ms and also lets
            // QProcess notice its end. Without it, state() would not change, as no event loop is
            // running.
            process.waitForFinished(5);
            continue;
        }
        heard += byte;
        // The line count goes up only at a line break, and lines after the second get no answer.
        if (byte == '\n' && ++lines <= 2) {
            // The first is answered after a record of the receiver's own, the second refused.
            const QByteArray reply = lines == 1 ? "s 32800 e\r\nOK\r\n" : "NO 3\r\n";
            QVERIFY(receiver.write(reply));
        }
    }
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("refused the signal: the carrier is out of its range"));
    const QList<QByteArray> sent = heard.split('\n');
    // Two lines that each end in a break split into three pieces, the last one empty. More pieces
    // would mean something was sent after the refusal.
    QCOMPARE(sent.size(), 3);
    // The line gives the carrier first and then the durations, the first being NEC's opening mark
    // of about 9 ms.
    QVERIFY2(sent[0].startsWith("t 38000 9"), sent[0].constData());
    QCOMPARE(sent[0], sent[1]);
}

// Sets up a QCoreApplication, which QProcess needs, but no window system, so the tests also run
// without a display.
QTEST_GUILESS_MAIN(TestKesmoraIr)
#include "tst_kesmora_ir.moc"
