// Our mode2 and ir-ctl files as the real programs read them: ir-ctl (v4l-utils) with a
// LIRC transmitter faked below it, and LIRC's irpipe and irsimreceive. Each test skips
// itself when its program is absent.

#include "decode/ir_decode.h"
#include "decode/kernel_code.h"
#include "export_signals.h"
#include "formats/ir_formats.h"
#include "formats/kernel_scancodes.h"
#include "irp/protocol_table.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <linux/lirc.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace IrFormats;

// Lets Format be a column type in the data tables. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(IrFormats::Format)

namespace {

struct Run {
    // Stays -1 when the program does not start, runs out of time or crashes, so such a run cannot
    // pass for an exit code of 0.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// What ir-ctl gave the faked device.
struct Sent {
    int carrierHz = 0;
    // The values of all "send" lines joined in order, pulse and space in turn, beginning with a
    // pulse.
    std::vector<double> us;
};

// Keys a few tens of ms apart and one after a long pause, named in two scripts.
std::vector<ExportSignal> someKeys()
{
    // Each signal ends with its gap: 40, 300 and 100 ms. The first name has a letter outside ASCII
    // and a space, which the exported formats have to carry or replace.
    return {signalOf(QStringLiteral("Lautstärke +"), {9000, 4500, 560, 560, 560, 1690, 560, 40000}, 36000),
            signalOf(QStringLiteral("Power"), {9000, 4500, 560, 1690, 560, 560, 560, 300000}, 36000),
            signalOf(QStringLiteral("Menu"), {889, 889, 1778, 889, 889, 100000}, 36000)};
}

// The kernel's code for the first frame of a signal that has one.
std::optional<IrDecode::KernelCode> kernelCodeIn(const std::vector<double> &us)
{
    // Frames without a kernel code are passed over, so the result may come from a later frame of
    // the train. The optional is empty when no frame has one.
    for (const IrDecode::Frame &frame : IrDecode::decodeTrain(IrDecode::trainFromDurations(us))) {
        if (const std::optional<IrDecode::KernelCode> code = IrDecode::kernelCode(frame))
            return code;
    }
    return std::nullopt;
}

QString codeText(const std::optional<IrDecode::KernelCode> &code)
{
    // A missing code becomes a text of its own, so that a failed comparison of two codes prints
    // something readable.
    return code ? code->protocol + QLatin1Char(':') + code->scancodeText() : QStringLiteral("no kernel code");
}

// A frame of the table's entry with random values in the fields the kernel's scancode
// carries (and in those that have no default).
std::vector<double> randomFrameOf(const Irp::ProtocolEntry &entry, std::mt19937 &random)
{
    const Irp::Protocol protocol = *Irp::parse(entry.irp).protocol;
    const QStringList carried = Irp::kernelScancodeFields(entry);
    Irp::Fields fields;
    for (const Irp::Parameter &parameter : protocol.parameters) {
        // A field that has a default and is not carried by the scancode is left out of the map,
        // which leaves its value to the encoder. The distribution includes both the minimum and
        // the maximum.
        if (carried.contains(parameter.name) || !parameter.defaultValue)
            fields[parameter.name] =
                std::uniform_int_distribution<qint64>(parameter.minimum, parameter.maximum)(random);
    }
    const Irp::EncodeResult encoded = Irp::encode(protocol, fields, 1);
    // An empty vector stands for a failed encoding; the caller checks for it before it uses the
    // frame.
    return encoded.ok() ? encoded.encoding->signal : std::vector<double>();
}

QList<QList<double>> trainsOf(const ImportResult &result)
{
    // The two overloads bring imported and exported signals to the same type, so that QCOMPARE can
    // set them side by side. Names and carriers are left out.
    QList<QList<double>> trains;
    for (const ImportedSignal &signal : result.signalList)
        trains << QList<double>(signal.us.begin(), signal.us.end());
    return trains;
}

QList<QList<double>> trainsOf(const std::vector<ExportSignal> &signalList)
{
    QList<QList<double>> trains;
    for (const ExportSignal &signal : signalList)
        trains << QList<double>(signal.us.begin(), signal.us.end());
    return trains;
}

} // namespace

class TestIrCtlPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exportsParseInEveryLocale_data();
    void exportsParseInEveryLocale();
    void irCtlSendsOurDurations();
    void kernelFramesDecodeToTheirScancodes_data();
    void kernelFramesDecodeToTheirScancodes();
    void keymapKeysSendTheirCodes_data();
    void keymapKeysSendTheirCodes();
    void irCtlCapturesReadBack_data();
    void irCtlCapturesReadBack();
    void irpipeKeepsMode2SignalsApart();
    void irsimreceiveFindsEveryKey();

private:
    QString program(const QString &name);
    QString write(const QString &name, const QByteArray &content);
    Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    QProcessEnvironment fakeDevice(const QString &log, const QString &receive = {});
    Sent sentBy(const QString &log);

    // Holds the files the tests write, the logs and the path of the faked device. It is removed
    // with its content when the test object goes.
    QTemporaryDir m_dir;
    // Counts the files written so far, over all tests, and numbers their names.
    int m_files = 0;
};

void TestIrCtlPrograms::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so they can rely on the directory.
    QVERIFY(m_dir.isValid());
}

QString TestIrCtlPrograms::program(const QString &name)
{
    // Gives an empty string when the program is not on the PATH, which is what the tests take as
    // the sign to skip.
    return QStandardPaths::findExecutable(name);
}

QString TestIrCtlPrograms::write(const QString &name, const QByteArray &content)
{
    // The number keeps files of the same name apart: two calls with "keys.mode2" might write
    // "4-keys.mode2" and "5-keys.mode2". The suffix stays as it was given. A failed write returns
    // an empty path.
    const QString path = m_dir.filePath(QString::number(++m_files) + QLatin1Char('-') + name);
    return writeFile(path, content) ? path : QString();
}

Run TestIrCtlPrograms::run(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // LIRC's file driver leaves a dummy.out where it runs.
    process.setWorkingDirectory(m_dir.path());
    process.start(program, arguments);
    Run result;
    // Also false when the program could not be started. After kill() the second wait lets the
    // process end before the QProcess is destroyed, and the caller gets -1 with no output.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QProcessEnvironment TestIrCtlPrograms::fakeDevice(const QString &log, const QString &receive)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Has the dynamic linker load the library named by the build's FAKE_LIRC_TX ahead of the
    // others, in the child process only, so that its functions are found before those of the same
    // name elsewhere.
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKE_LIRC_TX));
    // Has to be the same path that the tests give to ir-ctl with -d, "lirc0" in the temporary
    // directory.
    environment.insert(QStringLiteral("FAKE_LIRC_DEVICE"), m_dir.filePath(QStringLiteral("lirc0")));
    environment.insert(QStringLiteral("FAKE_LIRC_LOG"), log);
    // Set only for the test that reads from the device; the sending tests leave it out.
    if (!receive.isEmpty())
        environment.insert(QStringLiteral("FAKE_LIRC_RECEIVE"), receive);
    // LC_ALL overrides the other locale variables, so these runs do not depend on the locale of
    // the machine.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

Sent TestIrCtlPrograms::sentBy(const QString &log)
{
    Sent sent;
    QFile file(log);
    // A missing log gives a Sent without durations, which the callers' checks then report.
    if (!file.open(QIODevice::ReadOnly))
        return sent;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // The log has lines such as "carrier 36000" and "send 9000 4500 560". A later carrier
        // replaces an earlier one, while the durations of several sends are added up. The empty
        // text after the last newline matches neither.
        if (words.size() == 2 && words[0] == "carrier")
            sent.carrierHz = words[1].toInt();
        if (words[0] == "send") {
            for (qsizetype i = 1; i < words.size(); ++i)
                sent.us.push_back(words[i].toUInt());
        }
    }
    return sent;
}

void TestIrCtlPrograms::exportsParseInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");

    const std::vector<ExportSignal> keys = someKeys();
    // Written once and used under both locales, so the rows differ only in how ir-ctl reads the
    // same bytes, among them the UTF-8 name of the first key.
    const QByteArray several = exportSignals(Format::IrCtl, keys).text;
    const QByteArray one = exportSignals(Format::IrCtl, {keys[0]}).text;
    const QByteArray noCarrier = exportSignals(Format::IrCtl, {signalOf(QString(), {500, 500, 500}, 0)}).text;
    for (const char *locale : {"C.UTF-8", "C"}) {
        // A file ir-ctl parsed goes on to open the device, which it cannot.
        QTest::addRow("%s, several signals", locale) << locale << "several.irctl" << several << 66;
        QTest::addRow("%s, one signal", locale) << locale << "one.irctl" << one << 66;
        QTest::addRow("%s, no carrier", locale) << locale << "nocarrier.irctl" << noCarrier << 66;
        // And one it could not parse ends there.
        QTest::addRow("%s, broken", locale) << locale << "broken.irctl" << QByteArray("pulse x\n") << 65;
    }
}

void TestIrCtlPrograms::exportsParseInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    const QString irCtl = program(QStringLiteral("ir-ctl"));
    if (irCtl.isEmpty())
        QSKIP("ir-ctl is not installed (v4l-utils)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), locale);
    // Both variables are set, but LC_ALL is the one that decides, whatever the machine has set for
    // single categories.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    // The device path does not exist, so a parsed file stops at opening the device. The test
    // therefore needs neither hardware nor the faked device.
    const Run result = run(irCtl,
                           {QStringLiteral("-d"), QStringLiteral("/nonexistent/path"),
                            QStringLiteral("--send"), write(name, content)},
                           environment);
    QVERIFY2(result.exitCode == exitCode, result.err.constData());
    // The message is checked along with the code, since it shows that the parser was passed, or in
    // the broken case that it was not.
    if (exitCode == 66)
        QVERIFY2(result.err.contains("cannot open"), result.err.constData());
    else
        QVERIFY2(!result.err.contains("cannot open"), result.err.constData());
}

void TestIrCtlPrograms::irCtlSendsOurDurations()
{
    const QString irCtl = program(QStringLiteral("ir-ctl"));
    if (irCtl.isEmpty())
        QSKIP("ir-ctl is not installed (v4l-utils)");
    const QString log = m_dir.filePath(QStringLiteral("sent.log"));
    const QString file = write(QStringLiteral("keys.irctl"), exportSignals(Format::IrCtl, someKeys()).text);
    const Run result =
        run(irCtl,
            {QStringLiteral("-d"), m_dir.filePath(QStringLiteral("lirc0")), QStringLiteral("--send"), file},
            fakeDevice(log));
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const Sent sent = sentBy(log);
    QCOMPARE(sent.carrierHz, 36000);
    // The keys one after another: a gap under 125 ms gets a pause of 125 ms after it, the
    // last gap is not sent.
    const std::vector<double> expected = {9000, 4500, 560,  560,  560, 1690, 560, 40000 + 125000,
                                          9000, 4500, 560,  1690, 560, 560,  560, 300000,
                                          889,  889,  1778, 889,  889};
    // The first gap of 40,000 becomes 165,000 in one value, the second, 300,000, is long enough to
    // stay as it is, and the last, 100,000, is missing. That leaves 8 + 8 + 5 = 21 durations.
    QCOMPARE(sent.us, expected);
}

void TestIrCtlPrograms::kernelFramesDecodeToTheirScancodes_data()
{
    QTest::addColumn<QByteArray>("scancode");
    QTest::addColumn<QString>("protocol");

    QTest::newRow("nec") << QByteArray("nec:0x04fb") << "NEC";
    QTest::newRow("necx") << QByteArray("necx:0x123456") << "NECext";
    // This row and the one above expect the same protocol name, so it is the comparison of the
    // kernel protocol in the test that tells necx from nec32.
    QTest::newRow("nec32") << QByteArray("nec32:0x11223344") << "NECext";
    QTest::newRow("rc5") << QByteArray("rc5:0x1e01") << "RC5";
    // Same address as the row above, 0x1e, but command 0x41 in place of 0x01. It needs a seventh
    // bit, and so the frame is expected as RC5X.
    QTest::newRow("rc5, 7-bit command") << QByteArray("rc5:0x1e41") << "RC5X";
    QTest::newRow("rc6_0") << QByteArray("rc6_0:0x800c") << "RC6";
    QTest::newRow("jvc") << QByteArray("jvc:0x1234") << "JVC";
    QTest::newRow("sharp") << QByteArray("sharp:0x1234") << "Sharp";
    QTest::newRow("sony12") << QByteArray("sony12:0x010015") << "SIRC";
    QTest::newRow("sony15") << QByteArray("sony15:0x970015") << "SIRC15";
    // Three bytes side by side: address 0x1a, extension 0x5b and command 0x15.
    QTest::newRow("sony20") << QByteArray("sony20:0x1a5b15") << "SIRC20";
}

// ir-ctl's own encoder makes the frame; we decode it to the protocol and scancode it was
// given, and our encoder's frame for the same scancode is read back to it too.
void TestIrCtlPrograms::kernelFramesDecodeToTheirScancodes()
{
    QFETCH(QByteArray, scancode);
    QFETCH(QString, protocol);
    const QString irCtl = program(QStringLiteral("ir-ctl"));
    if (irCtl.isEmpty())
        QSKIP("ir-ctl is not installed (v4l-utils)");
    // Each scancode has a log of its own, "nec_0x04fb" for "nec:0x04fb", so a row cannot read what
    // another one sent.
    const QString log =
        m_dir.filePath(QString::fromLatin1(scancode).replace(QLatin1Char(':'), QLatin1Char('_')));
    const Run result = run(irCtl,
                           {QStringLiteral("-d"), m_dir.filePath(QStringLiteral("lirc0")),
                            QStringLiteral("-S"), QString::fromLatin1(scancode)},
                           fakeDevice(log));
    // Anything on the error output fails the row too, even when ir-ctl reports success.
    QVERIFY2(result.exitCode == 0 && result.err.isEmpty(), result.err.constData());
    const Sent sent = sentBy(log);
    QVERIFY(!sent.us.empty());

    const std::optional<KernelScancode> code = parseKernelScancode(scancode);
    QVERIFY(code);
    const std::vector<IrDecode::Frame> frames = IrDecode::decodeTrain(IrDecode::trainFromDurations(sent.us));
    QVERIFY(!frames.empty());
    QCOMPARE(IrDecode::protocolName(frames[0].protocol), protocol);
    // The frame goes back to a kernel protocol and scancode, which are compared with those parsed
    // from the row's text. Our own reading is thus held against what ir-ctl was told to send.
    const std::optional<KernelScancode> decoded = kernelScancodeOf(frames[0]);
    QVERIFY(decoded);
    QCOMPARE(decoded->protocol, code->protocol);
    QCOMPARE(decoded->scancode, code->scancode);
    // The JSON and the information area write the scancode as ir-ctl takes it, as wide
    // as the protocol's layout.
    QCOMPARE(IrDecode::kernelCode(frames[0])->scancodeText().toLatin1(),
             scancode.mid(scancode.indexOf(':') + 1));

    const ScancodeTimings ours = timingsOfScancode(*code);
    // The carriers may differ by a twentieth: with 38,000 Hz from ir-ctl, ours may be up to 1,900
    // Hz off.
    QVERIFY(std::abs(ours.carrierHz - sent.carrierHz) <= sent.carrierHz / 20);
    // As many durations (ours end with the trailing gap), each within the decoders'
    // tolerance; ir-ctl 1.22 stretches Sharp's spaces to 1000 and 2000 µs, which our
    // decoder takes all the same.
    QCOMPARE(ours.us.size(), sent.us.size() + 1);
    // Sharp is left out by the loop's condition, so only its durations go unchecked, not their
    // number. For the others a pulse of 560 µs may differ by 56 + 40 = 96 µs.
    for (size_t i = 0; i < sent.us.size() && protocol != QLatin1String("Sharp"); ++i)
        QVERIFY2(std::abs(ours.us[i] - sent.us[i]) <= sent.us[i] / 10 + 40,
                 qPrintable(QStringLiteral("duration %1: ours %2 µs, ir-ctl's %3 µs")
                                .arg(i)
                                .arg(ours.us[i])
                                .arg(sent.us[i])));
}

void TestIrCtlPrograms::keymapKeysSendTheirCodes_data()
{
    QTest::addColumn<QString>("entry");
    // The rows come from the protocol table itself, so an entry that gains a kernel protocol is
    // tested without a change here.
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        if (entry.kernel)
            QTest::newRow(qPrintable(entry.name)) << entry.name;
    }
}

// A keymap of three buttons of the protocol: ir-keytable's own check accepts it, and for
// each key ir-ctl sends from it the frame that decodes to the button's own code.
void TestIrCtlPrograms::keymapKeysSendTheirCodes()
{
    QFETCH(QString, entry);
    const QString irCtl = program(QStringLiteral("ir-ctl"));
    if (irCtl.isEmpty())
        QSKIP("ir-ctl is not installed (v4l-utils)");
    // Our decoders read StreamZap's frames as RC5-7F's, the same signal, so no keymap holds them.
    if (entry == QLatin1String("StreamZap"))
        QSKIP(qPrintable(entry + QStringLiteral(" frames do not decode as their kernel protocol")));
    // The seed comes from the protocol's name, so the values drawn do not depend on which other
    // rows have run.
    std::mt19937 random(qHash(entry) + 3);
    const QStringList names = {QStringLiteral("Power"), QStringLiteral("Vol+"), QStringLiteral("KEY_MUTE")};
    // In the order of the names above, as the last loop pairs keys[i] with codes[i]. Two labels
    // have to be translated to key codes by the export, and the third is one already.
    const QStringList keys = {QStringLiteral("KEY_POWER"), QStringLiteral("KEY_VOLUMEUP"),
                              QStringLiteral("KEY_MUTE")};
    std::vector<ExportSignal> buttons;
    QStringList codes;
    while (buttons.size() < size_t(names.size())) {
        const std::vector<double> frame = randomFrameOf(*Irp::protocolEntry(entry), random);
        QVERIFY(!frame.empty());
        const QString code = codeText(kernelCodeIn(frame));
        QVERIFY2(kernelCodeIn(frame), qPrintable(entry + QStringLiteral(": our frame has no kernel code")));
        // Random fields may repeat a scancode, above all in protocols with few values. Two buttons
        // with the same code could not be told apart in the keymap, so the frame is drawn again.
        if (codes.contains(code))
            continue;
        codes += code;
        // The number of buttons so far picks the next name, so a frame that was drawn again does
        // not use one up.
        buttons.push_back(signalOf(names[qsizetype(buttons.size())], frame, 36000));
    }
    // The quotes in the remote's name have to be escaped in the TOML text, or the programs below
    // could not read the file.
    const ExportResult keymap = exportSignals(Format::Keymap, buttons, QStringLiteral("living room \"TV\""));
    QVERIFY2(keymap.warnings.isEmpty(), qPrintable(keymap.warnings.join(QLatin1Char('\n'))));
    const QString file = write(QStringLiteral("remote.toml"), keymap.text);

    const QString keytable = program(QStringLiteral("ir-keytable"));
    // ir-keytable is an extra check: without it the test goes on with ir-ctl alone. It only
    // examines the file here and needs no device, so it runs in the plain environment.
    if (!keytable.isEmpty()) {
        const Run check = run(keytable, {QStringLiteral("--test-keymap=") + file},
                              QProcessEnvironment::systemEnvironment());
        QVERIFY2(check.exitCode == 0 && check.err.isEmpty(), check.err.constData());
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // One log for each protocol and key, so that the durations read below belong to this key.
        const QString log = m_dir.filePath(QStringLiteral("%1-%2.log").arg(qHash(entry)).arg(i));
        const Run result = run(irCtl,
                               {QStringLiteral("-d"), m_dir.filePath(QStringLiteral("lirc0")),
                                QStringLiteral("-k"), file, QStringLiteral("-K"), keys[i]},
                               fakeDevice(log));
        // Reached only after the keymap itself has been checked. The protocol is the part of the
        // code before the colon, so "nec:0x04fb" would be reported as "nec".
        if (result.err.contains("no encoder available"))
            QSKIP(qPrintable(
                QStringLiteral("ir-ctl cannot send %1").arg(codes[i].section(QLatin1Char(':'), 0, 0))));
        QVERIFY2(result.exitCode == 0, qPrintable(keymap.text + result.err));
        // Closes the circle: our frame gave the code, the keymap carried it, ir-ctl made its own
        // frame from it, and that frame has to decode to the same text.
        QCOMPARE(codeText(kernelCodeIn(sentBy(log).us)), codes[i]);
    }
}

void TestIrCtlPrograms::irCtlCapturesReadBack_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Format>("format");
    // The same words are printed in two styles, signed numbers by default and "pulse" and "space"
    // lines with --mode2, and each has to be recognised as its own format.
    QTest::newRow("+N -N") << QStringList() << Format::IrCtl;
    QTest::newRow("--mode2") << QStringList{QStringLiteral("--mode2")} << Format::Mode2;
}

// What "ir-ctl -r" prints of a device's words comes back as the presses it saw.
void TestIrCtlPrograms::irCtlCapturesReadBack()
{
    QFETCH(QStringList, options);
    QFETCH(Format, format);
    const QString irCtl = program(QStringLiteral("ir-ctl"));
    if (irCtl.isEmpty())
        QSKIP("ir-ctl is not installed (v4l-utils)");
    // Each word has its type in the top 8 bits and its value in the lower 24. The three presses
    // end with a timeout of 125,000, a space of 200,000 and a timeout of 130,000, while the space
    // of 20,000 stays inside the first press.
    const std::vector<quint32> words = {
        LIRC_MODE2_FREQUENCY | 38000, LIRC_MODE2_PULSE | 9000,   LIRC_MODE2_SPACE | 4500,
        LIRC_MODE2_PULSE | 560,       LIRC_MODE2_SPACE | 20000,  LIRC_MODE2_PULSE | 560,
        LIRC_MODE2_TIMEOUT | 125000,  LIRC_MODE2_PULSE | 600,    LIRC_MODE2_SPACE | 300,
        LIRC_MODE2_PULSE | 700,       LIRC_MODE2_SPACE | 200000, LIRC_MODE2_PULSE | 800,
        LIRC_MODE2_TIMEOUT | 130000};
    // Written as they lie in memory, four bytes each in the machine's byte order, the way a LIRC
    // device hands them over: 13 words, 52 bytes.
    const QString receive =
        write(QStringLiteral("words.bin"),
              QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(words.size() * 4)));
    const Run result =
        run(irCtl,
            QStringList{QStringLiteral("-d"), m_dir.filePath(QStringLiteral("lirc0")), QStringLiteral("-r")}
                + options,
            fakeDevice(m_dir.filePath(QStringLiteral("receive.log")), receive));
    QVERIFY2(!result.out.isEmpty(), result.err.constData());
    QCOMPARE(detectFormat(result.out), std::optional<Format>(format));
    const ImportResult read = importContent(result.out);
    QVERIFY2(!read.error, result.out.constData());
    // A timeout has become the last gap of its press. The frequency word is not a duration and
    // appears only as the carrier checked below.
    QCOMPARE(trainsOf(read),
             (QList<QList<double>>{
                 {9000, 4500, 560, 20000, 560, 125000}, {600, 300, 700, 200000}, {800, 130000}}));
    QCOMPARE(read.signalList[0].carrierHz, 38000);
}

void TestIrCtlPrograms::irpipeKeepsMode2SignalsApart()
{
    const QString irpipe = program(QStringLiteral("irpipe"));
    if (irpipe.isEmpty())
        QSKIP("irpipe is not installed (lirc)");
    const std::vector<ExportSignal> keys = someKeys();
    const QByteArray text = exportSignals(Format::Mode2, keys).text;
    QProcess toBinary;
    QProcess toText;
    toBinary.setStandardInputFile(write(QStringLiteral("keys.mode2"), text));
    toBinary.setStandardOutputProcess(&toText);
    // The link between the two processes has to be set up before either of them starts. The first
    // turns our text into binary, the second turns that back into text.
    toBinary.setWorkingDirectory(m_dir.path());
    toText.setWorkingDirectory(m_dir.path());
    toBinary.start(irpipe, {QStringLiteral("--filter"), QStringLiteral("--text2bin")});
    toText.start(irpipe, {QStringLiteral("--filter"), QStringLiteral("--bin2text")});
    QVERIFY(toBinary.waitForFinished(20000) && toText.waitForFinished(20000));
    // irpipe names each line it cannot take; it takes all of ours.
    QCOMPARE(toBinary.readAllStandardError(), QByteArray());
    const QByteArray back = toText.readAllStandardOutput();
    // The text has to return byte for byte. The comparison after it reads that text and shows that
    // it still falls into the three signals, with their gaps.
    QCOMPARE(back, text);
    QCOMPARE(trainsOf(importContent(back)), trainsOf(keys));
}

// LIRC decodes each key of our mode2 file with the lircd.conf we write for the same keys.
void TestIrCtlPrograms::irsimreceiveFindsEveryKey()
{
    const QString irsimreceive = program(QStringLiteral("irsimreceive"));
    if (irsimreceive.isEmpty())
        QSKIP("irsimreceive is not installed (lirc)");
    const std::vector<ExportSignal> keys = someKeys();
    // The configuration and the data come from the same keys, so a name can be found only if both
    // exports describe the same timings.
    const QString config = write(QStringLiteral("keys.lircd.conf"),
                                 exportSignals(Format::Lirc, keys, QStringLiteral("tv")).text);
    const QString data = write(QStringLiteral("keys.mode2"), exportSignals(Format::Mode2, keys).text);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sends whatever the program puts in the user's cache directory to the temporary one.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.path());
    const Run result = run(irsimreceive, {config, data}, environment);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QList<QByteArray> names;
    for (const QByteArray &line : result.out.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // A decoded key is printed as code, repeat count, button and remote, so the name is the
        // third of four words. Lines of another shape are passed over.
        if (words.size() == 4)
            names << words[2];
    }
    // A space would split the name into two words, so the exported configuration has "_" in its
    // place. The two escaped bytes are the UTF-8 form of "ä". The order is that of the keys in the
    // data file, each found once.
    QCOMPARE(names, (QList<QByteArray>{"Lautst\xC3\xA4rke_+", "Power", "Menu"}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestIrCtlPrograms)
#include "tst_irctl_programs.moc"
