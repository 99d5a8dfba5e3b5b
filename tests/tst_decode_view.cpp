/*
 * Drives the main window by menu, key, mouse and list, and checks what the waveform view paints,
 * what the information area says and which time unit is in force. Each test starts from reset
 * settings and a newly opened window that shows the first sample record. Other records enter
 * through capture or a change of list row. Expected positions come from PulseLayout and expected
 * pixels from the window's own image, while shown supplies the part of the view in sight. The
 * accessors look their controls up at each call, so they follow a window that a test reopens.
 */
#include "app/information_area.h"
#include "app/main_menu.h"
#include "app/time_unit_editor.h"
#include "app/waveform_view.h"
#include "readout/record_readout.h"
#include "signal/pulse_layout.h"
#include "signal/pulse_record.h"
#include "temporary_settings.h"
#include "window_test.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The waveform's decoding, overlay, readouts and zoom as a user meets them in the window.
class TestDecodeView : public WindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        // The settings are reset before the window opens, because a new window takes over the
        // stored unit, as unitPersistsAcrossWindows checks. In the other order a unit left by one
        // test would change the times the next one expects.
        QVERIFY(settingsReset());
        QVERIFY(openWindow());
    }
    void cleanup() { closeWindowAndReceiver(); }

    void actualSizeShowsTheImageExactly();
    void overlayShownAndHidden();
    void pointerReadsThePulseUnderIt();
    void dragMeasuresAnInterval();
    void fitShowsALongRecordWholeWithEveryMark();
    void zoomCommandsAndKeys();
    void zoomAndScrollSurviveSelection();
    void unitPersistsAcrossWindows();
    void calibrateSetsTheUnit();
    void badRecordIsReportedOnceAndInTheInformationArea();
    void informationReadableAtMinimumSize();

private:
    MainMenu *menu() const { return control<MainMenu>("MainMenu"); }
    InformationArea *information() const { return control<InformationArea>("InformationArea"); }
    TimeUnitEditor *unitEditor() const { return control<TimeUnitEditor>("TimeUnitEditor"); }
    // The visible part of the view as painted, in view columns.
    QImage shown() const
    {
        // Grabbing the view itself leaves out the scroll bars. Column 0 of the picture is the
        // first column in sight, so picture and view columns agree only while the bar stands at 0.
        const int left = view()->columnAtViewport(0);
        return view()->grab(QRect(left, 0, frame()->viewport()->width(), view()->height())).toImage();
    }
};

void TestDecodeView::actualSizeShowsTheImageExactly()
{
    QCOMPARE(view()->pixelsPerUnit(), 1.0);
    QCOMPARE(view()->size(), QSize(16000, 264));
    // The same stretch is cut from the full image as shown takes from the view. The grabbed
    // picture must then be brought to the image's format, since images of different formats do not
    // compare equal.
    const int left = view()->columnAtViewport(0);
    const QImage image = m_window->waveform().image().copy(left, 0, frame()->viewport()->width(), 264);
    // With the overlay on, the traces' rows are the image's own...
    const QImage withOverlay = shown().convertToFormat(image.format());
    // These rows lie between the overlay's ruler (0 to 44) and its decoding lane (194 to 263).
    // copy takes a height, so 193 - 45 = 148 rows are compared, 45 to 192.
    const int tracesTop = 45;
    const int tracesBottom = 193;
    QCOMPARE(withOverlay.copy(0, tracesTop, image.width(), tracesBottom - tracesTop),
             image.copy(0, tracesTop, image.width(), tracesBottom - tracesTop));
    // Without this the comparison above would also pass if the overlay were not drawn at all.
    QVERIFY(withOverlay != image);
    // ...and without it every pixel is.
    menu()->showOverlay->trigger();
    QCOMPARE(shown().convertToFormat(image.format()), image);
}

void TestDecodeView::overlayShownAndHidden()
{
    // True as soon as one pixel in the rows top to bottom, both included, differs from the
    // background. It grabs the view anew at each call, so it sees the state after the latest
    // toggle.
    const auto inkedRows = [this](int top, int bottom) {
        const QImage image = shown();
        for (int y = top; y <= bottom; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != background())
                    return true;
            }
        }
        return false;
    };
    QVERIFY(menu()->showOverlay->isChecked());
    QVERIFY(inkedRows(0, 44));    // ruler
    QVERIFY(inkedRows(194, 263)); // decoding lane
    menu()->showOverlay->trigger();
    QVERIFY(!view()->overlayVisible());
    QVERIFY(!inkedRows(0, 44));
    QVERIFY(!inkedRows(194, 263));
    // The key goes to the list, so the shortcut has to work from there, and it must turn back on
    // what the menu turned off.
    QTest::keyClick(list(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(view()->overlayVisible());
}

void TestDecodeView::pointerReadsThePulseUnderIt()
{
    // The first sample's first mark: 196 units from x = 20.
    QTest::mouseMove(view(), QPoint(100, 75));
    QTRY_VERIFY(!information()->lines(InformationSection::Pointer).isEmpty());
    const QString line = information()->lines(InformationSection::Pointer).constFirst();
    // The mark covers x 20 to 216, so 100 is inside it. The expected times rest on a unit of 23.2
    // µs after a reset: 196 × 23.2 = 4547.2 µs.
    QVERIFY2(line.startsWith(QStringLiteral("Mark 1 of 34 · 196 units · 4.5472 ms · starts at 0 µs")),
             qPrintable(line));
    QVERIFY(information()->toPlainText().contains(line));
}

void TestDecodeView::dragMeasuresAnInterval()
{
    // The drag runs from right to left and must still give a positive interval. At one pixel per
    // unit it is 300 - 100 = 200 units, 200 × 23.2 µs = 4.64 ms, and 1 / 4.64 ms = 215.5 Hz.
    QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(300, 120));
    QTest::mouseMove(view(), QPoint(200, 120));
    QTest::mouseMove(view(), QPoint(100, 120));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(100, 120));
    QVERIFY(view()->measurement());
    QCOMPARE(information()->lines(InformationSection::Measure),
             QStringList{QStringLiteral("Δt 200 units · 4.64 ms · 215.5 Hz")});
    // The bracket is drawn between the traces.
    const QImage image = shown();
    // Column 199 is about the middle of the measured 100 to 300. Nothing has been scrolled, so the
    // view's column can be used in the picture as it is.
    const int bracketRow = 130;
    QCOMPARE(image.pixelColor(200 - 1, bracketRow), m_window->palette().color(QPalette::WindowText));
    // A click clears it.
    QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(150, 120));
    QVERIFY(!view()->measurement());
    QVERIFY(information()->lines(InformationSection::Measure).isEmpty());
    // So does clearing the list: nothing is left to measure.
    QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(300, 120));
    QTest::mouseMove(view(), QPoint(100, 120));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(100, 120));
    QVERIFY(!information()->lines(InformationSection::Measure).isEmpty());
    control<QPushButton>("ButtonClearListBox")->click();
    QCOMPARE(lineCount(), 0);
    QVERIFY(!view()->measurement());
    QVERIFY(information()->lines(InformationSection::Measure).isEmpty());
    QVERIFY(!information()->toPlainText().contains(QStringLiteral("Δt")));
}

// Marks of one unit every 61 units, 30,500 units in all: fitted, each has its column.
void TestDecodeView::fitShowsALongRecordWholeWithEveryMark()
{
    // A mark is written as 32768 plus its length, so 32769 is one unit; the plain numbers after it
    // are spaces of 40 to 80 units. Mark starts thus lie 41 to 81 units apart.
    QByteArray record = " ";
    for (int i = 0; i < 500; ++i)
        record += "32769 " + QByteArray::number(40 + i % 41) + ' ';
    record += "32767 ";
    QVERIFY(capture(record));
    QCOMPARE(m_window->CurrentRecord, record);

    menu()->fit->trigger();
    const double scale = view()->pixelsPerUnit();
    // At this scale a one-unit mark is less than a twentieth of a pixel wide, so it shows only if
    // the drawing widens it to a whole column.
    QVERIFY(scale < 0.05);
    QCOMPARE(frame()->horizontalScrollBar()->value(), 0);
    const QImage image = shown();
    const PulseLayout::Layout layout = PulseLayout::layOut(record);
    // right() is one past the last unit. The last unit's column must be inside the picture, which
    // also keeps the marks' indexes into markColumn in range.
    QVERIFY(std::floor(double(layout.right() - 1) * scale) < image.width());
    std::vector<bool> markColumn(size_t(image.width()), false);
    for (const PulseLayout::Stretch &stretch : layout.stretches) {
        if (!stretch.mark)
            continue;
        // Floor of the left edge and ceiling of the right give the columns a mark touches. At a
        // scale of 0.03 a mark from 33 to 34 covers 0.99 to 1.02, so columns 0 and 1 are both
        // inked.
        const int column = int(std::floor(double(stretch.left) * scale));
        // A one-unit mark may straddle two columns: it inks both.
        for (int x = column; x < std::ceil(double(stretch.right) * scale); ++x)
            markColumn[size_t(x)] = true;
        QCOMPARE(image.pixelColor(column, 160), QColor(Qt::black));
        QCOMPARE(image.pixelColor(column, 50), QColor(Qt::black));
    }
    // And nothing else is filled.
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixelColor(x, 160) == QColor(Qt::black), bool(markColumn[size_t(x)]));
}

void TestDecodeView::zoomCommandsAndKeys()
{
    const QScrollBar *bar = frame()->horizontalScrollBar();
    menu()->zoomIn->trigger();
    QCOMPARE(view()->pixelsPerUnit(), 2.0);
    // The expected width is worked out from the record's layout plus one LeadWidth after its end,
    // not from the 16000 columns of actual size.
    const qint64 extent = PulseLayout::layOut(PulseRecord::sampleRecord1()).right() + PulseLayout::LeadWidth;
    QCOMPARE(view()->width(), int(2 * extent));
    QTest::keyClick(list(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(list(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(view()->pixelsPerUnit(), 0.5);
    // Zooming in from below one unit per pixel stops there.
    QTest::keyClick(list(), Qt::Key_Equal, Qt::ControlModifier);
    // The first press goes from 0.5 to 1.0 and this one on to 2.0.
    QTest::keyClick(list(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(view()->pixelsPerUnit(), 2.0);
    QTest::keyClick(list(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view()->pixelsPerUnit(), 1.0);
    QCOMPARE(view()->width(), 16000);
    QTest::keyClick(list(), Qt::Key_9, Qt::ControlModifier);
    QVERIFY(view()->pixelsPerUnit() < 1.0);
    QCOMPARE(bar->maximum(), 0);

    // Ctrl and the wheel zoom around the pointer: the unit under it stays there.
    menu()->actualSize->trigger();
    frame()->horizontalScrollBar()->setValue(300);
    const QPoint pointer(500, 100);
    // With the bar at 300, viewport column 500 is view column 800. At twice the scale the same
    // unit lies near column 1600, so the bar has to move to about 1100. One unit of difference is
    // allowed for rounding.
    const double before = view()->xAtColumn(view()->columnAtViewport(pointer.x()));
    QWheelEvent wheel(pointer, frame()->viewport()->mapToGlobal(pointer), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    QCOMPARE(view()->pixelsPerUnit(), 2.0);
    QVERIFY(std::abs(view()->xAtColumn(view()->columnAtViewport(pointer.x())) - before) <= 1.0);
}

void TestDecodeView::zoomAndScrollSurviveSelection()
{
    menu()->zoomIn->trigger();
    menu()->zoomIn->trigger();
    frame()->horizontalScrollBar()->setValue(700);
    // The bar was set after the zooming, which may move it. Selecting a row draws another record
    // and must leave both scale and bar alone.
    setCurrentRow(1);
    QCOMPARE(m_window->CurrentRecord, PulseRecord::sampleRecord2());
    QCOMPARE(view()->pixelsPerUnit(), 4.0);
    QCOMPARE(frame()->horizontalScrollBar()->value(), 700);
    setCurrentRow(0);
    QCOMPARE(frame()->horizontalScrollBar()->value(), 700);
}

void TestDecodeView::unitPersistsAcrossWindows()
{
    // Decode > Set time unit takes the keyboard there.
    QTest::keyClick(list(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), unitEditor());
    unitEditor()->setValue(24.5);
    QVERIFY(information()
                ->lines(InformationSection::Record)
                .constLast()
                .endsWith(QStringLiteral("unit 24.50 µs")));
    // No reset comes between the two windows, so the unit has to outlive the first one. A control
    // pointer kept from before this call must not be used after it.
    QVERIFY(openWindow());
    QCOMPARE(unitEditor()->value(), 24.5);
    QVERIFY(information()
                ->lines(InformationSection::Record)
                .constLast()
                .endsWith(QStringLiteral("unit 24.50 µs")));
}

void TestDecodeView::calibrateSetsTheUnit()
{
    // 25.0 lies outside the range accepted below, so a calibration that changed nothing would
    // fail.
    unitEditor()->setValue(25.0);
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(unitEditor()->value() >= 23.1 && unitEditor()->value() <= 23.4,
             qPrintable(QString::number(unitEditor()->value())));
    QCOMPARE(information()->lines(InformationSection::Calibrate),
             QStringList{QStringLiteral("Calibrated: unit %1 µs").arg(unitEditor()->value(), 0, 'f', 2)});
    QVERIFY(m_dialogs->boxes.isEmpty());

    // A record of no known protocol leaves the unit and says so.
    QVERIFY(capture(" 32778 500 32767 "));
    // The unit is read after the capture and before the command, so the comparison shows the
    // effect of the command alone.
    const double unit = unitEditor()->value();
    menu()->calibrate->trigger();
    QCOMPARE(unitEditor()->value(), unit);
    QCOMPARE(information()->lines(InformationSection::Calibrate),
             QStringList{QStringLiteral("Calibrate: the record decodes as no known protocol")});
}

void TestDecodeView::badRecordIsReportedOnceAndInTheInformationArea()
{
    QVERIFY(capture(" 32778 5 x 32770 "));
    QCOMPARE(information()->lines(InformationSection::Record).constFirst(),
             QStringLiteral("Not a valid record: 'x' is not a valid integer value"));
    // The drawing's own report, and no other box.
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes.constFirst().text, QStringLiteral("'x' is not a valid integer value."));

    // A valid record that decodes as nothing known is no error at all.
    QVERIFY(capture(" 32778 5 32767 "));
    // The list still holds the first report, so a count of 1 means that no box was added.
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QVERIFY(!information()
                 ->lines(InformationSection::Record)
                 .constFirst()
                 .startsWith(QStringLiteral("Not a valid")));
}

void TestDecodeView::informationReadableAtMinimumSize()
{
    m_window->showNormal();
    m_window->resize(m_window->minimumSize());
    // The new size may arrive only once the event loop has run; geometry read before that could
    // belong to the larger window.
    QTRY_COMPARE(m_window->size(), m_window->minimumSize());
    QVERIFY(m_window->width() <= 989);
    const QWidget *panel = control<QWidget>("PanelKnopki");
    // geometry() is relative to the parent, so the checks against the button and the panel's rect
    // mean something only while the area sits directly on this panel.
    const QRect area = information()->geometry();
    QCOMPARE(information()->parentWidget(), panel);
    QVERIFY(area.left() > control<QPushButton>("ButtonCloseProgram")->geometry().right());
    QVERIFY(panel->rect().contains(area));
    QVERIFY(panel->rect().contains(unitEditor()->geometry()));
    QVERIFY(area.width() >= 180 && area.height() >= 80);
    // Long lines wrap rather than hide past the edge.
    information()->setLine(InformationSection::Calibrate, QString(200, QLatin1Char('x')));
    // The 200 letters hold no space, so the area has to break the line inside a word.
    QVERIFY(!information()->horizontalScrollBar()->isVisible());
    // The menu bar fits in the strip above the panel's controls.
    QVERIFY(menu()->geometry().bottom() < control<QWidget>("ComComboBox1")->geometry().top());
    QCOMPARE(menu()->parentWidget(), panel);
    QVERIFY(!information()->accessibleName().isEmpty());
    QVERIFY(!unitEditor()->accessibleName().isEmpty());
}

// Written out instead of QTEST_MAIN, so that setApplicationTitle runs once the application exists
// and before the first window opens.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TForm1::setApplicationTitle();
    TestDecodeView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_decode_view.moc"
