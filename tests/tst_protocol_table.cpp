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

qint64 randomIn(const Irp::ParameterSpec &spec, std::mt19937 &random)
{
    return std::uniform_int_distribution<qint64>(spec.minimum, spec.maximum)(random);
}

// Whether a signal without repeats carries the fields at all: some protocols send them
// only in the repeated frame, between fixed start and end frames.
bool sentWithoutRepeats(const Irp::Protocol &protocol, const Irp::Fields &fields, const Durations &once)
{
    Irp::Fields others;
    for (const Irp::ParameterSpec &spec : protocol.parameters)
        others[spec.name] =
            spec.minimum + (fields[spec.name] - spec.minimum + 1) % (spec.maximum - spec.minimum + 1);
    const Irp::EncodeResult other = Irp::encode(protocol, others, 0);
    return !other.ok() || other.encoding->signal != once;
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
        for (const Irp::ParameterSpec &spec : protocol.parameters)
            fields[spec.name] = randomIn(spec, random);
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
        {"MCE", {{"D", 0x04}, {"S", 0x0f}, {"F", 0x0c}, {"T", 1}}, 0x800f840c},
        {"StreamZap", {{"D", 0x01}, {"F", 0x02}, {"T", 1}}, 0x2042},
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
        for (const Irp::ParameterSpec &spec : protocol.parameters) {
            if (carried.contains(spec.name))
                fields[spec.name] = randomIn(spec, random);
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
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(argument + QStringLiteral(": ")
                            + QString::fromLocal8Bit(process.readAllStandardError())));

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

QTEST_GUILESS_MAIN(TestProtocolTable)
#include "tst_protocol_table.moc"
