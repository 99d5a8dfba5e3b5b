#include "app/information_area.h"
#include "capture/lirc_link.h"
#include "window_test.h"

#include <sys/socket.h>
#include <unistd.h>

// The information area's status line, read as a user reads it while connecting real
// pseudo-terminals and a kernel link fed through a socket pair.
class TestStatusLine : public WindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindowAndReceiver(); }

    void followsTheLinkAndTheList();
    void namesTheDeviceALinkMovesTo();
    void saysAKernelLinkAndItsLoss();

private:
    QStringList status() const
    {
        return control<InformationArea>("InformationArea")->lines(InformationSection::Status);
    }
    static QString listening(const QString &path)
    {
        return QStringLiteral("Listening on %1 · 57600 baud").arg(path);
    }
    static const QString NotConnected;
    static const QString ConnectHint;
    static const QString RemoteHint;
};

const QString TestStatusLine::NotConnected = QStringLiteral("Not connected");
const QString TestStatusLine::ConnectHint = QStringLiteral(
    "to begin, connect a receiver, open a file (File > Open, Ctrl+O), or try the simulator: "
    "build/tools/ir-receiver-sim/ir-receiver-sim --link /tmp/ttyIR, then connect to /tmp/ttyIR");
const QString TestStatusLine::RemoteHint =
    QStringLiteral("aim a remote at the receiver and press a button, or open a file (File > Open, Ctrl+O)");

void TestStatusLine::followsTheLinkAndTheList()
{
    // The window starts with its two samples and no receiver, and the line stands first.
    QCOMPARE(status(), QStringList{NotConnected + " · 2 lines"});
    QVERIFY(
        control<InformationArea>("InformationArea")->toPlainText().startsWith(status().constFirst() + '\n'));

    PseudoTerminal receiver;
    QVERIFY(receiver.isValid());
    connectTo(receiver);
    QVERIFY(showsOpen());
    QCOMPARE(status(), QStringList{listening(receiver.path()) + " · 2 lines"});

    // A record of the user's own.
    QVERIFY(receiver.write("s 32778 5 32767 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(status(), QStringList{listening(receiver.path()) + " · 3 lines"});
    setCurrentRow(0);
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(lineCount(), 2);
    QCOMPARE(status(), QStringList{listening(receiver.path()) + " · 2 lines"});
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(lineCount(), 1);
    QCOMPARE(status(), QStringList{listening(receiver.path()) + " · 1 line"});

    control<QPushButton>("ButtonClearListBox")->click();
    QCOMPARE(lineCount(), 0);
    QCOMPARE(status(), QStringList{listening(receiver.path()) + " · 0 lines · " + RemoteHint});

    control<QPushButton>("ButtonDisconectCOM")->click();
    QVERIFY(showsClosed());
    QCOMPARE(status(), QStringList{NotConnected + " · 0 lines · " + ConnectHint});
    // The list itself is untouched by the line above it.
    QCOMPARE(lineCount(), 0);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestStatusLine::namesTheDeviceALinkMovesTo()
{
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    connectTo(first);
    QCOMPARE(status(), QStringList{listening(first.path()) + " · 2 lines"});
    choosePort(second.path());
    QCOMPARE(status(), QStringList{listening(second.path()) + " · 2 lines"});

    // A move that fails leaves the link closed, whatever the buttons still show.
    choosePort(QStringLiteral("/dev/kesmora-no-such-port"));
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(status(), QStringList{NotConnected + " · 2 lines"});
}

void TestStatusLine::saysAKernelLinkAndItsLoss()
{
    choosePort(QStringLiteral("lirc0"));
    int ends[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    control<LircLink>("KernelIrLink")->adoptDescriptor(ends[0]);
    // Connect finds the chosen kernel link open and says so.
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsOpen());
    QCOMPARE(status(), QStringList{"Listening on /dev/lirc0 (kernel IR) · 2 lines"});

    ::close(ends[1]);
    QTRY_VERIFY(showsClosed());
    QCOMPARE(status(), QStringList{NotConnected + " · 2 lines"});
}

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
