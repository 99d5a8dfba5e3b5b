// Our lircd.conf files checked by LIRC's own programs: irsimsend loads a config and
// writes the pulses lircd sends for each code, irsimreceive decodes pulses with a config
// the way lircd does. Skipped when LIRC is not installed.

#include "decode/ir_decode.h"
#include "export_signals.h"
#include "formats/ir_formats.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>

using namespace IrFormats;

namespace {

// Status stays -1 unless the program ended by itself, so a check for 0 rules out a timeout and a
// crash as well.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and collects what it printed. The folder is its working directory as
// well as its cache, because irsimsend writes simsend.out to the directory it runs in and the
// tests open that file there.
Run run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The programs log under XDG_CACHE_HOME; keep that out of the user's home.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // waitForFinished() also returns false for a program that did not start; status is -1 then
    // too.
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Waiting again after the kill lets the process end before the QProcess goes out of scope.
        process.waitForFinished();
        result.err = "timed out";
        return result;
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The durations of "pulse N" and "space N" lines.
std::vector<double> pulseLines(const QByteArray &text)
{
    std::vector<double> us;
    for (const QByteArray &line : text.split('\n')) {
        // simplified() folds runs of blanks into one, so the split gives exactly two words for a
        // duration line. An empty last line gives a single word and is passed over. Which kind a
        // line was is dropped; the comparisons later go by position.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() == 2 && (words[0] == "pulse" || words[0] == "space"))
            us.push_back(words[1].toDouble());
    }
    return us;
}

// mode2 text as a LIRC receiver gives it: a long space first, then each code's pulses
// and spaces, each code followed by its own trailing gap.
QByteArray mode2Of(const std::vector<ExportSignal> &signalList)
{
    QByteArray text = "space 1000000\n";
    for (const ExportSignal &signal : signalList) {
        // A signal starts on a mark, so even indexes are pulses and odd ones spaces.
        for (size_t i = 0; i < signal.us.size(); ++i)
            text += (i % 2 ? "space " : "pulse ") + QByteArray::number(std::llround(signal.us[i])) + '\n';
        // An odd count ends on a mark, and without this space the next code's first pulse would
        // follow it directly. The signal {1500} becomes "pulse 1500" and "space 100000".
        if (signal.us.size() % 2)
            text += "space 100000\n";
    }
    return text;
}

using Fields = std::vector<std::pair<QString, quint64>>;

// Random fields of a protocol, within the widths its encoder takes.
Fields randomFields(const QString &protocol, QRandomGenerator &random)
{
    // The number beside each letter is its width in bits. Values are drawn in the order of the
    // row, so moving an entry changes what a seed produces, and the adjustments after the loop
    // find their fields by that order.
    static const std::map<QString, std::vector<std::pair<const char *, int>>> widths{
        {"NEC", {{"D", 8}, {"F", 8}}},
        {"NECext", {{"D", 8}, {"S", 8}, {"F", 8}, {"G", 8}}},
        {"NEC42", {{"D", 13}, {"F", 8}}},
        {"NEC42ext", {{"D", 13}, {"S", 13}, {"F", 8}, {"G", 8}}},
        {"RCA", {{"D", 4}, {"F", 8}}},
        {"Pioneer", {{"D", 8}, {"F", 8}}},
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
    Fields fields;
    const auto row = widths.find(protocol);
    // A protocol without a row gets an empty list, so one added to knownProtocols() needs a row
    // here to be given any fields.
    if (row == widths.end())
        return fields;
    // bounded() leaves out its upper limit: 8 bits give 1 << 8 = 256 and so values from 0 to 255.
    for (const auto &[letter, bits] : row->second)
        fields.emplace_back(QLatin1String(letter), random.bounded(quint64(1) << bits));
    // RC5X is told from plain RC5 by the top bit of its 7-bit command, so that bit is forced on: a
    // drawn 5 becomes 69. F is the last entry of the row, hence back().
    if (protocol == QLatin1String("RC5X"))
        fields.back().second |= 64;
    // The first two entries of the row are M and N. When M comes out as 0x02, the drawn N is
    // replaced, so this pair occurs only as 0x02 with 0x32.
    if (protocol == QLatin1String("Kaseikyo") && fields[0].second == 0x02)
        fields[1].second = 0x32;
    return fields;
}

// Gives up to count signals, the same ones for the same seed. Fields the encoder turns into
// nothing are left out, so the set can be smaller or empty, and the numbers in the names can have
// holes, such as _1 then _3.
std::vector<ExportSignal> protocolSet(const QString &protocol, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<ExportSignal> set;
    for (int i = 0; i < count; ++i) {
        const std::vector<double> us = IrDecode::encode(protocol, randomFields(protocol, random));
        if (!us.empty())
            set.push_back(signalOf(QStringLiteral("%1_%2").arg(protocol).arg(i + 1), us,
                                   IrDecode::nominalCarrierHz(protocol)));
    }
    return set;
}

// Pulse-distance-like codes of many lengths, carriers and trailing gaps, as captures of
// several remotes give them.
std::vector<ExportSignal> rawSet(quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<ExportSignal> set;
    for (int i = 0; i < 24; ++i) {
        // A header mark and space. The upper limits of bounded() are left out here and below.
        std::vector<double> us{double(random.bounded(2000, 9000)), double(random.bounded(1000, 4500))};
        // 8 to 39 bits make 20 to 82 durations with the header, the closing mark and the gap, well
        // under the 512 that lircd can receive.
        const int bits = random.bounded(8, 40);
        for (int b = 0; b < bits; ++b) {
            us.push_back(random.bounded(300, 700));
            // A long space or a short one, at even odds; the ranges lie far apart, so the two
            // kinds of bit stay distinct.
            us.push_back(random.bounded(2) ? random.bounded(1400, 1800) : random.bounded(300, 700));
        }
        // The closing mark ends the last bit's space; the long space after it is the trailing gap,
        // different for each code.
        us.push_back(random.bounded(300, 700));
        us.push_back(random.bounded(20000, 120000));
        // The carriers take turns, so the 24 codes hold eight of each and neighbours in the list
        // differ.
        set.push_back(
            signalOf(QStringLiteral("Code_%1").arg(i + 1), us, QList<int>{36000, 38000, 40000}[i % 3]));
    }
    return set;
}

} // namespace

class TestLircPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exportsWorkInLirc_data();
    void exportsWorkInLirc();
    void readerSendsAsLircd_data();
    void readerSendsAsLircd();
    void keymapConfigIsRefused();

private:
    // Full paths, found once by initTestCase() before the other tests use them.
    QString irsimsend;
    QString irsimreceive;
};

// Qt Test runs this before all the tests, and a skip here skips every one of them,
// keymapConfigIsRefused() included, though that one starts neither program.
void TestLircPrograms::initTestCase()
{
    irsimsend = QStandardPaths::findExecutable(QStringLiteral("irsimsend"));
    irsimreceive = QStandardPaths::findExecutable(QStringLiteral("irsimreceive"));
    if (irsimsend.isEmpty() || irsimreceive.isEmpty())
        QSKIP("LIRC's irsimsend and irsimreceive are not installed (tools/setup installs lirc)");
}

// A row's set is either a protocol name, which the test hands to protocolSet(), or one of the
// words mixed, raw and edges, which choose a branch of their own there.
void TestLircPrograms::exportsWorkInLirc_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<Format>("format");
    for (const QString &protocol : IrDecode::knownProtocols()) {
        // A repeat frame carries no fields, and randomFields() has no row for it.
        if (protocol == QLatin1String("NEC repeat"))
            continue;
        QTest::newRow(qPrintable(protocol)) << protocol << Format::Lirc;
    }
    QTest::newRow("every protocol in one file") << QStringLiteral("mixed") << Format::Lirc;
    QTest::newRow("NEC, raw codes forced") << QStringLiteral("NEC") << Format::LircRaw;
    QTest::newRow("raw codes, mixed gaps and carriers") << QStringLiteral("raw") << Format::Lirc;
    QTest::newRow("edge trains") << QStringLiteral("edges") << Format::Lirc;
}

// Each exported config loads in LIRC; irsimsend sends each code as our reader reads the
// config, and as the signal was; irsimreceive names each code from the signals' pulses.
void TestLircPrograms::exportsWorkInLirc()
{
    // The signals go three ways: exported and sent by irsimsend, exported and read back by our
    // importer, and as mode2 text into irsimreceive. Names tie the three results together, so they
    // must be distinct within a set.
    QFETCH(QString, set);
    QFETCH(Format, format);
    std::vector<ExportSignal> signalList;
    if (set == QLatin1String("mixed")) {
        for (const QString &protocol : IrDecode::knownProtocols()) {
            if (protocol == QLatin1String("NEC repeat"))
                continue;
            // Two codes of each protocol, with a seed 7 away from the one the protocol's own row
            // uses, so that other values are drawn here.
            for (const ExportSignal &signal : protocolSet(protocol, 2, 7 + quint32(qHash(protocol))))
                signalList.push_back(signal);
        }
    } else if (set == QLatin1String("raw")) {
        signalList = rawSet(11);
    } else if (set == QLatin1String("edges")) {
        // An odd count, so the train ends on a mark, and more than 512, so it takes the path of
        // the codes too long to receive. Durations climb from 300 to 306 and start over; a lost
        // one shows at the wrap, where neighbours differ by 6, beyond the tolerance of 1.
        std::vector<double> many;
        for (int i = 0; i < 1001; ++i)
            many.push_back(300 + i % 7);
        // One mark unlike the others' first: lircd takes the first code that fits.
        signalList = {signalOf(QStringLiteral("One_mark"), {1500}, 38000),
                      signalOf(QStringLiteral("Long_space"), {560, 3000000, 560, 40000}, 38000),
                      signalOf(QStringLiteral("Many"), many, 38000)};
    } else {
        signalList = protocolSet(set, 4, quint32(qHash(set)));
    }
    // The encoder may have given nothing for any of the drawn fields, and the loops below would
    // then have nothing to compare.
    QVERIFY(!signalList.empty());

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("test.lircd.conf"));
    const ExportResult exported = exportSignals(format, signalList, QStringLiteral("test"));
    QVERIFY(writeFile(config, exported.text));
    // Raw configs open their list with "begin raw_codes", which does not contain this text, so the
    // two forms are told apart.
    const bool normal = exported.text.contains("begin codes");
    if (format == Format::LircRaw)
        QVERIFY(!normal);
    // Protocols of pulse-and-space or RC5/RC6 bits give the normal form irrecord writes.
    const QStringList layouts{"NEC", "NECext",   "Samsung32", "SIRC", "SIRC15", "SIRC20",
                              "JVC", "Kaseikyo", "Panasonic", "RC5",  "RC5X",   "RC6"};
    // The rows for other protocols and for the special sets may take either form, so only the
    // listed ones are held to this. On failure the whole config is printed.
    if (format == Format::Lirc && layouts.contains(set))
        QVERIFY2(normal, exported.text.constData());

    // Given only a config, irsimsend sends all its codes, prints their names and leaves the
    // durations in simsend.out.
    const Run sent = run(irsimsend, {config}, folder.path());
    QVERIFY2(sent.status == 0, sent.err.constData());
    QFile simsend(folder.filePath(QStringLiteral("simsend.out")));
    QVERIFY(simsend.open(QIODevice::ReadOnly));
    const std::vector<double> lircSent = pulseLines(simsend.readAll());

    const ImportResult read = importAs(Format::Lirc, exported.text);
    // The message may be built even when the check passes, so it must not reach into an error that
    // is not there.
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    // Remotes part codes by carrier, so they come back by name, not always in order.
    QCOMPARE(read.signalList.size(), signalList.size());
    // Our reading of the codes, joined in the order irsimsend printed their names, to be laid
    // beside its one long list of durations.
    std::vector<double> ours;
    for (const QString &name : QString::fromUtf8(sent.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto signal = std::find_if(read.signalList.begin(), read.signalList.end(),
                                         [&](const ImportedSignal &s) { return s.name == name; });
        QVERIFY2(signal != read.signalList.end(), qPrintable(name));
        ours.insert(ours.end(), signal->us.begin(), signal->us.end());
    }
    for (const ExportSignal &original : signalList) {
        const auto found = std::find_if(read.signalList.begin(), read.signalList.end(),
                                        [&](const ImportedSignal &s) { return s.name == original.name; });
        QVERIFY2(found != read.signalList.end(), qPrintable(original.name));
        const std::vector<double> &got = found->us;
        const std::vector<double> &want = original.us;
        // The code as it was, but for its trailing gap, which the remote's gap stands for.
        const size_t toLastMark = want.size() - (want.size() % 2 ? 0 : 1);
        // For {560, 3000000, 560, 40000} the first three durations are compared and the 40000 is
        // not; for {1500} the single mark is. The size is checked first because the loop indexes
        // got up to that point.
        QVERIFY2(got.size() >= toLastMark, qPrintable(original.name));
        // Encoded durations can be fractions while a lircd.conf holds whole microseconds, hence
        // the tolerance of 1.
        for (size_t i = 0; i < toLastMark; ++i)
            QVERIFY2(std::abs(got[i] - want[i]) <= 1, qPrintable(QStringLiteral("%1 duration %2: %3, was %4")
                                                                     .arg(original.name)
                                                                     .arg(i)
                                                                     .arg(got[i])
                                                                     .arg(want[i])));
        QCOMPARE(found->carrierHz, original.carrierHz);
    }
    // Must come before the loop, which indexes both lists by the size of ours.
    QCOMPARE(lircSent.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        QVERIFY2(std::abs(lircSent[i] - ours[i]) <= 1,
                 qPrintable(
                     QStringLiteral("duration %1: lircd %2, read %3").arg(i).arg(lircSent[i]).arg(ours[i])));

    // The codes as a receiver hears them, in the file's order; lircd receives at most 512
    // durations of a code, as the export warned.
    std::vector<ExportSignal> heard;
    QStringList names;
    for (const ImportedSignal &signal : read.signalList) {
        // The result is used without a check for end(): the sizes were equal and each original was
        // found by name above, so with distinct names each signal read has its original.
        const auto original = std::find_if(signalList.begin(), signalList.end(),
                                           [&](const ExportSignal &s) { return s.name == signal.name; });
        if (original->us.size() > 512) {
            QVERIFY(
                exported.warnings.join(QLatin1Char('\n')).contains(original->name + QStringLiteral(": ")));
            continue;
        }
        // The decoder gets the durations as they were before the export, not as read back, so it
        // is the config that has to match the signal.
        heard.push_back(*original);
        names += signal.name;
    }
    const QString mode2 = folder.filePath(QStringLiteral("codes.mode2"));
    QVERIFY(writeFile(mode2, mode2Of(heard)));
    const Run received = run(irsimreceive, {config, mode2}, folder.path());
    QVERIFY2(received.status == 0, received.err.constData());
    QStringList decoded;
    // A decoded line holds the code, a repeat count, the name and the remote, so the third word is
    // the name. Shorter lines, such as the empty last one, are passed over.
    for (const QByteArray &line : received.out.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 3)
            decoded += QString::fromUtf8(words[2]);
    }
    // Comparing whole lists also catches a code decoded twice, missed, or taken for another.
    QCOMPARE(decoded, names);
}

void TestLircPrograms::readerSendsAsLircd_data()
{
    QTest::addColumn<QByteArray>("config");
    // Timings shared by several rows. It leaves out bits, flags and gap, which each row sets for
    // itself.
    const QByteArray nec = "  header 9000 4500\n  one 560 1690\n  zero 560 560\n  ptrail 560\n";
    // With CONST_LENGTH the gap counts from the start of the code. KEY_POWER has 16 ones and 16
    // zeros with its pre_data: 13500 + 16 * 2250 + 16 * 1120 + 560 = 67980, which leaves 40020 of
    // the 108000 as the trailing space.
    QTest::newRow("NEC, constant length, pre_data")
        << ("begin remote\n name TV\n bits 16\n flags SPACE_ENC|CONST_LENGTH\n" + nec
            + " pre_data_bits 16\n pre_data 0x20DF\n gap 108000\n begin codes\n  KEY_POWER 0x10EF\n  KEY_1 "
              "0x8877\n"
              " end codes\nend remote\n");
    // Keywords in capitals and the flag in small letters, the reverse of the row above. The
    // QByteArray is needed because Qt Test stores a bare literal as a QString, which does not fit
    // the column.
    QTest::newRow("keywords in capitals, gap of two values") << QByteArray(
        "BEGIN REMOTE\n NAME TV\n BITS 8\n FLAGS space_enc\n HEADER 9000 4500\n ONE 560 1690\n ZERO 560 560\n"
        " PTRAIL 560\n GAP 40000 45000\n BEGIN CODES\n  A 0xA5\n  B 0x01\n END CODES\nEND REMOTE\n");
    // The toggle mask 0x800 is clear in A and set in B and C, so the toggle is tried from both
    // states. Two 889 halves on the same level come out as one duration of 1778.
    QTest::newRow("RC5 with lead, toggle bit and merged halves") << QByteArray(
        "begin remote\n name RC5\n bits 13\n flags RC5|CONST_LENGTH\n one 889 889\n zero 889 889\n"
        " plead 889\n gap 113792\n toggle_bit_mask 0x800\n begin codes\n  A 0x100C\n  B 0x1801\n"
        "  C 0x0FFF\n end codes\nend remote\n");
    // The 5 pre_data bits stand above the 16 code bits, 21 in all, and the masks count over the
    // whole: 0x10000 is the lowest pre_data bit.
    QTest::newRow("RC6 with its trailer bit doubled") << QByteArray(
        "begin remote\n name RC6\n bits 16\n flags RC6|CONST_LENGTH\n header 2664 889\n one 444 444\n"
        " zero 444 444\n pre_data_bits 5\n pre_data 0x1F\n gap 105000\n rc6_mask 0x100000\n"
        " toggle_bit_mask 0x10000\n begin codes\n  A 0xEFF3\n  B 0x1234\n end codes\nend remote\n");
    QTest::newRow("SPACE_FIRST, REVERSE, pre, post and foot") << QByteArray(
        "begin remote\n name X\n bits 8\n flags SPACE_FIRST|REVERSE\n header 3000 1500\n one 400 1200\n"
        " zero 400 400\n pre_data_bits 4\n pre_data 0x9\n pre 800 800\n post_data_bits 3\n post_data 0x5\n"
        " post 700 700\n foot 2000 1000\n ptrail 400\n gap 30000\n begin codes\n  A 0x81\n  B 0x3C\n"
        " end codes\nend remote\n");
    // Only the low 12 bits of 0xF0F0 count, which is 0x0F0. Both bits of the toggle mask 0x300 are
    // then clear in B, while both are set in A.
    QTest::newRow("NO_HEAD_REP with CONST_LENGTH, two-bit toggle mask, long codes cut to bits")
        << ("begin remote\n name Y\n bits 12\n flags SPACE_ENC|NO_HEAD_REP|CONST_LENGTH\n" + nec
            + " gap 60000\n toggle_bit_mask 0x300\n begin codes\n  A 0x301\n  B 0xF0F0\n end codes\nend "
              "remote\n");
    // toggle_bit counts from the top bit, starting at 1, so 2 of 8 bits means 0x40: set in A,
    // clear in B.
    QTest::newRow("toggle_bit") << ("begin remote\n name N\n bits 8\n" + nec
                                    + " toggle_bit 2\n gap 30000\n begin codes\n  A 0x40\n  B 0x3F\n"
                                      " end codes\nend remote\n");
    // The durations of Q run over two lines, so a raw code ends at the next name or at the end of
    // the list, not at the line's end.
    QTest::newRow("raw and normal remotes in one file")
        << ("begin remote\n name R\n flags RAW_CODES\n gap 50000\n begin raw_codes\n  name P\n  900 450 900\n"
            "  name Q\n   100 200\n   300\n end raw_codes\nend remote\n"
            "begin remote\n name N\n bits 8\n"
            + nec
            + " gap 30000\n begin codes\n  A 0x40\n  B 0x3F\n"
              " end codes\nend remote\n");
}

// Our reader makes each code into the pulses lircd sends for it.
void TestLircPrograms::readerSendsAsLircd()
{
    QFETCH(QByteArray, config);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("remote.lircd.conf"));
    QVERIFY(writeFile(path, config));
    // No format is named here, so the reader has to recognise the config from its content.
    const ImportResult read = importContent(config);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    QVERIFY(read.skipped.empty());
    // The count minds the case, so the config in capitals counts as 0 and takes the path below,
    // which suits its single remote.
    if (config.count("begin remote") > 1) {
        // irsimsend -k finds keys of the first remote only: all codes at once, in the order
        // irsimsend names them.
        const Run sent = run(irsimsend, {path}, folder.path());
        QVERIFY2(sent.status == 0, sent.err.constData());
        QFile simsend(folder.filePath(QStringLiteral("simsend.out")));
        QVERIFY(simsend.open(QIODevice::ReadOnly));
        std::vector<double> ours;
        for (const QString &name : QString::fromUtf8(sent.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto signal = std::find_if(read.signalList.begin(), read.signalList.end(),
                                             [&](const ImportedSignal &s) { return s.name == name; });
            QVERIFY2(signal != read.signalList.end(), qPrintable(name));
            ours.insert(ours.end(), signal->us.begin(), signal->us.end());
        }
        // Exact, unlike in exportsWorkInLirc(): these configs hold whole numbers, so there is
        // nothing to round.
        QCOMPARE(pulseLines(simsend.readAll()), ours);
        return;
    }
    // Each code as the first press after lircd starts: the toggle bits turn over on every press.
    for (const ImportedSignal &signal : read.signalList) {
        // A new process for each code starts with fresh toggle state. Its simsend.out is read
        // before the next run writes to the same path.
        const Run sent = run(irsimsend, {QStringLiteral("-k"), signal.name, path}, folder.path());
        QVERIFY2(sent.status == 0, sent.err.constData());
        QFile simsend(folder.filePath(QStringLiteral("simsend.out")));
        QVERIFY(simsend.open(QIODevice::ReadOnly));
        const std::vector<double> lircSent = pulseLines(simsend.readAll());
        QCOMPARE(lircSent, signal.us);
    }
}

// The key map lircd uses with the kernel's input devices holds no timings to send.
void TestLircPrograms::keymapConfigIsRefused()
{
    QString path;
    // Installations keep the file in different places; the first one found is used.
    for (const QString &candidate : {QStringLiteral("/etc/lirc/lircd.conf.d/devinput.lircd.conf"),
                                     QStringLiteral("/usr/share/lirc/configs/devinput.lircd.conf")}) {
        if (QFile::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        QSKIP("LIRC's devinput.lircd.conf is not installed");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ImportResult read = importContent(file.readAll());
    QVERIFY(read.error);
    // The refusal has to name devinput, so a general complaint about a bad config does not pass,
    // and no signals may come along with the error.
    QVERIFY2(read.error->expected.contains(QLatin1String("devinput")), qPrintable(read.error->expected));
    QVERIFY(read.signalList.empty());
}

// Needs no display: the tests use only files and processes.
QTEST_GUILESS_MAIN(TestLircPrograms)
#include "tst_lirc_programs.moc"
