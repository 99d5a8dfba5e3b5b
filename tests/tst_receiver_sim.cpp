// The simulated receiver playing a remote: each line typed on its standard input presses
// the button it names, and the record that arrives on the device decodes to that button.

#include "decode/ir_decode.h"

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TestReceiverSim : public QObject {
    Q_OBJECT

private slots:
    void typedButtonNamesArePressed();
};

namespace {

// The records that arrive on the device until count "e"s have come, or nothing for 10 s.
QList<QByteArray> readRecords(int device, int count)
{
    QByteArray bytes;
    QDeadlineTimer deadline(10000);
    while (bytes.count('e') < count && !deadline.hasExpired()) {
        char buffer[4096];
        const ssize_t n = ::read(device, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
        else
            QTest::qWait(10);
    }
    QList<QByteArray> records;
    for (const QByteArray &framed : bytes.split('e'))
        if (framed.startsWith('s'))
            records << framed.mid(1);
    return records;
}

} // namespace

void TestReceiverSim::typedButtonNamesArePressed()
{
    QProcess sim;
    sim.start(QStringLiteral(RECEIVER_SIM),
              {QStringLiteral("--remote"), QStringLiteral(DEMO_REMOTE), QStringLiteral("--fast")});
    QVERIFY(sim.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 10000));
    const QByteArray path = sim.readLine().trimmed();
    const int device = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY2(device >= 0, path.constData());
    termios raw;
    ::tcgetattr(device, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(device, TCSANOW, &raw);
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 10000));
    QVERIFY(sim.readLine().startsWith("buttons: Power, Mute, Vol+, Vol-,"));

    // A name, a name held for two repeats, an empty line for the next button, a name the
    // remote does not have, and one in other letters.
    sim.write("Vol+\nMute x2\n\nNetflix\nvol-\n");
    const QList<QByteArray> records = readRecords(device, 5);
    ::close(device);
    sim.closeWriteChannel();
    QVERIFY(sim.waitForFinished());
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(sim.readAllStandardError().contains("no button \"Netflix\""));

    const QList<quint64> commands{0x02, 0x09, 0x09, 0x02, 0x03};
    QCOMPARE(records.size(), commands.size());
    for (int n = 0; n < records.size(); ++n) {
        const IrDecode::Decoding decoding = IrDecode::decodeRecord(records[n], IrDecode::DefaultUnitUs);
        QVERIFY(!decoding.frames.empty());
        const IrDecode::Frame &frame = decoding.frames.front();
        QCOMPARE(frame.protocol, IrDecode::Protocol::Nec);
        QCOMPARE(frame.address, quint64(0x04));
        QCOMPARE(frame.command, commands[n]);
    }
}

QTEST_GUILESS_MAIN(TestReceiverSim)
#include "tst_receiver_sim.moc"
