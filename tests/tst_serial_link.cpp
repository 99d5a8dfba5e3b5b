/*
 * Runs a SerialLink against a pseudo-terminal whose master end plays the receiver, and checks
 * opening, reading, writing, changing the port and losing the device. Bytes written to the master
 * reach the link through the event loop; it announces them with RxChar, and the Receiver helper
 * reads them as the window would and keeps bytes, counts and events for comparison. Tests
 * therefore wait with the QTRY macros, and where nothing more may arrive they let the event loop
 * catch up or send a sentinel first. Each test makes its own terminal and link, so none depends on
 * another.
 */
#include "capture/serial_link.h"
#include "pseudo_terminal.h"
#include "test_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// Takes bytes the way the window does: one read of at most its 1025-byte area per
// notification, and records what happened in order.
struct Receiver {
    // Both handlers hold this, so a Receiver has to stay where it was made for as long as the link
    // signals.
    explicit Receiver(SerialLink &link)
        : link(link)
    {
        QObject::connect(&link, &SerialLink::RxChar, &link, [this](qint64 count) {
            events << QByteArrayLiteral("RxChar");
            counts << count;
            // Leaves the bytes in the link while their counts are still noted. Tests use it to
            // reach the state where data has arrived but nobody has read it.
            if (hold)
                return;
            char area[1025];
            // With 5000 bytes waiting this takes 1025 and returns, so the link has to announce the
            // rest again or a burst would never arrive whole.
            const qint64 wanted = qMin<qint64>(count, sizeof area);
            const qint64 got = this->link.Read(area, wanted);
            // Counts a failed read as well, since -1 also differs from what was asked for.
            if (got != wanted)
                shortReads++;
            if (got > 0)
                bytes.append(area, got);
        });
        QObject::connect(&link, &SerialLink::deviceLost, &link, [this](const QString &message) {
            events << QByteArrayLiteral("deviceLost");
            lossMessages << message;
            // Asked inside the handler, because what matters is whether the link already calls
            // itself closed at the moment it reports the loss.
            connectedAtLoss = this->link.Connected();
        });
    }

    SerialLink &link;
    bool hold = false;
    QByteArray bytes;
    QList<qint64> counts;
    QList<QByteArray> events;
    QStringList lossMessages;
    // Starts as true so that a check for false cannot pass unless a loss was really reported.
    bool connectedAtLoss = true;
    int shortReads = 0;
};

// A link open on a fresh pseudo-terminal, read the way the window reads it.
struct OpenLink {
    // The order of the members matters: receiver is built from link, so link must come first, and
    // the tests' structured bindings name the members in this order.
    PseudoTerminal pty;
    SerialLink link;
    Receiver receiver{link};

    // setConnected() returns an error text or nothing, so an empty answer means success.
    bool open()
    {
        link.setPortName(pty.path());
        return pty.isValid() && !link.setConnected(true);
    }
};

// Includes NUL, CR and the flow control characters 17 and 19, which a terminal left in its usual
// line mode would change or swallow.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes;
}

// A linear congruential generator with a fixed start, so each run sends the same bytes and a lost
// or swapped one shows up. The bytes come from bits 16 to 23, as the lowest bits of such a
// generator repeat after a few steps.
QByteArray burst(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 16);
    }
    return bytes;
}

// Empty if the path cannot be examined or its group number has no name; the caller then falls back
// to the number.
QString groupOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const group *entry = ::getgrgid(info.st_gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString();
}

// Opens path as a user who may not read it; returns the link's answer. Root reads
// everything, so as root the link opens it as nobody.
QString openWithoutPermission(PseudoTerminal &pty)
{
    // The user who runs the test owns the terminal, so all permission bits have to go before its
    // owner is refused too.
    if (::geteuid() != 0)
        ::fchmod(pty.slave(), 0);
    // The link is made and opened inside the call, so that the open itself happens without root's
    // rights. An empty answer means that the port did open.
    return answerWithoutRoot([&] {
        SerialLink link;
        link.setPortName(pty.path());
        return link.setConnected(true).value_or(QString());
    });
}

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void openCloseAndExclusive();
    void destructionClosesThePort();
    void openFailures_data();
    void openFailures();
    void permissionDeniedAdviceFollowsTheBits();
    void bytesArriveExactly_data();
    void bytesArriveExactly();
    void portChangeMovesTheLink();
    void connectionStartsFromACleanLine();
    void sameDeviceNameKeepsTheLinkOpen();
    void failedReopenLeavesItClosed();
    void deviceLostOnceWithoutBusyLoop();
    void bytesReceivedBeforeLossAreDelivered();
    void linesGoToTheReceiverAndItsRepliesAreSeen();
};

// A receiver with an LED is told to send on the same port; what it answers is seen by an
// observer as the records are read, and the records still arrive whole.
void TestSerialLink::linesGoToTheReceiverAndItsRepliesAreSeen()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLink link;
    QVERIFY(!link.canWrite());
    // Writing before a port is open has to be refused, not kept for later.
    QVERIFY(!link.Write("t 38000 500\n"));
    Receiver receiver(link);
    QCOMPARE(link.setPortName(pty.path()), std::nullopt);
    QCOMPARE(link.setConnected(true), std::nullopt);
    QVERIFY(link.canWrite());
    QByteArray observed;
    link.setReadObserver([&](QByteArrayView bytes) { observed += bytes; });

    QVERIFY(link.Write("t 38000 500\n"));
    QByteArray heard;
    // The link may need the event loop to send, so the master is polled while QTRY runs it, and
    // pieces are gathered until the line end is there.
    QTRY_VERIFY(([&] {
        char buffer[64];
        const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
        if (n > 0)
            heard.append(buffer, n);
        return heard.endsWith('\n');
    }()));
    QCOMPARE(heard, "t 38000 500\n");
    QVERIFY(pty.write("s 1 eOK\r\n"));
    QTRY_COMPARE(receiver.bytes, QByteArray("s 1 eOK\r\n"));
    // The reply stands right behind a record without a line end between them. Observer and reader
    // must both get the whole stream, as the link takes nothing out of it.
    QCOMPARE(observed, receiver.bytes);
}

void TestSerialLink::openCloseAndExclusive()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLink link;
    Receiver receiver(link);
    QCOMPARE(link.setPortName(pty.path()), std::nullopt);
    QVERIFY(!link.Connected());

    QCOMPARE(link.setConnected(true), std::nullopt);
    QVERIFY(link.Connected());
    QVERIFY(pty.exclusive());
    // Asking again does nothing: the same session keeps receiving.
    QCOMPARE(link.setConnected(true), std::nullopt);
    QVERIFY(link.Connected());
    QVERIFY(pty.write("s 1 e"));
    QTRY_COMPARE(receiver.bytes, QByteArray("s 1 e"));

    // A second link cannot take the port while the first holds it.
    SerialLink intruder;
    intruder.setPortName(pty.path());
    const std::optional<QString> refused = intruder.setConnected(true);
    QVERIFY(refused);
    QVERIFY2(refused->contains(pty.path()), qPrintable(*refused));
    QVERIFY2(refused->contains(QStringLiteral("in use")), qPrintable(*refused));
    // The refused attempt must leave the first session as it was, still connected and still
    // receiving.
    QVERIFY(!intruder.Connected());
    QVERIFY(link.Connected());
    QVERIFY(pty.write("s 2 e"));
    QTRY_COMPARE(receiver.bytes, QByteArray("s 1 es 2 e"));

    QCOMPARE(link.setConnected(false), std::nullopt);
    QVERIFY(!link.Connected());
    QVERIFY(!pty.exclusive());
    // Disconnecting a closed link is no error.
    QCOMPARE(link.setConnected(false), std::nullopt);
    QVERIFY(!link.Connected());

    char area[8];
    // On a closed link Read() answers -1, not 0, so a caller can tell it from a line with nothing
    // to read.
    QCOMPARE(link.Read(area, sizeof area), qint64(-1));
    QVERIFY2(link.errorString().contains(pty.path()), qPrintable(link.errorString()));
    QVERIFY(pty.write("late"));
    // First the bytes are known to be in the terminal, then the event loop gets its turn. Only
    // then does the unchanged buffer show that the link no longer listens, and not merely that the
    // bytes were late.
    QVERIFY(pty.waitUntilQueued(4));
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(receiver.bytes, QByteArray("s 1 es 2 e"));
    QCOMPARE(receiver.shortReads, 0);
}

void TestSerialLink::destructionClosesThePort()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    // Held by pointer so that the link can be destroyed while the terminal lives on to be asked
    // about it.
    auto link = std::make_unique<SerialLink>();
    link->setPortName(pty.path());
    QCOMPARE(link->setConnected(true), std::nullopt);
    QVERIFY(pty.exclusive());
    link.reset();
    QVERIFY(!pty.exclusive());

    // A second link can open the port only if the first one really let go of it.
    SerialLink next;
    next.setPortName(pty.path());
    QCOMPARE(next.setConnected(true), std::nullopt);
}

void TestSerialLink::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("missing path") << QStringLiteral("/dev/kesmora-no-such-port")
                                  << QStringList{QStringLiteral("/dev/kesmora-no-such-port"),
                                                 QStringLiteral("No such file or directory")};
    // A name without a directory is looked up under /dev, and the message shows the full path that
    // was tried.
    QTest::newRow("bare name goes to /dev")
        << QStringLiteral("ttyKesmoraNone")
        << QStringList{QStringLiteral("/dev/ttyKesmoraNone"), QStringLiteral("No such file")};
    QTest::newRow("no name") << QString() << QStringList{QStringLiteral("No serial port")};
    // /dev/null can be opened, so the refusal has to come from a check that the device is a
    // terminal.
    QTest::newRow("a device that is no terminal")
        << QStringLiteral("/dev/null")
        << QStringList{QStringLiteral("/dev/null"), QStringLiteral("not a serial port")};
    QTest::newRow("a plain file") << QStringLiteral(
        "plain-file") << QStringList{QStringLiteral("plain-file"), QStringLiteral("not a serial port")};
}

void TestSerialLink::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // The row can only hold a marker, as the temporary directory does not exist until the test
    // runs. The full path still ends in "plain-file", so the expected text fits.
    if (name == QStringLiteral("plain-file")) {
        QVERIFY(dir.isValid());
        name = dir.filePath(name);
        QVERIFY(writeFile(name));
    }

    SerialLink link;
    // A failed open is told by the return value alone; deviceLost is kept for a port that was
    // open.
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    // Even a bad name is accepted while the link is closed, since nothing is opened until
    // setConnected().
    QCOMPARE(link.setPortName(name), std::nullopt);
    const std::optional<QString> error = link.setConnected(true);
    QVERIFY(error);
    for (const QString &part : expected)
        QVERIFY2(error->contains(part), qPrintable(*error));
    QCOMPARE(link.errorString(), *error);
    QVERIFY(!link.Connected());
    // Lets a signal that was queued be delivered before the count is taken.
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(lost.count(), 0);
}

void TestSerialLink::permissionDeniedAdviceFollowsTheBits()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const bool asRoot = ::geteuid() == 0;

    // Root's own port, as devpts makes them: no group may read it, so none is named.
    if (asRoot)
        QVERIFY(::fchown(pty.slave(), 0, 0) == 0 && ::fchmod(pty.slave(), 0600) == 0);
    QString error = openWithoutPermission(pty);
    QVERIFY2(error.contains(pty.path()), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Permission denied. ")), qPrintable(error));
    // The two runs differ: as root the port is tried as nobody with mode 0600, otherwise its own
    // owner is shut out by mode 0.
    QVERIFY2(error.contains(asRoot ? QStringLiteral("Only its owner \"root\" may open")
                                   : QStringLiteral("You own the device")),
             qPrintable(error));
    // Joining a group would not help in either case, so the advice must not suggest it.
    QVERIFY2(!error.contains(QStringLiteral("usermod")), qPrintable(error));

    if (!asRoot)
        QSKIP("only root can give the port to a group the test's user is not in");
    // A group that may read it and that nobody is not in: that one is named.
    constexpr gid_t Dialout = 20;
    // Mode 0640 adds the group's read bit, and that is what makes membership worth suggesting.
    QVERIFY(::fchown(pty.slave(), 0, Dialout) == 0 && ::fchmod(pty.slave(), 0640) == 0);
    // Where the system has no name for this group, the number 20 is expected in the message
    // instead.
    const QString group = groupOf(pty.path()).isEmpty() ? QString::number(Dialout) : groupOf(pty.path());
    error = openWithoutPermission(pty);
    QVERIFY2(error.contains(QStringLiteral("the group \"%1\" that owns the device").arg(group)),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("usermod -aG %1 $USER").arg(group)), qPrintable(error));
    // Group membership is read at login, so the command has no effect on the running session.
    QVERIFY2(error.contains(QStringLiteral("log in again")), qPrintable(error));
}

void TestSerialLink::bytesArriveExactly_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("a record") << QByteArray("s 32795 69 32767 e\r\n");
    QTest::newRow("every byte value") << allByteValues();
    // With at most 1025 bytes a read this takes at least five reads: four full ones make 4100 and
    // leave 900.
    QTest::newRow("burst larger than the read area") << burst(5000);
}

void TestSerialLink::bytesArriveExactly()
{
    QFETCH(QByteArray, sent);
    OpenLink fixture;
    QVERIFY(fixture.open());
    // The names refer to the fixture's own members; nothing is copied.
    auto &[pty, link, receiver] = fixture;

    QVERIFY(pty.write(sent));
    QTRY_COMPARE(receiver.bytes.size(), sent.size());
    QCOMPARE(receiver.bytes, sent);
    QCOMPARE(receiver.shortReads, 0);
    for (qint64 count : std::as_const(receiver.counts))
        QVERIFY(count >= 1);
}

void TestSerialLink::portChangeMovesTheLink()
{
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    SerialLink link;
    Receiver receiver(link);

    // While closed a new name only waits for the next connect.
    QCOMPARE(link.setPortName(first.path()), std::nullopt);
    QVERIFY(!link.Connected());
    QCOMPARE(link.setConnected(true), std::nullopt);
    QVERIFY(first.exclusive());

    // On an open link a new name closes the old port and opens the new one at once, so the result
    // here is that of the open.
    QCOMPARE(link.setPortName(second.path()), std::nullopt);
    QVERIFY(link.Connected());
    QCOMPARE(link.portName(), second.path());
    QVERIFY(!first.exclusive());
    QVERIFY(second.exclusive());

    // Written first, so a link still listening on the old port would have every chance to deliver
    // it.
    QVERIFY(first.write("old"));
    QVERIFY(second.write("new"));
    QTRY_COMPARE(receiver.bytes, QByteArray("new"));
    // A sentinel after the input: once it is read, nothing sent before it is still coming.
    QVERIFY(second.write("#"));
    QTRY_VERIFY(receiver.bytes.endsWith('#'));
    QCOMPARE(receiver.bytes, QByteArray("new#"));
}

void TestSerialLink::connectionStartsFromACleanLine()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLink link;
    Receiver receiver(link);
    link.setPortName(pty.path());

    // Sent while nobody listened: the pseudo-terminal keeps it for the next open.
    QVERIFY(pty.write("before the first connect"));
    // The number is the length of the text just written, here and in the waits below, and has to
    // change with it.
    QVERIFY(pty.waitUntilQueued(24));
    QCOMPARE(link.setConnected(true), std::nullopt);
    // Connecting throws away what was waiting in the terminal, so a record cannot start with stale
    // bytes.
    QCOMPARE(pty.queued(), 0);

    // Arrived while open, not yet read when the user disconnects.
    QVERIFY(pty.write("unread at disconnect"));
    // All 20 bytes still being queued shows that the link has not taken them yet, so it is the
    // disconnect that drops them.
    QVERIFY(pty.waitUntilQueued(20));
    QCOMPARE(link.setConnected(false), std::nullopt);
    QCOMPARE(pty.queued(), 0);

    QVERIFY(pty.write("while disconnected"));
    QVERIFY(pty.waitUntilQueued(18));
    QCOMPARE(link.setConnected(true), std::nullopt);
    QVERIFY(pty.write("fresh"));
    // The text sent while disconnected would stand in front of "fresh" if the second connect had
    // not discarded it.
    QTRY_COMPARE(receiver.bytes, QByteArray("fresh"));
    QVERIFY(pty.write("#"));
    QTRY_VERIFY(receiver.bytes.endsWith('#'));
    QCOMPARE(receiver.bytes, QByteArray("fresh#"));
}

void TestSerialLink::sameDeviceNameKeepsTheLinkOpen()
{
    OpenLink fixture;
    QVERIFY(fixture.open());
    auto &[pty, link, receiver] = fixture;

    // Bytes the link holds but nobody has read yet would be dropped by a reopen.
    receiver.hold = true;
    QVERIFY(pty.write("abc"));
    // From here on the link has announced bytes that the receiver, on hold, has left unread.
    QTRY_VERIFY(!receiver.counts.isEmpty());
    QCOMPARE(link.setPortName(pty.path()), std::nullopt);
    QVERIFY(link.Connected());
    receiver.hold = false;
    QVERIFY(pty.write("d"));
    // The new byte brings another RxChar, and that read also returns the three held bytes if the
    // link stayed open.
    QTRY_COMPARE(receiver.bytes, QByteArray("abcd"));
}

void TestSerialLink::failedReopenLeavesItClosed()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLink link;
    link.setPortName(pty.path());
    QCOMPARE(link.setConnected(true), std::nullopt);

    const QString missing = QStringLiteral("/dev/kesmora-no-such-port");
    // The old port is given up and the new name kept even though the open fails, so the link never
    // goes on reading a port other than the one it names.
    const std::optional<QString> error = link.setPortName(missing);
    QVERIFY(error);
    QVERIFY2(error->contains(missing), qPrintable(*error));
    QVERIFY(!link.Connected());
    QCOMPARE(link.portName(), missing);
    QVERIFY(!pty.exclusive());

    // Going back to a good name while closed does not open by itself.
    QCOMPARE(link.setPortName(pty.path()), std::nullopt);
    QVERIFY(!link.Connected());
    QCOMPARE(link.setConnected(true), std::nullopt);
}

void TestSerialLink::deviceLostOnceWithoutBusyLoop()
{
    auto pty = std::make_unique<PseudoTerminal>();
    QVERIFY(pty->isValid());
    const QString path = pty->path();
    SerialLink link;
    Receiver receiver(link);
    link.setPortName(path);
    QCOMPARE(link.setConnected(true), std::nullopt);

    QElapsedTimer wall;
    wall.start();
    // Once the master is closed the slave keeps reporting a hangup, so a link that went on
    // watching it would wake without end. CPU time shows this where wall time would not.
    const double cpuBefore = processCpuSeconds();
    pty->closeMaster();
    QTRY_COMPARE(receiver.lossMessages.size(), 1);
    // Gives a second report time to appear and a busy loop time to add up.
    QTest::qWait(300);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double elapsed = double(wall.elapsed()) / 1000.0;

    QCOMPARE(receiver.lossMessages.size(), 1);
    QVERIFY(!receiver.connectedAtLoss);
    QVERIFY(!link.Connected());
    QVERIFY2(receiver.lossMessages.first().contains(path), qPrintable(receiver.lossMessages.first()));
    QCOMPARE(link.errorString(), receiver.lossMessages.first());
    // A spinning link would use nearly all of the elapsed time; over 0.3 s the limit is 0.15 s of
    // CPU.
    QVERIFY2(cpu < elapsed / 2, qPrintable(QStringLiteral("%1 s of CPU in %2 s").arg(cpu).arg(elapsed)));

    // The user can connect again once a receiver is back.
    pty.reset();
    PseudoTerminal replacement;
    QVERIFY(replacement.isValid());
    link.setPortName(replacement.path());
    QCOMPARE(link.setConnected(true), std::nullopt);
    QVERIFY(replacement.write("s 3 e"));
    QTRY_COMPARE(receiver.bytes, QByteArray("s 3 e"));
}

void TestSerialLink::bytesReceivedBeforeLossAreDelivered()
{
    OpenLink fixture;
    QVERIFY(fixture.open());
    auto &[pty, link, receiver] = fixture;

    // The link has taken the bytes off the device, but the window has not read them
    // yet when the master goes away.
    const QByteArray sent = burst(3000);
    receiver.hold = true;
    QVERIFY(pty.write(sent));
    // The count covers all bytes that wait, not just the new ones, so it equals the size sent once
    // the link holds everything.
    QTRY_VERIFY(!receiver.counts.isEmpty() && receiver.counts.last() == sent.size());
    receiver.hold = false;
    // Drops the announcements made during the hold, so the events checked below all come after the
    // master was closed.
    receiver.events.clear();
    pty.closeMaster();

    QTRY_COMPARE(receiver.lossMessages.size(), 1);
    QCOMPARE(receiver.bytes, sent);
    QCOMPARE(receiver.shortReads, 0);
    // At least one RxChar has to come before the loss, or the held bytes would not have been
    // offered again.
    QVERIFY(receiver.events.size() >= 2);
    QCOMPARE(receiver.events.last(), QByteArrayLiteral("deviceLost"));
    QCOMPARE(receiver.events.count(QByteArrayLiteral("deviceLost")), 1);
}

// No window is needed, but the link's signals and the QTRY waits do need the application object
// this macro makes.
QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_serial_link.moc"
