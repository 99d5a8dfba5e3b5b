// tools/decode-coverage run as a user runs it, over a folder of hand-written Flipper files
// whose signals are known: a raw NEC capture, a parsed code, two raw captures of a pulse
// distance frame of no known protocol, a raw capture of noise and a file that holds no signal.

#include <QProcess>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run decodeCoverage(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(DECODE_COVERAGE), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArrayList linesOf(const QByteArray &text)
{
    QByteArrayList lines;
    for (const QByteArray &line : text.split('\n'))
        lines += line.trimmed();
    return lines;
}

} // namespace

class TestDecodeCoverage : public QObject {
    Q_OBJECT

private slots:
    void countsTheRawSignalsOfAFolder();
    void listsTheShapesOfTheSignalsNotNamed();
    void failsClearlyWithoutKesmoraIr();
};

void TestDecodeCoverage::countsTheRawSignalsOfAFolder()
{
    const Run run = decodeCoverage(
        {QStringLiteral("--kesmora-ir"), QStringLiteral(KESMORA_IR), QStringLiteral(FIXTURE_DIR)});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QByteArrayList lines = linesOf(run.out);
    // The parsed Mute button is no raw signal; the empty file gives none and is listed.
    const QByteArrayList expected{
        "files: 3, failed to import: 1",
        "raw signals: 4",
        "named: 1 (25.0 %)",
        "NEC: 1",
        "named, check failed: 0 (0.0 %)",
        "generic bits: 2 (50.0 %)",
        "PulseDistance: 2",
        "unknown: 1 (25.0 %)",
        "not read: 0 (0.0 %)",
        "files that failed to import:",
    };
    for (const QByteArray &line : expected)
        QVERIFY2(lines.contains(line), line + "\n---\n" + run.out);
    const qsizetype failed = lines.indexOf("files that failed to import:");
    QVERIFY(lines.value(failed + 1).startsWith("empty.ir:5: "));
    QVERIFY2(lines.value(failed + 1).contains("at least one signal"), lines.value(failed + 1).constData());
}

void TestDecodeCoverage::listsTheShapesOfTheSignalsNotNamed()
{
    const Run run = decodeCoverage(
        {QStringLiteral("--kesmora-ir"), QStringLiteral(KESMORA_IR), QStringLiteral(FIXTURE_DIR)});
    QCOMPARE(run.exitCode, 0);
    const QByteArrayList lines = linesOf(run.out);
    const qsizetype title = lines.indexOf("commonest shapes of the 3 raw signals not named (µs, medians):");
    QVERIFY2(title >= 0, run.out.constData());
    // Count, lead-in, durations, short/long and an example; the two captures of Fan differ
    // by tens of microseconds and are one shape, shown by its median timings.
    const QList<QByteArrayList> expected{
        {"2", "2970/3030", "51", "500/1490", "lamp.ir", "(Fan)"},
        {"1", "320/1870", "10", "440/3720", "lamp.ir", "(Glitch)"},
    };
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.value(title + 2 + i).simplified().split(' '), expected[i]);
    QVERIFY(lines.value(title + 2 + expected.size()).isEmpty());
}

void TestDecodeCoverage::failsClearlyWithoutKesmoraIr()
{
    const Run run = decodeCoverage({QStringLiteral("--kesmora-ir"), QStringLiteral("/nonexistent/kesmora-ir"),
                                    QStringLiteral(FIXTURE_DIR)});
    QVERIFY(run.exitCode != 0 && run.exitCode != -1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("no kesmora-ir at /nonexistent/kesmora-ir"), run.err.constData());
    QVERIFY2(run.err.contains("build it first"), run.err.constData());
}

QTEST_GUILESS_MAIN(TestDecodeCoverage)
#include "tst_decode_coverage.moc"
