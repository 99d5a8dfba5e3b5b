// A learned remote written for other targets: a kernel keymap (its layout and the
// signals it must leave out, each named) and an Arduino-IRremote sketch, compiled on the
// host against a fake IRremote.hpp that prints what the sketch sends, and read back.

#include "decode/ir_decode.h"
#include "export_signals.h"
#include "formats/ir_formats.h"
#include "test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace IrFormats;

// Lets a test data column hold a list of signals, for addColumn and QFETCH. The macro specialises
// a Qt template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<IrFormats::ExportSignal>)

namespace {

using Fields = std::vector<std::pair<QString, quint64>>;

// Turns protocol fields into durations at the protocol's nominal carrier, so the exporter has to
// decode the timing again to find the code. An empty keyName leaves the key to be found from the
// signal's name.
ExportSignal coded(const QString &name, IrDecode::Protocol protocol, const Fields &fields,
                   const QString &keyName = {})
{
    ExportSignal signal =
        signalOf(name, IrDecode::encode(protocol, fields), IrDecode::nominalCarrierHz(protocol));
    signal.keyName = keyName;
    return signal;
}

// An exitCode of -1 means the program did not start, ran out of time or crashed. In the first two
// cases out and err stay empty, because run() returns before reading them.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and gathers its output, blocking the test meanwhile. Failures are
// reported through the result, so callers check exitCode or the output.
Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // Closing the channel gives the program an end of input after the bytes written; without it a
    // program that reads until the end would wait for more.
    process.closeWriteChannel();
    Run result;
    // The limit is two minutes, since the same function also runs the compiler. A program that
    // could not be started ends up here too.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to go, so that the QProcess is not destroyed while it is
        // still running.
        process.waitForFinished();
        return result;
    }
    // After a crash exitCode() has no meaning, so -1 takes its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// "sendRaw_P KHZ COUNT D1 D2 ...", as the fake IrSender prints a call.
QByteArray sendLine(int kHz, const std::vector<qint64> &durations)
{
    // The count comes before the durations: 38 with {9000, 4500} gives "sendRaw_P 38 2 9000 4500".
    QByteArray line =
        "sendRaw_P " + QByteArray::number(kHz) + ' ' + QByteArray::number(qint64(durations.size()));
    for (qint64 us : durations)
        line += ' ' + QByteArray::number(us);
    return line;
}

// Keeps just the send calls, in order, so that the button list and the serial replies in the same
// output do not disturb the comparison.
QList<QByteArray> sendLinesIn(const QByteArray &output)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("sendRaw_P"))
            lines += line;
    }
    return lines;
}

// Buttons with names a sketch must carry exactly: quotes, a backslash, UTF-8, a name
// that is a C++ keyword, and one that reads as a tick count in other files.
std::vector<ExportSignal> sketchButtons()
{
    // Each list ends with a long gap that the sketch does not send. That is why 100000, which is
    // over the 65535 a uint16_t holds, brings no warning, and why the tests compare without the
    // last value. The carriers are whole kHz within 1 to 255, so they are exported without a
    // warning as well.
    return {signalOf(QStringLiteral("Power"), {9000, 4500, 560, 1690, 560, 40000}, 38000),
            signalOf(QStringLiteral("Lautstärke \"+\" \\"), {889, 889, 1778, 889, 889, 100000}, 36000),
            signalOf(QStringLiteral("int"), {2400, 600, 1200, 600, 600, 45000}, 40000),
            signalOf(QStringLiteral("Ticks"), {300, 700, 300, 50000}, 56000)};
}

} // namespace

// The keymap tests compare text and warnings in memory. The sketch is tested in two ways: compiled
// and run to see what it sends, and imported again to see that names, durations and carriers
// survive. Warning texts are compared word for word, so rewording one in the exporter means
// changing the data here.
class TestRemoteExports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keymapGroupsCodesByProtocol();
    void keymapNamesWhatItLeavesOut_data();
    void keymapNamesWhatItLeavesOut();
    void keymapIsNotRead();
    void sketchSendsEachButtonByName();
    void sketchReadsBackWithItsNames();
    void sketchWarnsWhatTheBoardCannotHold_data();
    void sketchWarnsWhatTheBoardCannotHold();

private:
    // Shared by the whole run and removed with its contents when the test object is destroyed; it
    // holds the sketch, the host program's source and the built program.
    QTemporaryDir m_dir;
};

void TestRemoteExports::initTestCase()
{
    // Qt Test runs initTestCase() once before the others, and a failure here keeps them from
    // running without a directory.
    QVERIFY(m_dir.isValid());
}

// One table a decoder and variant, in the order the signals name them; names stand for
// keys, an explicit key goes first, and the remote's name is a TOML string.
void TestRemoteExports::keymapGroupsCodesByProtocol()
{
    // Vol+ comes last but joins Power in the first table, since both are plain nec. KEY_MUTE's S
    // of 0x05 is not the complement of D, so it becomes necx with a table of its own. The
    // scancodes join the fields bytewise: D 0x04 and F 0x08 give 0x0408, D 5 and F 12 give 0x050c,
    // and D, S, F give 0x040510.
    const ExportResult keymap = exportSignals(
        Format::Keymap,
        {coded(QStringLiteral("Power"), IrDecode::Protocol::Nec, {{"D", 0x04}, {"F", 0x08}}),
         coded(QStringLiteral("Guide"), IrDecode::Protocol::Rc5, {{"D", 5}, {"F", 12}}),
         coded(QStringLiteral("KEY_MUTE"), IrDecode::Protocol::NecExt,
               {{"D", 0x04}, {"S", 0x05}, {"F", 0x10}}),
         coded(QStringLiteral("Vol+"), IrDecode::Protocol::Nec, {{"D", 0x04}, {"F", 0x09}}, "KEY_F13")},
        QStringLiteral("TV \"A\""));
    QVERIFY2(keymap.warnings.isEmpty(), qPrintable(keymap.warnings.join(QLatin1Char('\n'))));
    // Comparing the whole text also fixes the table order, the blank line between tables, the
    // escaped quotes and the number of hex digits in a scancode.
    QCOMPARE(keymap.text, QByteArray("[[protocols]]\n"
                                     "name = \"TV \\\"A\\\"\"\n"
                                     "protocol = \"nec\"\n"
                                     "variant = \"nec\"\n"
                                     "[protocols.scancodes]\n"
                                     "0x0408 = \"KEY_POWER\"\n"
                                     "0x0409 = \"KEY_F13\"\n"
                                     "\n"
                                     "[[protocols]]\n"
                                     "name = \"TV \\\"A\\\"\"\n"
                                     "protocol = \"rc-5\"\n"
                                     "variant = \"rc5\"\n"
                                     "[protocols.scancodes]\n"
                                     "0x050c = \"KEY_EPG\"\n"
                                     "\n"
                                     "[[protocols]]\n"
                                     "name = \"TV \\\"A\\\"\"\n"
                                     "protocol = \"nec\"\n"
                                     "variant = \"necx\"\n"
                                     "[protocols.scancodes]\n"
                                     "0x040510 = \"KEY_MUTE\"\n"));
}

// Each row gives the signals, the complete list of warnings in order, and the scancode lines that
// must remain.
void TestRemoteExports::keymapNamesWhatItLeavesOut_data()
{
    QTest::addColumn<std::vector<ExportSignal>>("signalList");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QByteArrayList>("lines");

    // A signal that exports cleanly as 0x0102. Beside a rejected one it shows that leaving a
    // signal out does not stop the rest.
    const ExportSignal power = coded(QStringLiteral("Power"), IrDecode::Protocol::Nec, {{"D", 1}, {"F", 2}});
    QTest::newRow("undecoded")
        << std::vector<ExportSignal>{signalOf(QStringLiteral("Odd"), {700, 300, 900, 40000}), power}
        << QStringList{QStringLiteral("Odd: does not decode as a protocol, and a keymap holds "
                                      "decoded codes only: left out")}
        << QByteArrayList{"0x0102 = \"KEY_POWER\""};
    // The only signal is dropped, so a second warning about the empty file follows the one that
    // names the signal.
    QTest::newRow("not the kernel's protocol")
        << std::vector<ExportSignal>{coded(QStringLiteral("Power"), IrDecode::Protocol::Samsung32,
                                           {{"D", 7}, {"S", 7}, {"F", 2}})}
        << QStringList{QStringLiteral("Power: Samsung32 is a protocol the kernel does not decode: left out"),
                       QStringLiteral("no signal has a kernel code and a key: the file holds none")}
        << QByteArrayList{};
    // The signal decodes, but its name matches no input key. The warning therefore tells the code,
    // 0x0103, that would be lost.
    QTest::newRow("no key")
        << std::vector<ExportSignal>{coded(QStringLiteral("Netflix"), IrDecode::Protocol::Nec,
                                           {{"D", 1}, {"F", 3}}),
                                     power}
        << QStringList{QStringLiteral(
               "Netflix: no key: name it after a Linux input key (KEY_POWER, KEY_VOLUMEUP, "
               "...) or choose its key: nec:0x0103 left out")}
        << QByteArrayList{"0x0102 = \"KEY_POWER\""};
    // The same signal and name as in the row before; the chosen key alone is enough to keep it.
    QTest::newRow("chosen key") << std::vector<ExportSignal>{coded(
        QStringLiteral("Netflix"), IrDecode::Protocol::Nec, {{"D", 1}, {"F", 3}},
        QStringLiteral("KEY_MEDIA"))}
                                << QStringList{} << QByteArrayList{"0x0103 = \"KEY_MEDIA\""};
    // A name that already is a BTN_ code is used as it stands, just like a KEY_ one.
    QTest::newRow("a name that is a button") << std::vector<ExportSignal>{coded(
        QStringLiteral("BTN_LEFT"), IrDecode::Protocol::Nec, {{"D", 1}, {"F", 3}})}
                                             << QStringList{} << QByteArrayList{"0x0103 = \"BTN_LEFT\""};
    // A chosen key that is malformed, here with small letters and a space, gets its own warning
    // instead of the one for a missing key.
    QTest::newRow("chosen key not a key")
        << std::vector<ExportSignal>{coded(QStringLiteral("Netflix"), IrDecode::Protocol::Nec,
                                           {{"D", 1}, {"F", 3}}, QStringLiteral("media key")),
                                     power}
        << QStringList{QStringLiteral(
               "Netflix: media key is not a Linux input key (KEY_ or BTN_ and capitals): "
               "left out")}
        << QByteArrayList{"0x0102 = \"KEY_POWER\""};
    // A copy has the same durations and so the same scancode. The first signal keeps the code, and
    // the warning names both.
    ExportSignal again = power;
    again.name = QStringLiteral("Standby");
    QTest::newRow("same scancode") << std::vector<ExportSignal>{power, again}
                                   << QStringList{QStringLiteral(
                                          "Standby: nec:0x0102 is the code of \"Power\" already: left out")}
                                   << QByteArrayList{"0x0102 = \"KEY_POWER\""};
    // The same key on two codes is a remote with two buttons for one thing: both kept.
    ExportSignal other = coded(QStringLiteral("On/Off"), IrDecode::Protocol::Nec, {{"D", 1}, {"F", 4}});
    // Both names lead to KEY_POWER, while F 2 and F 4 give 0x0102 and 0x0104. Scancodes have to be
    // unique in a table, keys do not.
    QTest::newRow("same key, two codes")
        << std::vector<ExportSignal>{power, other} << QStringList{}
        << QByteArrayList{"0x0102 = \"KEY_POWER\"", "0x0104 = \"KEY_POWER\""};
}

void TestRemoteExports::keymapNamesWhatItLeavesOut()
{
    QFETCH(std::vector<ExportSignal>, signalList);
    QFETCH(QStringList, warnings);
    QFETCH(QByteArrayList, lines);
    // No remote name is passed; the name line is not compared here, as the loop below keeps
    // scancode lines only.
    const ExportResult keymap = exportSignals(Format::Keymap, signalList);
    QCOMPARE(keymap.warnings, warnings);
    QByteArrayList scancodes;
    for (const QByteArray &line : keymap.text.split('\n')) {
        // The headers and the name, protocol and variant lines do not start with "0x", so this
        // picks out the scancode entries.
        if (line.startsWith("0x"))
            scancodes += line;
    }
    QCOMPARE(scancodes, lines);
}

// The keymap is a format for writing only, and three ways in must agree on that: the readable
// flag, detection from content, and a direct import.
void TestRemoteExports::keymapIsNotRead()
{
    const QByteArray keymap =
        exportSignals(Format::Keymap,
                      {coded(QStringLiteral("Power"), IrDecode::Protocol::Nec, {{"D", 1}, {"F", 2}})})
            .text;
    QVERIFY(!isReadable(Format::Keymap));
    QVERIFY(!detectFormat(keymap));
    // Naming the format skips detection, so the refusal has to come from the import itself, with
    // an error and no signals.
    const ImportResult read = importAs(Format::Keymap, keymap);
    QVERIFY(read.error);
    QVERIFY(read.signalList.empty());
}

// The sketch as a host program: sendButton sends each button's durations at its carrier
// and refuses a name it does not know; the serial example sends the line typed.
void TestRemoteExports::sketchSendsEachButtonByName()
{
    QString compiler;
    // The first compiler found on the path is used; findExecutable() returns an empty string for
    // one that is not there.
    for (const char *name : {"g++", "c++", "clang++"}) {
        compiler = QStandardPaths::findExecutable(QLatin1String(name));
        if (!compiler.isEmpty())
            break;
    }
    // A machine without a compiler skips this test instead of failing it; QSKIP also leaves the
    // function.
    if (compiler.isEmpty())
        QSKIP("no host C++ compiler (g++, c++ or clang++) to build the sketch with");
    const std::vector<ExportSignal> buttons = sketchButtons();
    const ExportResult sketch = exportSignals(Format::ArduinoSketch, buttons, QStringLiteral("den"));
    QVERIFY2(sketch.warnings.isEmpty(), qPrintable(sketch.warnings.join(QLatin1Char('\n'))));
    // The name matters: host.cpp includes "remote.ino" from its own directory.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("remote.ino")), sketch.text));
    // Stands in for the board's runtime: setup() once, then a sendButton() for each argument with
    // its result printed, then loop() for as long as serial input remains. Each loop() has to
    // consume input, or the program would not end. The source includes nothing but the sketch, so
    // std::printf and Serial must arrive through the sketch's own includes.
    QVERIFY(
        writeFile(m_dir.filePath(QStringLiteral("host.cpp")),
                  "#include \"remote.ino\"\n"
                  "int main(int argc, char **argv)\n{\n"
                  "    setup();\n"
                  "    for (int i = 1; i < argc; ++i)\n"
                  "        std::printf(\"sendButton %s\\n\", sendButton(argv[i]) ? \"true\" : \"false\");\n"
                  "    while (Serial.available())\n"
                  "        loop();\n"
                  "}\n"));
    const QString program = m_dir.filePath(QStringLiteral("host"));
    // With -Werror a mere warning in the generated sketch fails the test. The -I directory is
    // where the fake IRremote.hpp is found.
    const Run build =
        run(compiler, {QStringLiteral("-std=c++17"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
                       QStringLiteral("-Werror"), QStringLiteral("-I") + QStringLiteral(FAKE_IRREMOTE),
                       m_dir.filePath(QStringLiteral("host.cpp")), QStringLiteral("-o"), program});
    QVERIFY2(build.exitCode == 0, build.err.constData());

    // One run for each button, so the output holds exactly one send and a wrong button cannot hide
    // among others.
    for (const ExportSignal &button : buttons) {
        const Run sent = run(program, {button.name});
        QVERIFY2(sent.exitCode == 0, sent.err.constData());
        // Drops the trailing gap: Power has six values and five are sent. The carrier is compared
        // in whole kHz, 38000 / 1000 = 38.
        std::vector<qint64> durations(button.us.begin(), button.us.end() - 1);
        QCOMPARE(sendLinesIn(sent.out), QList<QByteArray>{sendLine(button.carrierHz / 1000, durations)});
        // Checks the end of the output, because setup() prints before the result.
        QVERIFY(sent.out.endsWith("sendButton true\n"));
    }
    // The button is called "Power", so this also shows that names are matched with regard to case;
    // nothing may be sent.
    const Run unknown = run(program, {QStringLiteral("power")});
    QVERIFY(sendLinesIn(unknown.out).isEmpty());
    QVERIFY(unknown.out.endsWith("sendButton false\n"));

    // One line ends in CR LF and the other in LF. The CR must not count as part of the name, or
    // "int" would not be found.
    const Run typed = run(program, {}, "int\r\nNope\n");
    QCOMPARE(sendLinesIn(typed.out), QList<QByteArray>{sendLine(40, {2400, 600, 1200, 600, 600})});
    QVERIFY2(typed.out.contains("Sent int\nNo button named Nope\n"), typed.out.constData());
    // setup() lists the buttons by their names.
    QVERIFY2(typed.out.contains(buttons[1].name.toUtf8() + '\n'), typed.out.constData());
}

void TestRemoteExports::sketchReadsBackWithItsNames()
{
    std::vector<ExportSignal> buttons = sketchButtons();
    // A second Power forces the exporter to rename one; the loop below expects the later one to
    // become Power_2.
    buttons.push_back(signalOf(QStringLiteral("Power"), {500, 500, 500, 30000}, 38000));
    const ExportResult sketch = exportSignals(Format::ArduinoSketch, buttons);
    // The sketch is written as ArduinoSketch but recognised as IrRemote, the format that reads it.
    QCOMPARE(detectFormat(sketch.text), std::optional<Format>(Format::IrRemote));
    const ImportResult read = importContent(sketch.text);
    QVERIFY2(!read.error, qPrintable(read.error ? read.error->expected : QString()));
    QCOMPARE(read.signalList.size(), buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Only the last button is renamed. The others return unchanged, even the one with quotes
        // and a backslash, which could not be a C++ identifier.
        const QString name = i + 1 == buttons.size() ? QStringLiteral("Power_2") : buttons[i].name;
        QCOMPARE(read.signalList[i].name, name);
        // The trailing gap was not written, so what is read back is one value shorter than what
        // was exported.
        QCOMPARE(read.signalList[i].us, std::vector<double>(buttons[i].us.begin(), buttons[i].us.end() - 1));
        QCOMPARE(read.signalList[i].carrierHz, buttons[i].carrierHz);
    }
    // Other files' arrays keep their own names, a comment above them or not.
    const ImportResult plain = importContent("// Power\nuint16_t rawData[3] = {100, 200, 300};\n");
    // The comment above this array is not taken for a name: the array's identifier wins.
    QCOMPARE(plain.signalList.at(0).name, QStringLiteral("rawData"));
}

void TestRemoteExports::sketchWarnsWhatTheBoardCannotHold_data()
{
    QTest::addColumn<std::vector<ExportSignal>>("signalList");
    QTest::addColumn<QStringList>("warnings");
    // signalOf() is called without a carrier here and no warning follows, unlike the row below
    // that passes 0.
    QTest::newRow("fits") << std::vector<ExportSignal>{signalOf(QStringLiteral("A"), {500, 500, 500, 30000})}
                          << QStringList{};
    // Only the 70000 is too long; it is written as 65535 so that it does not wrap around in 16
    // bits.
    QTest::newRow("long space")
        << std::vector<ExportSignal>{signalOf(QStringLiteral("A"), {500, 70000, 500, 30000})}
        << QStringList{QStringLiteral(
               "A: 1 durations over 65535 µs: a uint16_t holds at most 65535 (written as 65535)")};
    // 455000 Hz is 455 kHz, above the largest whole number of kHz allowed, so 255 is sent.
    QTest::newRow("carrier beyond a byte of kHz")
        << std::vector<ExportSignal>{signalOf(QStringLiteral("A"), {500, 500, 500, 30000}, 455000)}
        << QStringList{
               QStringLiteral("A: carrier 455000 Hz: sendRaw_P sends whole kHz from 1 to 255, so 255 kHz")};
    // A carrier of 0 means none is known, and 38 kHz is taken in its place.
    QTest::newRow("no carrier") << std::vector<ExportSignal>{signalOf(QStringLiteral("A"),
                                                                      {500, 500, 500, 30000}, 0)}
                                << QStringList{QStringLiteral("A: no carrier: sent at 38 kHz")};
    // The first button keeps the name, and the later one gets a suffix so that sendButton() can
    // tell them apart.
    QTest::newRow("same name twice") << std::vector<ExportSignal>{signalOf(QStringLiteral("A"), {500, 30000}),
                                                                  signalOf(QStringLiteral("A"), {600, 30000})}
                                     << QStringList{QStringLiteral(
                                            "A: an earlier button has that name: sent by the name \"A_2\"")};
    // An empty name could not be asked for, so a numbered one is made up and reported.
    QTest::newRow("no name") << std::vector<ExportSignal>{signalOf(QString(), {500, 30000})}
                             << QStringList{QStringLiteral(
                                    "a signal without a name is sent by the name \"button_1\"")};
    // 12289 durations of 2 bytes pass the 24 KB an Uno leaves for them.
    std::vector<double> durations(12290, 500);
    // Of the 12290 values the last is the unsent gap. The other 12289 take 2 bytes each, 24578 in
    // all, which is a single duration over 24 × 1024 = 24576.
    QTest::newRow("more than an Uno's flash")
        << std::vector<ExportSignal>{signalOf(QStringLiteral("A"), durations)}
        << QStringList{
               QStringLiteral("the durations take 24578 bytes of flash: an Arduino Uno has about 24576 to "
                              "spare for them (a Mega or an ESP32 has far more)")};
}

// Each of these problems is a warning and not a refusal, so the export must still hold every
// signal of the row.
void TestRemoteExports::sketchWarnsWhatTheBoardCannotHold()
{
    QFETCH(std::vector<ExportSignal>, signalList);
    QFETCH(QStringList, warnings);
    const ExportResult sketch = exportSignals(Format::ArduinoSketch, signalList);
    QCOMPARE(sketch.warnings, warnings);
    // Written all the same, and read back.
    QCOMPARE(importContent(sketch.text).signalList.size(), signalList.size());
}

// A core application without a GUI is enough here, so the test needs no display.
QTEST_GUILESS_MAIN(TestRemoteExports)
#include "tst_remote_exports.moc"
