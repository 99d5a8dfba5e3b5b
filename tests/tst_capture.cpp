#include "compare/code_tag.h"
#include "window_test.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>

// The window end to end: the test plays the receiver on the master side of a real
// pseudo-terminal, the window connects to its slave like to any serial port.
class TestCapture : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_window.reset(); }

    void recordArrivesSelectedAndDrawn_data();
    void recordArrivesSelectedAndDrawn();
    void disconnectAndConnectAgain();
    void recordsSentWhileDisconnectedAreNotListed();
    void nonexistentPortKeepsButtonsAndReports();
    void portChangeWhileConnectedMovesTheLink();
    void halfTypedPathNeitherMovesTheLinkNorLosesTheFocus();
    void recordLeavesTheKeyboardToWhoeverTypes();
    void connectOpensWhatTheChooserShows();
    void failedMoveLeavesLinkClosedUntilDisconnect();
    void deviceLostMidRecordIsReportedOnceAndCompletedLater();
    void lineLongerThanTheOthersScrollsToItsEnd();
    void noiseWithoutStartHoldsNoMemory();
    void hugeRecordIsFramedOnceAndKeptExactly();
    void burstIsListedWholeAndInOrder();

private:
    // Sends bytes in pieces of the given size, as a receiver's bursts arrive.
    static bool sendInPieces(PseudoTerminal &receiver, const QByteArray &bytes, int piece)
    {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            if (!receiver.write(
                    QByteArrayView(bytes).sliced(at, std::min<qsizetype>(piece, bytes.size() - at))))
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }
};

void TestCapture::init()
{
    QVERIFY(openWindow());
}

void TestCapture::recordArrivesSelectedAndDrawn_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QList<QByteArray>>("lines");
    const QByteArray record = " 32795 69 32767 ";
    QByteArray everyByteButE;
    for (int value = 0; value < 256; ++value)
        if (value != 'e')
            everyByteButE += char(value);

    QTest::newRow("whole") << "s" + record + "e" << 1024 << QList<QByteArray>{record};
    QTest::newRow("byte by byte") << "s" + record + "e" << 1 << QList<QByteArray>{record};
    QTest::newRow("line ends between records")
        << QByteArray("s 1 e\r\ns 2 e") << 3 << QList<QByteArray>{" 1 ", " 2 "};
    QTest::newRow("empty record") << QByteArray("se") << 2 << QList<QByteArray>{""};
    QTest::newRow("inner s stays") << QByteArray("s 1 s 2 e") << 4 << QList<QByteArray>{" 1 s 2 "};
    QTest::newRow("every byte but e") << "s" + everyByteButE + "e" << 100 << QList<QByteArray>{everyByteButE};
}

void TestCapture::recordArrivesSelectedAndDrawn()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, piece);
    QFETCH(QList<QByteArray>, lines);

    PseudoTerminal receiver;
    QVERIFY(receiver.isValid());
    connectTo(receiver);
    QVERIFY(showsOpen());
    QVERIFY(sendInPieces(receiver, sent, piece));

    QTRY_COMPARE(lineCount(), 2 + lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(m_window->recordAt(2 + i), lines.at(i));
    QCOMPARE(selectedRow(), lineCount() - 1);
    QCOMPARE(m_window->CurrentRecord, lines.constLast());
    QCOMPARE(QApplication::focusWidget(), list());
    QCOMPARE(m_window->waveform().image(), drawingOf(lines.constLast()));
    // Bytes that are not digits fail the drawing, never the framing.
    for (const auto &box : std::as_const(m_dialogs->boxes))
        QVERIFY2(box.text.endsWith(QLatin1String("is not a valid integer value.")), qPrintable(box.text));
    QVERIFY(!m_window->framing().StartFound());
}

void TestCapture::disconnectAndConnectAgain()
{
    PseudoTerminal receiver;
    connectTo(receiver);
    QVERIFY(showsOpen());
    control<QPushButton>("ButtonDisconectCOM")->click();
    QVERIFY(showsClosed());
    QCOMPARE(QApplication::focusWidget(), list());

    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsOpen());
    QVERIFY(receiver.write("s 32769 5 32767 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), QByteArray(" 32769 5 32767 "));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestCapture::recordsSentWhileDisconnectedAreNotListed()
{
    PseudoTerminal receiver;
    choosePort(receiver.path());
    QVERIFY(receiver.write("s 1 e s 2 e"));
    QVERIFY(receiver.waitUntilQueued(10));
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsOpen());
    QVERIFY(receiver.write("s 3 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), QByteArray(" 3 "));

    control<QPushButton>("ButtonDisconectCOM")->click();
    QVERIFY(receiver.write("s 4 e s 5 e"));
    QVERIFY(receiver.waitUntilQueued(11));
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsOpen());
    QVERIFY(receiver.write("s 6 e"));
    QTRY_COMPARE(lineCount(), 4);
    QCOMPARE(m_window->recordAt(3), QByteArray(" 6 "));
    QCOMPARE(sentinelRow(receiver), 4);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestCapture::nonexistentPortKeepsButtonsAndReports()
{
    const QString missing = QStringLiteral("/dev/kesmora-no-such-port");
    choosePort(missing);
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsClosed());
    QCOMPARE(m_dialogs->boxes.size(), 1);
    const auto &box = m_dialogs->boxes.constFirst();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Kesmora"));
    QVERIFY2(box.text.contains(missing), qPrintable(box.text));
}

void TestCapture::portChangeWhileConnectedMovesTheLink()
{
    PseudoTerminal first;
    PseudoTerminal second;
    connectTo(first);
    QVERIFY(showsOpen());

    choosePort(second.path());
    QVERIFY(showsOpen());
    QVERIFY(first.write("s 1 e"));
    QVERIFY(second.write("s 2 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), QByteArray(" 2 "));
    QCOMPARE(sentinelRow(second), 3);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestCapture::halfTypedPathNeitherMovesTheLinkNorLosesTheFocus()
{
    PseudoTerminal receiver;
    PseudoTerminal other;
    connectTo(receiver);
    QVERIFY(showsOpen());
    auto *chooser = control<QComboBox>("ComComboBox1");
    QLineEdit *edit = chooser->lineEdit();
    const QString halfTyped = other.path().left(other.path().lastIndexOf(u'/') + 1);

    chooser->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, halfTyped);
    QVERIFY(receiver.write("s 32769 7 32767 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(m_window->CurrentRecord, QByteArray(" 32769 7 32767 "));
    QCOMPARE(m_window->waveform().image(), drawingOf(" 32769 7 32767 "));
    QCOMPARE(QApplication::focusWidget(), chooser);
    QCOMPARE(edit->text(), halfTyped);

    // The user switches to another window: the half-typed path is not applied, and a
    // record arriving meanwhile leaves the window's focus in the field.
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QVERIFY(receiver.write("s 8 e"));
    QTRY_COMPARE(lineCount(), 4);
    QCOMPARE(m_window->focusWidget(), chooser);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), chooser);
    QCOMPARE(edit->text(), halfTyped);

    // The focus moves on to another control in the window.
    control<QPushButton>("ButtonClearListBox")->setFocus(Qt::TabFocusReason);
    QVERIFY(receiver.write("s 9 e"));
    QTRY_COMPARE(lineCount(), 5);
    QCOMPARE(m_window->recordAt(4), QByteArray(" 9 "));
    QCOMPARE(QApplication::focusWidget(), list());
    QVERIFY(showsOpen());
    QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(m_dialogs->boxes.value(0).text));

    // Qt activates a listed entry when the focus leaves a field that names it in full;
    // that is no choice either.
    chooser->addItem(other.path());
    chooser->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edit, other.path().mid(halfTyped.size()));
    control<QPushButton>("ButtonClearListBox")->setFocus(Qt::TabFocusReason);
    QVERIFY(other.write("s 3 e"));
    QVERIFY(receiver.write("s 4 e"));
    QTRY_COMPARE(lineCount(), 6);
    QCOMPARE(m_window->recordAt(5), QByteArray(" 4 "));

    // Enter on the finished path does move the link.
    chooser->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), list());
    QVERIFY(receiver.write("s 1 e"));
    QVERIFY(other.write("s 2 e"));
    QTRY_COMPARE(lineCount(), 7);
    QCOMPARE(m_window->recordAt(6), QByteArray(" 2 "));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// A unit half typed keeps the keyboard while records arrive, and is taken whole once
// finished; a control nobody types into still gives the keyboard to the list.
void TestCapture::recordLeavesTheKeyboardToWhoeverTypes()
{
    PseudoTerminal receiver;
    QVERIFY(receiver.isValid());
    connectTo(receiver);
    QVERIFY(showsOpen());
    auto *unit = control<QDoubleSpinBox>("TimeUnitEditor");

    unit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(unit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(unit, QStringLiteral("2"));
    QVERIFY(receiver.write("s 1 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(QApplication::focusWidget(), unit);
    QTest::keyClicks(unit, QStringLiteral("4"));
    QTest::keyClick(unit, Qt::Key_Return);
    QCOMPARE(unit->value(), 24.0);

    // Read-only text takes no typing: as with a button, the newest line takes the keys.
    auto *information = control<QPlainTextEdit>("InformationArea");
    information->setFocus(Qt::TabFocusReason);
    QVERIFY(receiver.write("s 2 e"));
    QTRY_COMPARE(lineCount(), 4);
    QCOMPARE(QApplication::focusWidget(), list());
    QCOMPARE(unit->value(), 24.0);
}

void TestCapture::connectOpensWhatTheChooserShows()
{
    PseudoTerminal first;
    PseudoTerminal second;
    connectTo(first);
    control<QPushButton>("ButtonDisconectCOM")->click();
    QVERIFY(showsClosed());

    QLineEdit *edit = control<QComboBox>("ComComboBox1")->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, second.path());
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsOpen());
    QVERIFY(first.write("s 1 e"));
    QVERIFY(second.write("s 2 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), QByteArray(" 2 "));
    QCOMPARE(sentinelRow(second), 3);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestCapture::failedMoveLeavesLinkClosedUntilDisconnect()
{
    PseudoTerminal receiver;
    connectTo(receiver);
    QVERIFY(showsOpen());

    const QString missing = QStringLiteral("/dev/kesmora-no-such-port");
    choosePort(missing);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QVERIFY2(m_dialogs->boxes.constFirst().text.contains(missing),
             qPrintable(m_dialogs->boxes.constFirst().text));
    // The link is closed, though the buttons still show it open until the user
    // disconnects and the window finds it closed.
    QVERIFY(showsOpen());
    QVERIFY(receiver.write("s 1 e"));
    QVERIFY(receiver.waitUntilQueued(5));
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(lineCount(), 2);
    control<QPushButton>("ButtonDisconectCOM")->click();
    QVERIFY(showsClosed());
    QCOMPARE(m_dialogs->boxes.size(), 1);
}

void TestCapture::deviceLostMidRecordIsReportedOnceAndCompletedLater()
{
    auto unplugged = std::make_unique<PseudoTerminal>();
    connectTo(*unplugged);
    QVERIFY(unplugged->write("s 32769 5"));
    QTRY_COMPARE(m_window->framing().ReceivedText().toByteArray(), QByteArray(" 32769 5"));

    unplugged->closeMaster();
    QTRY_VERIFY(showsClosed());
    // Qt repeats a lost device's read error for as long as the port stays open: the
    // window must close it once and stop, not spin.
    QVERIFY2(cpuSecondsWhileRunning(300) < 0.15, "busy loop after the device was lost");
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes.constFirst().caption, QStringLiteral("Kesmora"));
    QVERIFY2(m_dialogs->boxes.constFirst().text.contains(unplugged->path()),
             qPrintable(m_dialogs->boxes.constFirst().text));
    QCOMPARE(lineCount(), 2);

    PseudoTerminal pluggedAgain;
    connectTo(pluggedAgain);
    QVERIFY(showsOpen());
    QVERIFY(pluggedAgain.write(" 32767 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), QByteArray(" 32769 5 32767 "));
    QCOMPARE(sentinelRow(pluggedAgain), 3);
}

void TestCapture::lineLongerThanTheOthersScrollsToItsEnd()
{
    PseudoTerminal receiver;
    connectTo(receiver);
    // An air conditioner's remote sends records many times longer than the samples.
    QByteArray record;
    while (record.size() < 4000)
        record += " 33268 600 32868 1600";
    record += " 32767 ";
    QVERIFY(receiver.write("s" + record + "e s 1 e"));
    QTRY_COMPARE(lineCount(), 4);

    QScrollBar *bar = list()->horizontalScrollBar();
    // The line's decoding tag sits at the view's right edge: scrolled to the end, the
    // whole text must still show left of it.
    QFont bold = list()->font();
    bold.setBold(true);
    const QString tag = QStringLiteral("= ") + CodeTag::tagOfRecord(record, IrDecode::DefaultUnitUs).text;
    const int lineWidth = list()->fontMetrics().horizontalAdvance(QString::fromLatin1(record))
                          + QFontMetrics(bold).horizontalAdvance(tag);
    QVERIFY2(bar->maximum() + list()->viewport()->width() >= lineWidth,
             qPrintable(QStringLiteral("scrolls over %1 px of a %2 px line")
                            .arg(bar->maximum() + list()->viewport()->width())
                            .arg(lineWidth)));
}

namespace {
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    return -1;
}
} // namespace

void TestCapture::noiseWithoutStartHoldsNoMemory()
{
    PseudoTerminal receiver;
    connectTo(receiver);
    QByteArray noise(64 * 1024, 'x');
    for (qsizetype i = 0; i < noise.size(); i += 37)
        noise[i] = '\n';
    const qint64 before = residentKiB();
    for (int sent = 0; sent < 16 * 1024 * 1024; sent += noise.size())
        QVERIFY(receiver.write(noise));
    QCOMPARE(lineCount(), 2);
    // A record after the noise shows that all of it has been through framing.
    QVERIFY(receiver.write("s 9 e"));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), QByteArray(" 9 "));
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < 4 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestCapture::hugeRecordIsFramedOnceAndKeptExactly()
{
    PseudoTerminal receiver;
    connectTo(receiver);
    // 8 MiB of marks and spaces: far wider than the image, so most of it is clipped.
    QByteArray record;
    while (record.size() < 8 * 1024 * 1024)
        record += " 32868 100";
    record += " 32767 ";
    QVERIFY(receiver.write("s" + record + "e s 1 e"));
    QTRY_COMPARE_WITH_TIMEOUT(lineCount(), 4, 20000);
    QCOMPARE(m_window->recordAt(2), record);
    QCOMPARE(m_window->recordAt(3), QByteArray(" 1 "));
    QVERIFY(m_dialogs->boxes.isEmpty());

    m_window->CurrentRecord.clear();
    setCurrentRow(2);
    QCOMPARE(m_window->CurrentRecord, record);
    QCOMPARE(m_window->waveform().image(), drawingOf(record));
}

// 20,000 records in one write, listed a slice at a time: every one is listed, in order,
// and the newest is selected and drawn.
void TestCapture::burstIsListedWholeAndInOrder()
{
    PseudoTerminal receiver;
    connectTo(receiver);
    QByteArrayList sent;
    QByteArray burst;
    for (int i = 0; i < 20000; ++i) {
        // Mostly empty records, as many as fit in the bytes of one read.
        sent.append(i % 100 ? QByteArray() : " 32769 " + QByteArray::number(i) + " 32767 ");
        burst += "s" + sent.constLast() + "e";
    }
    sent.append(" 32769 5 32767 ");
    burst += "s" + sent.constLast() + "e";

    QVERIFY(receiver.write(burst));
    QTRY_COMPARE_WITH_TIMEOUT(lineCount(), 2 + int(sent.size()), 60000);
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(m_window->recordAt(2 + i), sent.at(i));
    QCOMPARE(selectedRow(), lineCount() - 1);
    QCOMPARE(m_window->CurrentRecord, sent.constLast());
    QCOMPARE(m_window->waveform().image(), drawingOf(sent.constLast()));
    QCOMPARE(QApplication::focusWidget(), list());
    QVERIFY(m_dialogs->boxes.isEmpty());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture.moc"
