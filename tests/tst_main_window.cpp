/*
 * Checks the main window from outside: its controls are looked up by object name, then their
 * state, focus, geometry and drawing are compared with fixed expectations. Every test function and
 * data row gets a newly opened window, so no test depends on what another did to it. Message boxes
 * are recorded in m_dialogs, where tests can count and read them. Some checks depend on the
 * platform plugin, because focus, frames and captions are partly the window manager's work. The
 * program has its own main(), as the application title must be set before a window opens.
 */
#include "signal/pulse_record.h"
#include "window_test.h"

#include <QComboBox>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QtTest>

class TestMainWindow : public WindowTest {
    Q_OBJECT

private slots:
    // When this check fails, Qt Test does not run the test function, so the tests can use m_window
    // without checking it.
    void init() { QVERIFY(openWindow()); }
    void cleanup() { m_window.reset(); }

    void controlsAtStart();
    void tabOrder();
    void sampleRecordsListedAndFirstDrawn();
    void listHasFocusOnceShown();
    void restoringFromMinimisedKeepsFocus();
    void designClientSizeAndOuterMinimum();
    void waveformFrameScrollsAcrossWholeImage();
    void closeProgramClosesTheWindow();
    void opensMaximisedAndRestoresCentred();
    void captionAsTheWindowManagerSeesIt();
    void defaultErrorReport_data();
    void defaultErrorReport();
};

void TestMainWindow::controlsAtStart()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Vantrel"));

    // Places are relative to the panel, since geometry() counts from the parent; the check of
    // parentWidget() below gives them their meaning. Texts are compared letter by letter, spelling
    // included.
    const struct {
        const char *name;
        const char *text;
        bool enabled;
        QRect place;
    } buttons[] = {
        {"ButtonConnect", "Connect to COM port", true, {90, 49, 167, 25}},
        {"ButtonDisconectCOM", "Disconect form COM port", false, {90, 80, 167, 25}},
        {"ButtonClearListBox", "Clear ListBox", true, {434, 24, 135, 25}},
        {"ButtonDeleteLine", "Delete selected line", true, {434, 56, 135, 25}},
        {"ButtonSaveSelectedLine", "Save selected line", true, {434, 87, 135, 25}},
        {"ButtonCloseProgram", "Close program", true, {634, 54, 135, 25}},
    };
    auto *panel = control<QWidget>("PanelKnopki");
    for (const auto &expected : buttons) {
        auto *button = control<QPushButton>(expected.name);
        QCOMPARE(button->text(), QString::fromLatin1(expected.text));
        QCOMPARE(button->isEnabled(), expected.enabled);
        QCOMPARE(button->geometry(), expected.place);
        QCOMPARE(button->parentWidget(), panel);
    }
    QCOMPARE(control<QComboBox>("ComComboBox1")->geometry(), QRect(90, 21, 167, 22));
    QCOMPARE(control<QComboBox>("ComComboBox1")->currentText(), QStringLiteral("ttyS0"));
    QCOMPARE(panel->height(), 135);

    auto *splitter = control<QSplitter>("Splitter1");
    // Vertical puts the widgets one above the other: index 0, the waveform's frame, on top and the
    // list below it.
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter->widget(0), control<QScrollArea>("ScrollBox1"));
    QCOMPARE(splitter->widget(1), control<QListView>("ListBoxIRImpulsLegth"));
    QCOMPARE(control<QWidget>("ImageSygnal")->size(), QSize(16000, 264));
    QCOMPARE(control<QListView>("ListBoxIRImpulsLegth")->selectionMode(), QAbstractItemView::SingleSelection);
    // These two are looked up as plain QObjects, so only their presence is checked.
    QVERIFY(control<QObject>("ComPort1"));
    QVERIFY(control<QObject>("SaveDialog1"));
}

void TestMainWindow::tabOrder()
{
    // The list stands first and last, so the eleven Tab presses also prove that the order closes
    // into a ring.
    const char *expected[] = {"ListBoxIRImpulsLegth",   "ImageSygnal",        "ComComboBox1",
                              "ButtonConnect",          "ButtonClearListBox", "ButtonDisconectCOM",
                              "ButtonSaveSelectedLine", "ButtonDeleteLine",   "ButtonCloseProgram",
                              "TimeUnitEditor",         "InformationArea",    "ListBoxIRImpulsLegth"};
    // Disabled buttons take no focus; enable the one that starts disabled to see its place.
    control<QPushButton>("ButtonDisconectCOM")->setEnabled(true);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(expected[0]));
    for (size_t i = 1; i < std::size(expected); ++i) {
        // The key goes to whichever widget has the focus at that moment, so one wrong step fails
        // right there with the name of the widget reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(expected[i]));
    }
}

void TestMainWindow::sampleRecordsListedAndFirstDrawn()
{
    auto *list = control<QListView>("ListBoxIRImpulsLegth");
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(m_window->recordAt(0), PulseRecord::sampleRecord1());
    QCOMPARE(m_window->recordAt(1), PulseRecord::sampleRecord2());
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().constFirst().row(), 0);
    QCOMPARE(m_window->CurrentRecord, PulseRecord::sampleRecord1());

    // A second Waveform with the same background draws the same record, and the window's image
    // must equal it pixel for pixel. Odrysowac() has to return false for this record.
    Waveform expected(m_window->palette().color(QPalette::Window));
    QVERIFY(!expected.Odrysowac(PulseRecord::sampleRecord1()));
    QCOMPARE(m_window->waveform().image(), expected.image());
    // Spot checks that it is a drawing at all: the first mark raised and filled.
    const QImage &image = m_window->waveform().image();
    // Three points in one column: black at 50 and 165 with background at 75 between them. An image
    // left blank or filled with one colour fails, which the comparison of two equal images would
    // not show.
    QCOMPARE(image.pixelColor(100, 50), QColor(Qt::black));
    QCOMPARE(image.pixelColor(100, 165), QColor(Qt::black));
    QCOMPARE(image.pixelColor(100, 75), m_window->palette().color(QPalette::Window));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestMainWindow::listHasFocusOnceShown()
{
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("ListBoxIRImpulsLegth"));
}

void TestMainWindow::restoringFromMinimisedKeepsFocus()
{
    auto *button = control<QPushButton>("ButtonConnect");
    // The list has the focus when the window opens, so it is moved elsewhere first; otherwise a
    // restore that resets the focus to the list would go unnoticed.
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);

    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    // A window manager iconifies the window, which takes its activation away; offscreen
    // there is none.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isActiveWindow(), 1000);
    m_window->showNormal();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Gives late events time to arrive, as the focus could still move after the window has become
    // active.
    QTest::qWait(100);
    QCOMPARE(QApplication::focusWidget(), button);
}

// The design's client area, before the window is shown; once on the screen, the frame
// the window manager adds counts towards the minimum size.
void TestMainWindow::designClientSizeAndOuterMinimum()
{
    // Asking for less than the minimum makes the window stop at it. The retry is there because the
    // window manager's answer comes through the event loop.
    m_window->resize(1, 1);
    QTRY_COMPARE(m_window->frameGeometry().size(), QSize(989, 621));

    // A second window that is never shown, so no window manager has touched its size.
    QCOMPARE(TForm1(std::make_unique<DialogRecorder>()).size(), QSize(981, 621));
}

void TestMainWindow::waveformFrameScrollsAcrossWholeImage()
{
    auto *frame = control<QScrollArea>("ScrollBox1");
    QScrollBar *bar = frame->horizontalScrollBar();
    bar->setValue(bar->maximum());
    const QWidget *image = control<QWidget>("ImageSygnal");
    // Where the image's last column falls in the visible part. In a viewport 900 wide the bar ends
    // at 15100, so column 15999 must land at 899.
    const QPoint lastColumn = image->mapTo(frame->viewport(), QPoint(image->width() - 1, 0));
    QCOMPARE(lastColumn.x(), frame->viewport()->width() - 1);
}

void TestMainWindow::closeProgramClosesTheWindow()
{
    control<QPushButton>("ButtonCloseProgram")->click();
    // Closing only hides the window; the object lives until cleanup(), so it can still be asked.
    QVERIFY(!m_window->isVisible());
}

void TestMainWindow::opensMaximisedAndRestoresCentred()
{
    // The window is already on the screen from init(), and showAtStart() is to be seen starting
    // from a hidden one.
    m_window->hide();
    m_window->showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_window->isMaximized());
    const QRect desktop = m_window->screen()->availableGeometry();
    // The place the window would return to, which can be read while it is still maximised.
    const QRect normal = m_window->normalGeometry();
    // On a desktop too small for the window its top left stays on the desktop.
    QVERIFY2(desktop.contains(normal.topLeft()),
             qPrintable(QStringLiteral("%1,%2 off the desktop").arg(normal.left()).arg(normal.top())));
    // A window larger than the desktop cannot be centred on it, so only its corner is checked.
    if (normal.width() > desktop.width() || normal.height() > desktop.height())
        return;
    // QRect::center() rounds down, the centring of an odd size may round the other way.
    const QPoint offCentre = normal.center() - desktop.center();
    // A window 981 wide on a desktop 1920 wide can start at 469 or 470. Its centre is then 959 or
    // 960, against 959 for the desktop.
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));
}

void TestMainWindow::captionAsTheWindowManagerSeesIt()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    // xprop asks the X server, so this checks the title that reached the window manager and not
    // the one Qt keeps.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(m_window->winId()), QStringLiteral("_NET_WM_NAME")});
    QVERIFY(xprop.waitForFinished());
    QCOMPARE(xprop.readAllStandardOutput().trimmed(), QByteArray("_NET_WM_NAME(UTF8_STRING) = \"Vantrel\""));
}

// A full stop is added when the last character sorts after it. The stop is 0x2E: a letter such as
// w (0x77) gets one, while a comma (0x2C), a quote (0x27), a space (0x20) and the stop itself do
// not.
void TestMainWindow::defaultErrorReport_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a full stop") << "Integer overflow"
                                             << "Integer overflow.";
    QTest::newRow("full stop kept") << "Done."
                                    << "Done.";
    QTest::newRow("conversion error") << "'x' is not a valid integer value"
                                      << "'x' is not a valid integer value.";
    QTest::newRow("quote sorts before the stop") << "'12\r'"
                                                 << "'12\r'";
    // fromLatin1() makes the byte one character, U+00E9, which sorts after the stop. Read as
    // UTF-8, the lone byte would be invalid.
    QTest::newRow("byte 0xE9") << QString::fromLatin1("caf\xE9") << QString::fromLatin1("caf\xE9.");
    QTest::newRow("comma sorts before the stop") << "wait,"
                                                 << "wait,";
    QTest::newRow("space sorts before the stop") << "ends with space "
                                                 << "ends with space ";
    // There is no last character to look at, and the text stays empty.
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainWindow::defaultErrorReport()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    m_window->defaultErrorReport(message);
    // Exactly one box, checked before constFirst(), which needs a list that is not empty.
    QCOMPARE(m_dialogs->boxes.size(), 1);
    const DialogRecorder::Box &box = m_dialogs->boxes.constFirst();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Kesmora"));
    QCOMPARE(box.text, shown);
}

// Stands in for QTEST_MAIN to fit in the title call: after the QApplication exists and before
// init() opens the first window. The exit code is that of qExec(), 0 when all tests pass.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TForm1::setApplicationTitle();
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
