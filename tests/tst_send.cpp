// Sending: a signal made into what a transmitter takes, the exact calls a kernel IR
// transmitter gets, the lines and replies of the receiver's LED, and signals made from a
// protocol's fields.

#include "decode/ir_decode.h"
#include "pseudo_terminal.h"
#include "send/lirc_transmitter.h"
#include "send/serial_sending.h"
#include "send/serial_transmitter.h"
#include "send/signal_maker.h"
#include "send/transmitters.h"
#include "test_support.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <linux/lirc.h>

#include <atomic>
#include <cerrno>
#include <thread>

using namespace Sending;

namespace {

using Values = std::vector<quint32>;

// A kernel transmitter that records every call; errno values to fail with are set per call.
class RecordingDevice : public DeviceCalls {
public:
    // A test clears bits here to take the other paths: without the duty cycle bit, for example, no
    // duty call may be made.
    quint32 deviceFeatures = LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER | LIRC_CAN_SET_SEND_DUTY_CYCLE;
    // Zero lets a call succeed; any other value becomes errno and makes that call return -1.
    int openError = 0;
    int carrierError = 0;
    int writeError = 0;
    // One entry per call, in order and with its arguments, so that comparing the whole list also
    // catches an extra, missing or misplaced call.
    QStringList calls;

    int open(const QString &path) override
    {
        calls << QStringLiteral("open %1").arg(path);
        // No file stands behind descriptor 7. It only has to be recognisable, so that "close 7"
        // shows that the descriptor handed out here came back.
        return fail(openError, 7);
    }
    int features(int, quint32 *value) override
    {
        calls << QStringLiteral("features");
        *value = deviceFeatures;
        return 0;
    }
    int setCarrier(int, quint32 hz) override
    {
        calls << QStringLiteral("carrier %1").arg(hz);
        return fail(carrierError, 0);
    }
    // The percentage arrives as a whole number: a transmission's duty cycle of 0.33 is recorded as
    // "duty 33".
    int setDutyCycle(int, quint32 percent) override
    {
        calls << QStringLiteral("duty %1").arg(percent);
        return 0;
    }
    long write(int, const quint32 *values, size_t count) override
    {
        QStringList words;
        for (size_t i = 0; i < count; ++i)
            words << QString::number(values[i]);
        calls << QStringLiteral("write %1").arg(words.join(QLatin1Char(' ')));
        // Success returns the bytes taken, as write(2) does, not the number of values: five values
        // give 20.
        return fail(writeError, long(count * sizeof(quint32)));
    }
    void close(int fd) override { calls << QStringLiteral("close %1").arg(fd); }
    // Pauses are recorded instead of slept, so a signal with long gaps is tested at once and the
    // length of each wait can be compared.
    void sleepUs(quint64 us) override { calls << QStringLiteral("wait %1").arg(us); }

private:
    // Sets errno on success too, to 0, so an earlier call's error cannot be taken for this one's.
    // T follows the success value, which gives -1 the caller's own return type.
    template <typename T> T fail(int error, T success)
    {
        errno = error;
        return error ? T(-1) : success;
    }
};

// Leaves the duty cycle at 0; a test that looks at the duty cycle builds its Transmission itself.
Transmission transmission(const Values &us, int carrierHz = 38000)
{
    return Transmission{us, carrierHz, 0};
}

} // namespace

class TestSend : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the rows of the slot of the same name plus _data, so the two must
    // be renamed together.
    void signalsBecomeTransmissions_data();
    void signalsBecomeTransmissions();
    void longTransmissionsAreCutAtSpaces();
    void aKernelTransmitterGetsTheExactCalls();
    void transmittersAreTheDevicesThatSend();
    void kernelFailuresSayWhatToDo_data();
    void kernelFailuresSayWhatToDo();
    void ledLinesKeepWithinTheReceiversLimits();
    void repliesAreFoundBetweenRecords();
    void theReceiverAnswersEachLine();
    void signalsAreMadeFromFields_data();
    void signalsAreMadeFromFields();
    void everyProtocolMakesSignalsThatDecodeToItsFields();
    void aRealTransmitterSends();
};

void TestSend::signalsBecomeTransmissions_data()
{
    QTest::addColumn<std::vector<double>>("us");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<Values>("expected");
    QTest::addColumn<QString>("error");
    // Shows rounding both ways, 900.4 and 899.6 both to 900, and that the last gap is dropped
    // because nothing follows it.
    QTest::newRow("trailing gap left off")
        << std::vector<double>{900.4, 450, 899.6, 20000} << 1 << Values{900, 450, 900} << QString();
    // Three copies of four values make 12, less the gap after the last copy: 11 values.
    QTest::newRow("copies apart by the gap")
        << std::vector<double>{500, 300, 500, 9000} << 3
        << Values{500, 300, 500, 9000, 500, 300, 500, 9000, 500, 300, 500} << QString();
    // A signal without a gap of its own gets 100000 µs between its copies.
    QTest::newRow("ends on a mark") << std::vector<double>{500} << 2 << Values{500, 100000, 500} << QString();
    // Plain rounding would turn 0.3 into 0, a duration of nothing, so it is raised to 1.
    QTest::newRow("tiny values become 1")
        << std::vector<double>{0.3, 2, 1} << 1 << Values{1, 2, 1} << QString();
    // In rows with an error the expected values stay empty; the test returns before it compares
    // them.
    QTest::newRow("no mark") << std::vector<double>{} << 1 << Values{} << "the signal has no mark to send";
    QTest::newRow("negative") << std::vector<double>{500, -2, 500} << 1 << Values{}
                              << "a signal's durations must be above 0 µs";
}

void TestSend::signalsBecomeTransmissions()
{
    QFETCH(std::vector<double>, us);
    QFETCH(int, repeats);
    QFETCH(Values, expected);
    QFETCH(QString, error);
    // Carrier and duty cycle are the same for every row, as they must come through unchanged
    // whatever the durations are.
    const auto made = transmissionOf(us, 36000, 0.33, repeats);
    if (!error.isEmpty()) {
        // std::get throws if the variant holds the other alternative, so a signal made where an
        // error is due cannot pass.
        QCOMPARE(std::get<QString>(made), error);
        return;
    }
    const auto &sent = std::get<Transmission>(made);
    QCOMPARE(sent.us, expected);
    QCOMPARE(sent.carrierHz, 36000);
    QCOMPARE(sent.dutyCycle, 0.33);
}

void TestSend::longTransmissionsAreCutAtSpaces()
{
    // Five marks of 100 µs 1000 µs apart, at most 4 values a piece.
    const Transmission five = transmission({100, 1000, 100, 1000, 100, 1000, 100, 1000, 100});
    // A piece has to end on a mark, so of the 4 values allowed only 3 are used. The nine values
    // split as 3, a space, 3, a space, 1.
    const std::vector<Piece> pieces = piecesOf(five, 4, 100000);
    QCOMPARE(pieces.size(), size_t(3));
    QCOMPARE(pieces[0].us, (Values{100, 1000, 100}));
    QCOMPARE(pieces[0].gapAfterUs, 1000u);
    QCOMPARE(pieces[2].us, (Values{100}));
    // Nothing follows the last piece, so there is nothing to wait for.
    QCOMPARE(pieces[2].gapAfterUs, 0u);
    // A space longer than a piece may hold is always a cut; a mark too long for the
    // total stands alone.
    const std::vector<Piece> cut = piecesOf(transmission({100, 70000, 100, 10, 5000}), 100, 3000, 65535);
    // The 70000 µs space is above the 65535 limit and cuts first. Then 100 + 10 + 5000 = 5110 µs
    // is above the total of 3000, so the 10 µs space cuts too. The 5000 µs mark cannot be divided
    // and goes alone. The limit of 100 values never comes into play.
    QCOMPARE(cut.size(), size_t(3));
    QCOMPARE(cut[1].us, (Values{100}));
    QCOMPARE(cut[2].us, (Values{5000}));
}

void TestSend::aKernelTransmitterGetsTheExactCalls()
{
    RecordingDevice device;
    const Transmission nec{{9000, 4500, 560, 1690, 560}, 38000, 0.33};
    // The bare name "lirc1" is looked up under /dev, while the full path used further down is
    // taken as it is.
    QCOMPARE(sendThroughLirc(device, QStringLiteral("lirc1"), nec), std::nullopt);
    QCOMPARE(device.calls, (QStringList{"open /dev/lirc1", "features", "carrier 38000", "duty 33",
                                        "write 9000 4500 560 1690 560", "close 7"}));

    // Without duty cycle control the duty is not set; a signal longer than one write
    // allows goes in pieces with the space between them waited for.
    device.calls.clear();
    device.deviceFeatures = LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER;
    Values twoSeconds;
    // Five marks of 400000 µs with four spaces of 100000 µs. Two marks and their space would take
    // 900000 µs, which is too long for one write, so each mark is written alone.
    for (int n = 0; n < 4; ++n)
        twoSeconds.insert(twoSeconds.end(), {400000, 100000});
    // The closing mark makes the count odd, so the signal begins and ends with a mark.
    twoSeconds.push_back(400000);
    QCOMPARE(sendThroughLirc(device, QStringLiteral("/dev/lirc0"), {twoSeconds, 36000, 0.5}), std::nullopt);
    QCOMPARE(device.calls,
             (QStringList{"open /dev/lirc0", "features", "carrier 36000", "write 400000", "wait 100000",
                          "write 400000", "wait 100000", "write 400000", "wait 100000", "write 400000",
                          "wait 100000", "write 400000", "close 7"}));
}

// lirc0 only receives, lirc1 only transmits (rc-core gives it no protocols), lirc2
// receives and its features say it sends too.
void TestSend::transmittersAreTheDevicesThatSend()
{
    QTemporaryDir root;
    const QString dev = root.filePath(QStringLiteral("dev"));
    const QString rc = root.filePath(QStringLiteral("rc"));
    for (const char *node : {"lirc0", "lirc1", "lirc2"})
        QVERIFY(writeFile(dev + QLatin1Char('/') + QLatin1String(node)));
    // The number after DRV_NAME=driver differs per device, so the names compared below also show
    // that each node was matched with its own driver.
    for (const char *node : {"0", "1", "2"}) {
        QVERIFY(QDir().mkpath(rc + QStringLiteral("/rc%1/lirc%1").arg(QLatin1String(node))));
        QVERIFY(writeFile(rc + QStringLiteral("/rc%1/uevent").arg(QLatin1String(node)),
                          QByteArray("DRV_NAME=driver") + node + "\n"));
    }
    // rc1 gets no protocols file, and that is all that sets the transmit-only device apart in
    // these trees.
    QVERIFY(writeFile(rc + QStringLiteral("/rc0/protocols"), "[nec]\n"));
    QVERIFY(writeFile(rc + QStringLiteral("/rc2/protocols"), "[nec]\n"));

    // The base class gives every device the same features. This one remembers the path opened last
    // and chooses the features by it, since the descriptor is 7 for all of them; the calls are
    // still recorded by the base.
    class ByPath : public RecordingDevice {
    public:
        // Holds one path only, so it relies on devices being opened and asked one after the other.
        QString opened;
        int open(const QString &path) override
        {
            opened = path;
            return RecordingDevice::open(path);
        }
        int features(int fd, quint32 *value) override
        {
            deviceFeatures = opened.endsWith(QLatin1String("lirc2"))
                                 ? quint32(LIRC_CAN_SEND_PULSE | LIRC_CAN_REC_MODE2)
                                 : quint32(LIRC_CAN_REC_MODE2);
            return RecordingDevice::features(fd, value);
        }
    } device;
    QStringList names;
    for (const KernelTransmitter &transmitter : kernelTransmitters(device, dev, rc))
        names << transmitter.name;
    // If lirc1 were asked, it would answer here that it only receives. Its place in the list
    // therefore comes from the missing protocols alone.
    QCOMPARE(names, (QStringList{"lirc1 (driver1)", "lirc2 (driver2)"}));
    // The transmit-only device is offered without being opened; the others are closed again.
    QCOMPARE(device.calls.filter(QStringLiteral("open")),
             (QStringList{"open " + dev + "/lirc0", "open " + dev + "/lirc2"}));
    // lirc0 is closed as well, although it was turned down.
    QCOMPARE(device.calls.filter(QStringLiteral("close")).size(), 2);
}

// Each row makes a single step go wrong and leaves the others working, so the message can only
// come from that step. The expected text is a part of the message, not all of it.
void TestSend::kernelFailuresSayWhatToDo_data()
{
    QTest::addColumn<int>("openError");
    QTest::addColumn<quint32>("features");
    QTest::addColumn<int>("carrierError");
    QTest::addColumn<int>("writeError");
    QTest::addColumn<QString>("expected");
    const quint32 sends = LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER;
    QTest::newRow("no such device") << ENOENT << sends << 0 << 0 << "there is no such device";
    QTest::newRow("permission") << EACCES << sends << 0 << 0 << "Permission denied";
    // QtTest checks at run time that a value has its column's type, hence the cast of the plain
    // constant to quint32.
    QTest::newRow("receives only") << 0 << quint32(LIRC_CAN_REC_MODE2) << 0 << 0
                                   << "cannot send: it only receives";
    QTest::newRow("carrier") << 0 << sends << EINVAL << 0 << "does not support a 38000 Hz carrier";
    // Open and carrier succeed and only the write fails, as when a device is unplugged in between.
    QTest::newRow("gone") << 0 << sends << 0 << ENODEV << "the device is gone";
}

void TestSend::kernelFailuresSayWhatToDo()
{
    QFETCH(int, openError);
    QFETCH(quint32, features);
    QFETCH(int, carrierError);
    QFETCH(int, writeError);
    QFETCH(QString, expected);
    RecordingDevice device;
    device.openError = openError;
    device.deviceFeatures = features;
    device.carrierError = carrierError;
    device.writeError = writeError;
    // /dev/lirc9 need not exist, since the recording device opens nothing.
    const std::optional<QString> failure =
        sendThroughLirc(device, QStringLiteral("/dev/lirc9"), transmission({560, 560, 560}));
    QVERIFY(failure);
    QVERIFY2(failure->contains(expected), qPrintable(*failure));
    QVERIFY2(failure->contains(QStringLiteral("/dev/lirc9")), qPrintable(*failure));
    // An opened device is closed whatever happened.
    QCOMPARE(device.calls.contains(QStringLiteral("close 7")), openError == 0);
}

void TestSend::ledLinesKeepWithinTheReceiversLimits()
{
    const auto lines = sendLines(transmission({9000, 4500, 560, 70000, 560}));
    const auto &pieces = std::get<QList<LinePiece>>(lines);
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(pieces[0].line, "t 38000 9000 4500 560\n");
    // The time the LED is busy with this line: 9000 + 4500 + 560 µs, without the gap that follows.
    QCOMPARE(pieces[0].durationUs, quint64(14060));
    QCOMPARE(pieces[0].gapAfterUs, 70000u);
    QCOMPARE(pieces[1].line, "t 38000 560\n");

    // 1201 values go as three lines of at most 600.
    const auto manyLines = sendLines(transmission(Values(1201, 500)));
    int values = 0;
    for (const LinePiece &piece : std::get<QList<LinePiece>>(manyLines)) {
        // A line with n values has n + 1 spaces, one before the carrier and one before each value:
        // "t 38000 560" has two spaces and one value.
        const int count = int(piece.line.count(' ')) - 1;
        // An odd count means that the line begins and ends with a mark, so at most 599 of the 600
        // values can be used. Lines of 599, 599 and 1 with two spaces between them make 1201.
        QVERIFY(count <= MaxLineValues && count % 2 == 1);
        values += count;
    }
    QCOMPARE(values, 1201 - 2); // two spaces became waits between lines

    QVERIFY(
        std::get<QString>(sendLines(transmission({560}, 455000))).contains(QStringLiteral("30 to 60 kHz")));
    // As a space, 70000 µs became a wait between two lines; a mark cannot be replaced by a wait,
    // so the same length is an error here.
    QVERIFY(std::get<QString>(sendLines(transmission({70000}))).contains(QStringLiteral("70000 µs mark")));
}

void TestSend::repliesAreFoundBetweenRecords()
{
    // One reader takes all the input below, because it has to keep the "O" of an unfinished line
    // until "K" arrives.
    ReplyReader reader;
    // A record holding "OK" digits never counts; a reply may come in pieces.
    QVERIFY(reader.take("s 32800 25 e\r\nO").isEmpty());
    // This reply ends in a bare line feed and the next one in CR LF; both count as a line end.
    const QList<Reply> first = reader.take("K\n");
    QCOMPARE(first.size(), 1);
    QVERIFY(first[0].ok);
    // Four lines, of which the record and the noise must yield nothing.
    const QList<Reply> more = reader.take("NO 3\r\ns 1 2 3 e\nNO\nnoise\n");
    QCOMPARE(more.size(), 2);
    QVERIFY(!more[0].ok);
    QCOMPARE(more[0].reason, 3);
    // A NO without a number is reported as reason 0.
    QCOMPARE(more[1].reason, 0);
    QCOMPARE(refusalText(3), QStringLiteral("the carrier is out of its range"));
}

void TestSend::theReceiverAnswersEachLine()
{
    PseudoTerminal receiver;
    QVERIFY(receiver.isValid());
    QSerialPort port(receiver.path());
    QVERIFY(port.open(QIODevice::ReadWrite));

    // The receiver reads each line and answers it after a record of its own.
    std::atomic<int> answered = 0;
    // Filled by the board's thread without a lock. The test reads it only after answered has
    // reached 3, when the thread appends no more.
    QByteArray heard;
    std::atomic<bool> silent = false;
    std::thread board([&] {
        QByteArray line;
        // Ends the thread even if the lines it waits for never come.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && answered < 3) {
            char byte;
            if (::read(receiver.master(), &byte, 1) != 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            heard += byte;
            if (byte != '\n')
                continue;
            if (!silent) {
                // The first line is accepted, with a record ahead of the OK that the sender has to
                // skip; the second is refused with reason 4.
                const QByteArray reply = answered == 0 ? "s 32800 e\r\nOK\r\n" : "NO 4\r\n";
                (void)!::write(receiver.master(), reply.constData(), size_t(reply.size()));
            }
            // Raised only after the reply was chosen by the old value, and for unanswered lines
            // too, or the loop would not reach 3.
            ++answered;
        }
    });
    // A failed check returns from the test early, and destroying a std::thread that was not joined
    // ends the program. The guard stops the loop and joins on every way out.
    const auto finish = qScopeGuard([&] {
        answered = 3;
        board.join();
    });
    QCOMPARE(sendThroughSerial(port, receiver.path(), transmission({900, 450, 900})), std::nullopt);
    const std::optional<QString> refused = sendThroughSerial(port, receiver.path(), transmission({900}));
    QVERIFY(refused && refused->contains(QStringLiteral("a duration is out of its range")));
    // Set before the third line goes out, so the board sees it when it has read that line.
    silent = true;
    const std::optional<QString> unanswered = sendThroughSerial(port, receiver.path(), transmission({900}));
    QVERIFY(unanswered && unanswered->contains(QStringLiteral("this receiver cannot send")));
    QTRY_COMPARE(answered.load(), 3);
    QCOMPARE(heard, "t 38000 900 450 900\nt 38000 900\nt 38000 900\n");
}

void TestSend::signalsAreMadeFromFields_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("error");
    // Lower case protocol and field names and a hexadecimal value are all accepted.
    QTest::newRow("Flipper's name") << "nec" << QStringList{"D=4", "f=0x08"} << QString();
    QTest::newRow("table's name") << "Sony12" << QStringList{"D=1", "F=21"} << QString();
    QTest::newRow("out of range") << "NEC" << QStringList{"D=4", "F=256"}
                                  << "F=256 is outside 0..255 (command)";
    QTest::newRow("missing") << "RC5" << QStringList{"F=1"} << "RC5 needs D (system, 0..31)";
    // The message says NEC1 although the row asks for NEC: the name is an alias, and messages use
    // the name in the table.
    QTest::newRow("unknown field") << "NEC" << QStringList{"Q=1"} << "NEC1 has no field Q";
    QTest::newRow("no assignment") << "NEC" << QStringList{"D4"} << "\"D4\" is no FIELD=VALUE";
}

void TestSend::signalsAreMadeFromFields()
{
    QFETCH(QString, protocol);
    QFETCH(QStringList, words);
    QFETCH(QString, error);
    // An unknown name gives a null pointer, so this is checked before the choice is dereferenced.
    const ProtocolChoice *choice = findSignalProtocol(protocol);
    QVERIFY(choice);
    const ParsedFields fields = parseFieldAssignments(*choice, words);
    // An error may come from parsing the words or from making the signal. Both end up in one
    // result, so a row need not say which step refuses it.
    const MakeResult made =
        fields.error.isEmpty() ? makeSignal(*choice, fields.fields) : MakeResult{{}, fields.error};
    if (!error.isEmpty()) {
        QVERIFY2(made.error.startsWith(error), qPrintable(made.error));
        return;
    }
    QVERIFY2(made.signal, qPrintable(made.error));
    // An even count means that the signal still ends with its gap, which transmissionOf() later
    // leaves off.
    QCOMPARE(made.signal->us.size() % 2, size_t(0));
    QVERIFY(made.signal->carrierHz > 0);
}

// Random fields of every protocol Flipper Zero also sends make a signal whose decoded
// fields make the same frame again.
void TestSend::everyProtocolMakesSignalsThatDecodeToItsFields()
{
    // The fixed seed gives the same fields on every run, so a failure can be repeated.
    QRandomGenerator random(20261218);
    int checked = 0;
    for (const ProtocolChoice &protocol : signalProtocols()) {
        if (protocol.flipperName.isEmpty())
            continue;
        for (int press = 0; press < 5; ++press) {
            std::vector<std::pair<QString, qint64>> fields;
            // Fields with a default are left for makeSignal() to fill in. The others are drawn
            // from the whole range, both ends included: for 0..255 the bound is 256, and bounded()
            // stays below it.
            for (const FieldChoice &field : protocol.fields)
                if (!field.hasDefault)
                    fields.emplace_back(
                        field.letter,
                        field.minimum + qint64(random.bounded(quint64(field.maximum - field.minimum) + 1)));
            const MakeResult made = makeSignal(protocol, fields);
            QVERIFY2(made.signal, qPrintable(protocol.name + QStringLiteral(": ") + made.error));
            IrDecode::PulseTrain train;
            // Durations alternate from a mark on, so even places are marks and odd ones spaces.
            for (size_t i = 0; i < made.signal->us.size(); ++i)
                train.pulses.push_back({i % 2 == 0, made.signal->us[i]});
            const std::vector<IrDecode::Frame> frames = IrDecode::decodeTrain(train);
            QVERIFY2(!frames.empty(), qPrintable(protocol.name));
            // The decoded fields, encoded again, give the same frame up to its last mark (the
            // table and the decoders may round a unit differently: 564 or 562.5 µs).
            const std::vector<double> again =
                IrDecode::encode(IrDecode::protocolName(frames.front()), frames.front().fields);
            // Also keeps the loop below within the made signal, which it reads at the same places.
            QVERIFY2(again.size() >= 2 && again.size() <= made.signal->us.size(), qPrintable(protocol.name));
            // The last value, the closing gap, is left out. A unit of 562.5 µs may be off by 16.9
            // µs; the floor of 2 µs matters only for durations below about 67 µs.
            for (size_t i = 0; i + 1 < again.size(); ++i)
                QVERIFY2(std::abs(again[i] - made.signal->us[i]) <= std::max(2.0, again[i] * 0.03),
                         qPrintable(QStringLiteral("%1 %2: %3")
                                        .arg(protocol.name)
                                        .arg(i)
                                        .arg(IrDecode::describeFrames(frames).join(QLatin1Char(' ')))));
            ++checked;
        }
    }
    // Without this the test would pass with nothing checked if no protocol had a Flipper name.
    QVERIFY(checked > 0);
}

// Only where KESMORA_TEST_LIRC_TX_DEVICE names a transmitter: an NEC press goes out.
void TestSend::aRealTransmitterSends()
{
    const QString device = qEnvironmentVariable("KESMORA_TEST_LIRC_TX_DEVICE");
    // QSKIP leaves the test and reports it as skipped, so a machine without a transmitter does not
    // count as a pass.
    if (device.isEmpty())
        QSKIP("KESMORA_TEST_LIRC_TX_DEVICE names no kernel IR transmitter");
    const MakeResult made = makeSignal(*findSignalProtocol(QStringLiteral("NEC")), {{"D", 4}, {"F", 8}});
    QVERIFY(made.signal);
    const auto transmission = transmissionOf(made.signal->us, made.signal->carrierHz);
    // The system's own calls take the recorder's place here; the sending code above them is the
    // same.
    const std::unique_ptr<DeviceCalls> calls = systemDeviceCalls();
    const std::optional<QString> failure =
        sendThroughLirc(*calls, device, std::get<Transmission>(transmission));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSend)
#include "tst_send.moc"
