#include "ac_frames.h"
#include "signal/pulse_record.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run kesmoraIr(const QStringList &arguments, const QByteArray &input = {}, const QString &folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(KESMORA_IR), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QJsonObject jsonLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

} // namespace

class TestKesmoraIr : public QObject {
    Q_OBJECT

private slots:
    void init();
    void decodesSamplesAsJson();
    void decodesAsText();
    void badLinesAreReportedAndTheRestDecoded();
    void usageErrors_data();
    void usageErrors();
    void optionsMeanTheSameInEveryCommand_data();
    void optionsMeanTheSameInEveryCommand();
    void calibrates();
    void diffs();
    void converts();

private:
    QTemporaryDir m_dir;
    QString write(const char *name, const QByteArray &content);
};

void TestKesmoraIr::init()
{
    QVERIFY(m_dir.isValid());
}

QString TestKesmoraIr::write(const char *name, const QByteArray &content)
{
    const QString path = m_dir.filePath(QLatin1String(name));
    return writeFile(path, content) ? path : QString();
}

void TestKesmoraIr::decodesSamplesAsJson()
{
    // A saved record has no line end; the second sample here lacks its trailing space.
    const QString first = write("first.txt", PulseRecord::sampleRecord1());
    const Run run =
        kesmoraIr({"decode", "--json", first, "-"}, PulseRecord::sampleRecord2().trimmed() + "\r\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    // Fields keep the protocol's order.
    QVERIFY(lines[0].contains(R"("fields": {"D": 5, "S": 5, "F": 4})"));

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
    QCOMPARE(frame.value("repeat").toBool(true), false);
    QCOMPARE(frame.value("valid").toBool(), true);
    QCOMPARE(frame.value("start_us").toDouble(), 0.0);
    QCOMPARE(frame.value("end_us").toDouble(), 58812.0);
    QCOMPARE(frame.value("hex_lsb").toString(), QStringLiteral("FB040505"));
    QCOMPARE(frame.value("hex_msb").toString(), QStringLiteral("A0A020DF"));

    const QJsonObject sirc = jsonLine(lines[1]);
    QCOMPARE(sirc.value("record").toInt(), 2);
    const QJsonArray sircFrames = sirc.value("frames").toArray();
    QCOMPARE(sircFrames.size(), 3);
    for (const QJsonValue &value : sircFrames) {
        QCOMPARE(value.toObject().value("protocol").toString(), QStringLiteral("SIRC"));
        QCOMPARE(value.toObject().value("fields").toObject(), QJsonObject({{"F", 0}, {"D", 1}}));
    }
    QVERIFY(sircFrames[1].toObject().value("start_us").toDouble() > 40000);

    // At another unit the times scale.
    const Run scaled = kesmoraIr({"decode", "--json", "--unit", "23.3", first});
    QCOMPARE(jsonLine(scaled.out).value("unit_us").toDouble(), 23.3);
}

void TestKesmoraIr::decodesAsText()
{
    const Run run = kesmoraIr({"decode"}, PulseRecord::sampleRecord2() + "\n\n" + " 32800 40 32800 32767 \n");
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(
        out.startsWith("record 1: 107.6 ms, 39 marks, unit 23.2 µs\n  SIRC · device 1 · command 0 · ×3\n"),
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
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, (path + ":2: '4x' is not a valid integer value\n").toLocal8Bit());
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(jsonLine(lines[0]).value("record").toInt(), 1);
    QCOMPARE(jsonLine(lines[1]).value("record").toInt(), 3);

    const Run missing = kesmoraIr({"decode", m_dir.filePath("none.txt"), path});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith(m_dir.filePath("none.txt").toLocal8Bit() + ": "));
    QVERIFY(missing.out.contains("Samsung32"));
}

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
    const Run run = kesmoraIr(arguments, PulseRecord::sampleRecord1());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY(run.err.contains("usage: kesmora-ir"));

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

    const QByteArray tooSmall = "kesmora-ir: --unit needs a unit in µs from 0.01 to 100000, not '0.001'";
    const QByteArray noUnit = "kesmora-ir: --unit needs a unit in µs from 0.01 to 100000";
    const QByteArray unknown = "kesmora-ir: unknown option '--fast'";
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
        const auto row = [&](const char *form, const QStringList &options, int status,
                             const QByteArray &output) {
            QTest::addRow("%s %s", c.command, form)
                << QStringList{QLatin1String(c.command)} + c.before + options + c.after << status << output;
        };
        row("--unit=X", {"--unit=23.2"}, 0, c.output);
        row("--unit X", {"--unit", "23.2"}, 0, c.output);
        row("--unit below its range", {"--unit", "0.001"}, 2, tooSmall);
        row("--unit=X below its range", {"--unit=0.001"}, 2, tooSmall);
        row("--unit not a number", {"--unit", "abc"}, 2, noUnit + ", not 'abc'");
        row("unknown option", {"--fast"}, 2, unknown);
        row("--help", {"--help"}, 0, "usage: kesmora-ir " + QByteArray(c.command) + ' ');
        row("-h", {"-h"}, 0, "usage: kesmora-ir " + QByteArray(c.command) + ' ');
        // After "--" an argument that looks like an option is a file.
        QStringList endOfOptions = QStringList{QLatin1String(c.command)} + c.before + QStringList{"--"};
        endOfOptions += c.after.size() == 2 ? QStringList{"--json", "sample.txt"} : QStringList{"--json"};
        QTest::addRow("%s -- FILE", c.command) << endOfOptions << 0 << c.output;
        QTest::addRow("%s --unit without a value", c.command)
            << QStringList{QLatin1String(c.command)} + c.before + c.after + QStringList{"--unit"} << 2
            << noUnit;
    }
    // Options only convert takes share the same checks.
    QTest::newRow("convert --carrier below its range")
        << QStringList{"convert", "--to", "raw", "--carrier", "5"} << 2
        << QByteArray("kesmora-ir: --carrier needs a carrier in Hz from 1000 to 1000000, not '5'");
    QTest::newRow("convert --carrier=X")
        << QStringList{"convert", "--to=pronto", "--carrier=36000", "sample.txt"} << 0
        << QByteArray("0000 0073 ");
    QTest::newRow("convert --gap below its range")
        << QStringList{"convert", "--to", "raw", "--gap=0"} << 2
        << QByteArray("kesmora-ir: --gap needs a gap in ms from 0.1 to 10000, not '0'");
    QTest::newRow("convert to an unknown format")
        << QStringList{"convert", "--to", "wav"} << 2
        << QByteArray("kesmora-ir: --to needs one of raw, pronto, lirc, mode2, irctl, flipper, irremote, "
                      "globalcache, irscrutinizer, lirc-raw, not 'wav'");
    QTest::newRow("convert without a format")
        << QStringList{"convert", "sample.txt"} << 2 << QByteArray("kesmora-ir: --to FORMAT is needed");
    QTest::newRow("json is for decode and diff")
        << QStringList{"calibrate", "--json"} << 2 << QByteArray("kesmora-ir: unknown option '--json'");
}

void TestKesmoraIr::optionsMeanTheSameInEveryCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QVERIFY(!write("sample.txt", PulseRecord::sampleRecord1()).isEmpty());
    QVERIFY(!write("--json", PulseRecord::sampleRecord1()).isEmpty());

    const Run run = kesmoraIr(arguments, PulseRecord::sampleRecord1(), m_dir.path());
    QVERIFY2(run.exitCode == status, run.err.constData());
    if (status == 2) {
        QVERIFY(run.out.isEmpty());
        const QList<QByteArray> lines = run.err.split('\n');
        QCOMPARE(lines.first(), output);
        QVERIFY2(lines.value(1).startsWith("usage: kesmora-ir " + arguments.first().toUtf8() + ' '),
                 run.err.constData());
    } else {
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(run.out.startsWith(output), run.out.constData());
    }
}

void TestKesmoraIr::calibrates()
{
    const Run run =
        kesmoraIr({"calibrate", "--unit", "22.5", "-"},
                  PulseRecord::sampleRecord1() + "\n 32800 40 32800 32767 \n" + PulseRecord::sampleRecord2());
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("record 1: ") && lines[1].startsWith("record 3: "));
    for (const QByteArray &line : lines) {
        const double unit = line.split(' ').at(2).toDouble();
        QVERIFY2(unit >= 23.1 && unit <= 23.4, line.constData());
    }

    const Run nothing = kesmoraIr({"calibrate"}, " 32800 40 32800 32767 \n");
    QCOMPARE(nothing.exitCode, 1);
    QVERIFY(nothing.err.contains("no record decodes"));
}

// Two captures of an air conditioner's key, two bits apart; the same capture again; a
// capture of another remote; and the ways diff fails.
void TestKesmoraIr::diffs()
{
    const QString a = write("22.txt", acRecord(AcBits22));
    const QString b =
        write("23.txt", acRecord(flipped(AcBits22, {41, 42}), 1.05) + "\n" + acRecord(AcBits22));
    const QString again = write("22-again.txt", acRecord(AcBits22, 0.95));
    const QString other = write("other.txt", PulseRecord::sampleRecord1());

    Run run = kesmoraIr({"diff", "--json", a, b});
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

    run = kesmoraIr({"diff", "--json", a, other});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject pulses = jsonLine(run.out.trimmed());
    QCOMPARE(pulses.value("same_protocol"), QJsonValue(false));
    QVERIFY(!pulses.value("differing_pulses").toArray().isEmpty());

    const QString empty = write("empty.txt", "\n");
    const QString bad = write("bad.txt", " 32800 x4 ");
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
    Run run = kesmoraIr({"convert", "--to", "flipper", "--name", "TV", saved});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray("Filetype: IR signals file\nVersion: 1\n#\nname: TV_1\ntype: parsed\n"
                                 "protocol: Samsung32\naddress: 05 00 00 00\ncommand: 04 00 00 00\n"));

    // From standard input back to the receiver's record text, which decodes as the code.
    run = kesmoraIr({"convert", "--to", "raw", "-"}, run.out);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.endsWith(" 32767 \n"), run.out.constData());
    run = kesmoraIr({"decode"}, run.out);
    QVERIFY2(run.out.contains("\n  Samsung32 · address 0x05 · command 0x04"), run.out.constData());

    QByteArray long_ = "+500";
    for (int i = 0; i < 600; ++i)
        long_ += " -500 +500";
    run = kesmoraIr({"convert", "--strict", "--to", "irctl"}, long_);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err,
             QByteArray("warning: 1201 values: ir-ctl accepts at most 1024\nwarning: 600.5 ms in total: "
                        "the kernel sends at most 500 ms\n"));

    // A file's bad signal is left out and named; the good ones are written.
    const QString mixed = write("mixed.ir", "Filetype: IR signals file\nname: A\ntype: x\n"
                                            "name: B\ntype: raw\nfrequency: 40000\ndata: 2400 600 1200\n");
    const QByteArray warning =
        "warning: " + QFile::encodeName(mixed) + ":3: A: expected type: raw or type: parsed\n";
    run = kesmoraIr({"convert", "--to", "pronto", mixed});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, warning);
    QVERIFY2(run.out.startsWith("0000 0068 "), run.out.constData());
    run = kesmoraIr({"convert", "--strict", "--to", "pronto", mixed});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, warning);
    QCOMPARE(run.out, QByteArray());
}

QTEST_GUILESS_MAIN(TestKesmoraIr)
#include "tst_kesmora_ir.moc"
