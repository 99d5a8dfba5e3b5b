// The protocol table: every entry parses, sends and reads back its own fields through a
// receiver's disturbance, and where the kernel has the protocol, the frames `ir-ctl -S`
// sends for the entry's scancode layout read back to the fields the scancode came from.

#include "irp/protocol_table.h"
#include "receiver_view.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>
#include <optional>
#include <random>

namespace {

using Durations = std::vector<double>;

Irp::Protocol parsed(const Irp::ProtocolEntry &entry)
{
    const Irp::ParseResult result = Irp::parse(entry.irp);
    if (!result.ok())
        qFatal("%s does not parse: %s at %d", qPrintable(entry.name), qPrintable(result.error.message),
               result.error.position);
    return *result.protocol;
}

qint64 randomIn(const Irp::Parameter &parameter, std::mt19937 &random)
{
    return std::uniform_int_distribution<qint64>(parameter.minimum, parameter.maximum)(random);
}

// Whether a signal without repeats carries every field: some protocols send fields only
// in the repeated frame, between fixed start and end frames, and Epson sends some only in
// its repeats and others only in its final frame.
bool sentWithoutRepeats(const Irp::Protocol &protocol, const Irp::Fields &fields, const Durations &once)
{
    for (const Irp::Parameter &parameter : protocol.parameters) {
        Irp::Fields other = fields;
        other[parameter.name] =
            parameter.minimum
            + (fields[parameter.name] - parameter.minimum + 1) % (parameter.maximum - parameter.minimum + 1);
        const Irp::EncodeResult changed = Irp::encode(protocol, other, 0);
        if (changed.ok() && changed.encoding->signal == once)
            return false;
    }
    return true;
}

// Whether the ending is sent as the repeat is, but for its final gap.
bool endsLikeARepeat(const Irp::Encoding &encoding)
{
    const Durations &ending = encoding.ending;
    const Durations &repeat = encoding.repeat;
    return !ending.empty() && ending.size() == repeat.size()
           && std::equal(ending.begin(), ending.end() - 1, repeat.begin());
}

// The scancode the kernel's decoder reports for the first frame of a signal, for the
// protocols Debian's ir-ctl has no encoder for, following the kernel's decoders:
// - xmp: each space after a 210 µs mark is a nibble, 760 µs and 136 µs a step; of the 16
//   nibbles of the two half frames, each half's nibbles and 15 sum to 15 (mod 16), nibbles
//   0 and 2 equal nibbles 8 and 11, and the scancode is nibbles 6 7 0 2 12 13 14 15.
// - rcmm12/24/32: after a 417 µs mark and a 278 µs space, each space after a 167 µs mark
//   is two bits, msb first (278, 444, 611, 778 µs); of 32 bits, bit 15 is a toggle and
//   not in the scancode unless bits 19 and 18 are both set.
std::optional<qint64> kernelReading(const QString &irCtlName, const Durations &signal)
{
    const auto step = [](double space, double first, double each) { return qRound((space - first) / each); };
    if (irCtlName == QLatin1String("xmp")) {
        std::vector<int> n;
        for (size_t i = 1; i < signal.size() && n.size() < 16; i += 2) {
            if (signal[i] < 3000)
                n.push_back(step(signal[i], 760, 136));
        }
        if (n.size() != 16)
            return std::nullopt;
        const int sum1 = 15 + std::accumulate(n.begin(), n.begin() + 8, 0);
        const int sum2 = 15 + std::accumulate(n.begin() + 8, n.end(), 0);
        if (sum1 % 16 != 15 || sum2 % 16 != 15 || n[0] != n[8] || n[2] != n[11])
            return std::nullopt;
        qint64 scancode = 0;
        for (const int index : {6, 7, 0, 2, 12, 13, 14, 15})
            scancode = scancode << 4 | n[size_t(index)];
        return scancode;
    }
    const int bits = irCtlName == QLatin1String("rcmm12")   ? 12
                     : irCtlName == QLatin1String("rcmm24") ? 24
                                                            : 32;
    if (signal.size() < size_t(bits + 3))
        return std::nullopt;
    qint64 value = 0;
    for (int pair = 0; pair < bits / 2; ++pair) {
        const int two = step(signal[size_t(3 + 2 * pair)], 278, 166.7);
        if (two < 0 || two > 3)
            return std::nullopt;
        value = value << 2 | two;
    }
    if (bits == 32 && (value & 0xc0000) != 0xc0000)
        value &= ~qint64(0x8000);
    return value;
}

QString fieldText(const Irp::Fields &fields)
{
    QStringList words;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        words << it.key() + QLatin1Char('=') + QString::number(*it);
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestProtocolTable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesParseUnderUniqueNames();
    void namesFieldsForPeople();
    void decodesWhatItEncodes_data();
    void decodesWhatItEncodes();
    void kernelScancodesFollowTheLayout();
    void irCtlFramesReadBackToTheirFields_data();
    void irCtlFramesReadBackToTheirFields();
    void kernelReadsWhatWeSend_data();
    void kernelReadsWhatWeSend();

private:
    QTemporaryDir m_dir;
};

void TestProtocolTable::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestProtocolTable::entriesParseUnderUniqueNames()
{
    QSet<QString> names;
    QSet<QString> flipperNames;
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        QVERIFY2(!entry.name.isEmpty(), qPrintable(entry.irp));
        QVERIFY2(!names.contains(entry.name), qPrintable(entry.name + QStringLiteral(" twice")));
        names << entry.name;
        const Irp::ParseResult result = Irp::parse(entry.irp);
        QVERIFY2(result.ok(), qPrintable(QStringLiteral("%1: %2 at %3")
                                             .arg(entry.name, result.error.message)
                                             .arg(result.error.position)));
        QVERIFY2(!result.protocol->parameters.empty(),
                 qPrintable(entry.name + QStringLiteral(" has no fields")));
        QCOMPARE(Irp::protocolEntry(entry.name), &entry);
        // One Flipper protocol reads as one entry, so a Flipper file maps back.
        if (!entry.flipperName.isEmpty()) {
            QVERIFY2(!flipperNames.contains(entry.flipperName), qPrintable(entry.flipperName));
            flipperNames << entry.flipperName;
        }
        if (!entry.kernel)
            continue;
        QVERIFY(!entry.kernel->irCtlName.isEmpty() && !entry.kernel->keymapProtocol.isEmpty());
        // The layout reads only the protocol's fields and definitions.
        const QStringList read = Irp::kernelScancodeFields(entry);
        QVERIFY2(!read.isEmpty(), qPrintable(entry.name + QStringLiteral(": ") + entry.kernel->scancode));
        for (const QString &name : read)
            QVERIFY2(result.protocol->parameter(name) || result.protocol->definition(name),
                     qPrintable(QStringLiteral("%1 reads %2").arg(entry.name, name)));
    }
    QVERIFY(!Irp::protocolEntry(QStringLiteral("no such protocol")));
}

void TestProtocolTable::namesFieldsForPeople()
{
    const Irp::ProtocolEntry *rc5x = Irp::protocolEntry(QStringLiteral("RC5x"));
    QVERIFY(rc5x);
    QCOMPARE(rc5x->fieldName(QStringLiteral("D")), QStringLiteral("system"));
    QCOMPARE(rc5x->fieldName(QStringLiteral("S")), QStringLiteral("command"));
    QCOMPARE(rc5x->fieldName(QStringLiteral("T")), QStringLiteral("toggle"));
    const Irp::ProtocolEntry *nec = Irp::protocolEntry(QStringLiteral("NEC1"));
    QVERIFY(nec);
    QCOMPARE(nec->fieldName(QStringLiteral("D")), QStringLiteral("address"));
    QCOMPARE(nec->fieldName(QStringLiteral("F")), QStringLiteral("command"));
    QCOMPARE(nec->fieldName(QStringLiteral("S")), QStringLiteral("subdevice"));
    // A field no one named keeps its letter rather than a made-up word.
    const Irp::ProtocolEntry *cable = Irp::protocolEntry(QStringLiteral("G.I.Cable"));
    QVERIFY(cable);
    QCOMPARE(cable->fieldName(QStringLiteral("C")), QStringLiteral("C"));
}

void TestProtocolTable::decodesWhatItEncodes_data()
{
    QTest::addColumn<QString>("name");
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable())
        QTest::newRow(qPrintable(entry.name)) << entry.name;
}

void TestProtocolTable::decodesWhatItEncodes()
{
    QFETCH(QString, name);
    const Irp::ProtocolEntry &entry = *Irp::protocolEntry(name);
    const Irp::Protocol protocol = parsed(entry);
    std::mt19937 random(qHash(name));
    for (int round = 0; round < 300; ++round) {
        Irp::Fields fields;
        for (const Irp::Parameter &parameter : protocol.parameters)
            fields[parameter.name] = randomIn(parameter, random);
        const Irp::EncodeResult once = Irp::encode(protocol, fields, 0);
        QVERIFY2(once.ok(), qPrintable(fieldText(fields) + QStringLiteral(": ") + once.error));
        const bool needsRepeat = !sentWithoutRepeats(protocol, fields, once.encoding->signal);
        const int repeats = int(random() % 3) + (needsRepeat ? 1 : 0);
        const Irp::EncodeResult sent = Irp::encode(protocol, fields, repeats);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        const Irp::DecodeResult read = Irp::decode(
            protocol, ReceiverView::disturb(sent.encoding->signal, random, ReceiverView::share(protocol)));
        const QString context = QStringLiteral("%1, %2 repeats").arg(fieldText(fields)).arg(repeats);
        QVERIFY2(read.ok, qPrintable(context + QStringLiteral(": ") + read.error));
        if (read.fields.size() < fields.size() && endsLikeARepeat(*sent.encoding)) {
            // Epson's final frame with F1=~T1 and F2=~T2 is one more repeat but for its cut
            // final gap: the fields only it carries cannot be told, the others must agree.
            for (auto it = read.fields.constBegin(); it != read.fields.constEnd(); ++it)
                QVERIFY2(fields.value(it.key()) == *it,
                         qPrintable(context + QStringLiteral(" read as ") + fieldText(read.fields)));
            continue;
        }
        QVERIFY2(read.fields == fields,
                 qPrintable(context + QStringLiteral(" read as ") + fieldText(read.fields)));
    }
}

void TestProtocolTable::kernelScancodesFollowTheLayout()
{
    // Values worked by hand from the kernel's layouts.
    struct Case {
        const char *name;
        Irp::Fields fields;
        qint64 scancode;
    };
    const Case cases[] = {
        {"NEC1", {{"D", 0x04}, {"F", 0x08}}, 0x0408},
        {"NEC1-f16", {{"D", 0x04}, {"S", 0x12}, {"F", 0xbeef}}, 0x1204beef},
        {"Sony20", {{"D", 0x1a}, {"S", 0x5c}, {"F", 0x33}}, 0x1a5c33},
        {"RC5x", {{"D", 0x1f}, {"S", 0x7f}, {"F", 0x3f}}, 0x1f7f3f},
        {"MCE", {{"D", 0x04}, {"S", 0x0f}, {"F", 0x0c}, {"T", 1}}, 0x800f040c},
        {"StreamZap", {{"D", 0x01}, {"F", 0x02}, {"T", 1}}, 0x2042},
        {"RC6-6-32", {{"OEM1", 0x12}, {"OEM2", 0x34}, {"D", 0x56}, {"F", 0x78}}, 0x12345678},
        {"XMP", {{"D", 0x12}, {"S", 0x34}, {"F", 0x5678}}, 0x12345678},
        {"XMP-1", {{"D", 0x12}, {"S", 0x34}, {"F", 0x56}}, 0x12345600},
        {"XMP-2", {{"D", 0x12}, {"S", 0x34}, {"F", 0x56}}, 0x12340056},
        {"Nokia12", {{"D", 0xa}, {"F", 0xbc}}, 0xabc},
        {"Nokia", {{"D", 0x01}, {"S", 0x02}, {"F", 0x03}}, 0x010203},
        // The toggle leaves the scancode unless S's bits 3 and 2 are set.
        {"Nokia32", {{"D", 0x25}, {"S", 0x40}, {"T", 1}, {"X", 0x11}, {"F", 0x22}}, 0x25401122},
        {"Nokia32", {{"D", 0x25}, {"S", 0x0c}, {"T", 1}, {"X", 0x11}, {"F", 0x22}}, 0x250c9122},
    };
    for (const Case &c : cases) {
        const Irp::ProtocolEntry *entry = Irp::protocolEntry(QString::fromLatin1(c.name));
        QVERIFY2(entry, c.name);
        const Irp::ScancodeResult result = Irp::kernelScancode(*entry, parsed(*entry), c.fields);
        QVERIFY2(result.scancode, qPrintable(result.error));
        QCOMPARE(*result.scancode, c.scancode);
    }
    // NEC1's S takes its default, 255-D, which is the frame the kernel's nec layout means.
    const Irp::ProtocolEntry *nec = Irp::protocolEntry(QStringLiteral("NEC1-f16"));
    const Irp::ScancodeResult defaulted = Irp::kernelScancode(*nec, parsed(*nec), {{"D", 0x04}, {"F", 1}});
    QCOMPARE(defaulted.scancode, std::optional<qint64>(0xfb040001));
    // A field with neither a value nor a default is named, not guessed.
    const Irp::ScancodeResult missing = Irp::kernelScancode(*nec, parsed(*nec), {{"D", 0x04}});
    QVERIFY(!missing.scancode);
    QVERIFY2(missing.error.contains(QLatin1Char('F')), qPrintable(missing.error));
    const Irp::ProtocolEntry *denon = Irp::protocolEntry(QStringLiteral("Denon"));
    QVERIFY(!Irp::kernelScancode(*denon, parsed(*denon), {{"D", 1}, {"F", 1}}).scancode);
}

void TestProtocolTable::irCtlFramesReadBackToTheirFields_data()
{
    QTest::addColumn<QString>("name");
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        if (entry.kernel)
            QTest::newRow(qPrintable(entry.name)) << entry.name;
    }
}

// ir-ctl's own encoder makes each frame from the scancode our layout computes; the
// entry's notation has to read the fields back. Fields the layout does not carry take
// their defaults, as the kernel's frame has them; one without a default (a toggle) is
// ir-ctl's choice.
void TestProtocolTable::irCtlFramesReadBackToTheirFields()
{
    QFETCH(QString, name);
    const QString irCtl = QStandardPaths::findExecutable(QStringLiteral("ir-ctl"));
    if (irCtl.isEmpty())
        QSKIP("ir-ctl is not installed (v4l-utils)");
    const Irp::ProtocolEntry &entry = *Irp::protocolEntry(name);
    const Irp::Protocol protocol = parsed(entry);
    const QStringList carried = Irp::kernelScancodeFields(entry);
    std::mt19937 random(qHash(name) + 1);
    for (int round = 0; round < 25; ++round) {
        Irp::Fields fields;
        for (const Irp::Parameter &parameter : protocol.parameters) {
            if (carried.contains(parameter.name))
                fields[parameter.name] = randomIn(parameter, random);
        }
        const Irp::ScancodeResult scancode = Irp::kernelScancode(entry, protocol, fields);
        QVERIFY2(scancode.scancode, qPrintable(scancode.error));
        const QString argument =
            QStringLiteral("%1:0x%2").arg(entry.kernel->irCtlName).arg(quint64(*scancode.scancode), 0, 16);

        const QString log = m_dir.filePath(QStringLiteral("%1-%2.log").arg(round).arg(qHash(name)));
        QFile::remove(log);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKE_LIRC_TX));
        environment.insert(QStringLiteral("FAKE_LIRC_DEVICE"), m_dir.filePath(QStringLiteral("lirc0")));
        environment.insert(QStringLiteral("FAKE_LIRC_LOG"), log);
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(irCtl, {QStringLiteral("-d"), m_dir.filePath(QStringLiteral("lirc0")),
                              QStringLiteral("-S"), argument});
        QVERIFY2(process.waitForFinished(20000), qPrintable(argument));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        if (errors.contains(QLatin1String("no encoder available")))
            QSKIP(qPrintable(QStringLiteral("ir-ctl cannot send %1; kernelReadsWhatWeSend checks its layout")
                                 .arg(entry.kernel->irCtlName)));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(argument + QStringLiteral(": ") + errors));
        // ir-ctl warns when the kernel would report another scancode or protocol.
        QVERIFY2(!errors.contains(QLatin1String("will be decoded as")), qPrintable(errors));

        QFile file(log);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(argument + QStringLiteral(": nothing sent")));
        Durations sent;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            for (qsizetype i = 1; words[0] == "send" && i < words.size(); ++i)
                sent.push_back(words[i].toDouble());
        }
        QVERIFY2(!sent.empty(), qPrintable(argument));

        const Irp::DecodeResult read = Irp::decode(protocol, sent);
        QVERIFY2(read.ok,
                 qPrintable(QStringLiteral("%1 (%2): %3").arg(argument, fieldText(fields), read.error)));
        const Irp::FieldsResult expected = Irp::withDefaults(protocol, fields);
        QVERIFY2(expected.fields, qPrintable(expected.error));
        for (auto it = expected.fields->constBegin(); it != expected.fields->constEnd(); ++it)
            QVERIFY2(read.fields.value(it.key()) == *it,
                     qPrintable(QStringLiteral("%1 (%2) read as %3")
                                    .arg(argument, fieldText(*expected.fields), fieldText(read.fields))));
        // And what was read gives the scancode sent.
        QCOMPARE(Irp::kernelScancode(entry, protocol, read.fields).scancode, scancode.scancode);
    }
}

void TestProtocolTable::kernelReadsWhatWeSend_data()
{
    QTest::addColumn<QString>("name");
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        const QString irCtl = entry.kernel ? entry.kernel->irCtlName : QString();
        if (irCtl == QLatin1String("xmp") || irCtl.startsWith(QLatin1String("rcmm")))
            QTest::newRow(qPrintable(entry.name)) << entry.name;
    }
}

// Where ir-ctl cannot send a protocol, our frame is read the way the kernel's decoder
// reads it: the scancode it reports has to be the one the layout computes.
void TestProtocolTable::kernelReadsWhatWeSend()
{
    QFETCH(QString, name);
    const Irp::ProtocolEntry &entry = *Irp::protocolEntry(name);
    const Irp::Protocol protocol = parsed(entry);
    std::mt19937 random(qHash(name) + 2);
    for (int round = 0; round < 100; ++round) {
        Irp::Fields fields;
        for (const Irp::Parameter &parameter : protocol.parameters) {
            if (!parameter.defaultValue || parameter.memory)
                fields[parameter.name] = randomIn(parameter, random);
        }
        const Irp::EncodeResult sent = Irp::encode(protocol, fields, 1);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        const Irp::ScancodeResult scancode = Irp::kernelScancode(entry, protocol, fields);
        QVERIFY2(scancode.scancode, qPrintable(scancode.error));
        const std::optional<qint64> read = kernelReading(entry.kernel->irCtlName, sent.encoding->signal);
        QVERIFY2(read, qPrintable(fieldText(fields) + QStringLiteral(": the kernel reads no frame")));
        QVERIFY2(*read == *scancode.scancode,
                 qPrintable(QStringLiteral("%1: the kernel reads 0x%2, the layout gives 0x%3")
                                .arg(fieldText(fields))
                                .arg(*read, 0, 16)
                                .arg(*scancode.scancode, 0, 16)));
    }
}

QTEST_GUILESS_MAIN(TestProtocolTable)
#include "tst_protocol_table.moc"
