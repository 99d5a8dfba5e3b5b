#include "app/focus_ring.h"
#include "app/information_area.h"
#include "app/main_menu.h"
#include "app/typing_focus.h"
#include "app/waveform_view.h"
#include "readout/record_readout.h"
#include "signal/pulse_layout.h"
#include "signal/pulse_record.h"
#include "window_test.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The waveform's cursor, readout and measurement from the keyboard, and the focus shown
// on the list and the waveform.
class TestWaveformKeyboard : public WindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(settingsReset());
        QVERIFY(openWindow());
    }
    void cleanup() { closeWindowAndReceiver(); }

    void tabReachesTheCursorOnTheFirstPulse();
    void arrowsStepFromPulseToPulse();
    void shiftMeasuresAndEscapeClears();
    void cursorStaysInSight();
    void mouseLeavesTheFocusAlone();
    void recordKeepsTheKeyboardOnTheWaveform();
    void focusShowsOnTheFrameOnly();

private:
    InformationArea *information() const { return control<InformationArea>("InformationArea"); }
    QString pointerLine() const { return information()->lines(InformationSection::Pointer).value(0); }
    QStringList measureLines() const { return information()->lines(InformationSection::Measure); }
    PulseLayout::Layout layout() const { return PulseLayout::layOut(m_window->CurrentRecord); }
    // The waveform as painted, in its own columns.
    QImage painted() const { return view()->grab().toImage(); }
    bool focusOnWaveform()
    {
        list()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list(), Qt::Key_Tab);
        return QApplication::focusWidget() == view();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view(), key, modifiers); }
    // The cursor's column: the rows above the traces show its line in the highlight.
    bool cursorDrawnAt(int column) const
    {
        return painted().pixelColor(column, 2) == view()->palette().color(QPalette::Highlight);
    }
};

// The first sample: a 196-unit mark from x 20, a 190-unit space, then a 27-unit mark.
void TestWaveformKeyboard::tabReachesTheCursorOnTheFirstPulse()
{
    QCOMPARE(QApplication::focusWidget(), list());
    QVERIFY(!view()->shownCursorX());
    QVERIFY(!cursorDrawnAt(20));
    QVERIFY(focusOnWaveform());
    QCOMPARE(view()->cursorPulse(), std::optional<std::size_t>(1));
    QCOMPARE(pointerLine(),
             QStringLiteral("Mark 1 of 34 · 196 units · 4.5472 ms · starts at 0 µs · Samsung32 · header"));
    QVERIFY(cursorDrawnAt(20));
    QVERIFY(view()->accessibleDescription().contains(QStringLiteral("Left and Right")));

    // Away from the waveform the cursor and its reading go; back, they return.
    QTest::keyClick(view(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != view());
    QVERIFY(!cursorDrawnAt(20));
    QVERIFY(pointerLine().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), view());
    QVERIFY(cursorDrawnAt(20));
    QVERIFY(pointerLine().startsWith(QStringLiteral("Mark 1 of 34 ")));
}

void TestWaveformKeyboard::arrowsStepFromPulseToPulse()
{
    const std::size_t last = layout().stretches.size() - 2;
    struct Step {
        Qt::Key key;
        std::size_t pulse;
        int column;
        const char *reading;
    };
    const Step steps[] = {
        {Qt::Key_Right, 2, 216,
         "Space 1 of 33 · 190 units · 4.408 ms · starts at 4.5472 ms · Samsung32 · header"},
        {Qt::Key_Right, 3, 406, "Mark 2 of 34 · 27 units · 626.4 µs · starts at 8.9552 ms"},
        {Qt::Key_Left, 2, 216, "Space 1 of 33 "},
        {Qt::Key_End, last, -1, "End of signal · 10 units "},
        {Qt::Key_Right, last, -1, "End of signal · 10 units "},
        {Qt::Key_Home, 1, 20, "Mark 1 of 34 "},
        {Qt::Key_Left, 1, 20, "Mark 1 of 34 "},
    };
    QVERIFY(focusOnWaveform());
    for (const Step &step : steps) {
        press(step.key);
        QCOMPARE(view()->cursorPulse(), std::optional<std::size_t>(step.pulse));
        QVERIFY2(pointerLine().startsWith(QString::fromUtf8(step.reading)), qPrintable(pointerLine()));
        if (step.column >= 0)
            QVERIFY(cursorDrawnAt(step.column));
    }
    // Stepping alone measures nothing.
    QVERIFY(!view()->measurement());
}

void TestWaveformKeyboard::shiftMeasuresAndEscapeClears()
{
    using Interval = std::optional<std::pair<double, double>>;
    QVERIFY(focusOnWaveform());
    press(Qt::Key_Right);
    press(Qt::Key_Right); // the 27-unit mark at x 406
    press(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view()->measurement(), Interval({406.0, 433.0}));
    QCOMPARE(measureLines(), QStringList{QStringLiteral("Δt 27 units · 626.4 µs · 1.596 kHz")});
    press(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view()->measurement(), Interval({406.0, 502.0}));
    // Back across where it began: the interval runs the other way from the same place.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(view()->measurement(), Interval({216.0, 406.0}));
    QVERIFY(measureLines().constFirst().startsWith(QStringLiteral("Δt 190 units")));

    // A plain step keeps the interval; the next Shift-step begins at the cursor.
    press(Qt::Key_Right);
    QCOMPARE(view()->measurement(), Interval({216.0, 406.0}));
    press(Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(view()->measurement()->first, 406.0);
    QCOMPARE(view()->measurement()->second, RecordReadout::startX(layout().stretches.back()) - 10);

    press(Qt::Key_Escape);
    QVERIFY(!view()->measurement());
    QVERIFY(measureLines().isEmpty());
    // The cursor stays where it was.
    QCOMPARE(view()->cursorPulse(), std::optional<std::size_t>(layout().stretches.size() - 2));
}

void TestWaveformKeyboard::cursorStaysInSight()
{
    view()->zoomBy(8.0, 0);
    QCOMPARE(view()->pixelsPerUnit(), 8.0);
    QVERIFY(focusOnWaveform());
    const auto inSight = [this] {
        const int column = view()->columnAtX(*view()->shownCursorX());
        return column >= view()->columnAtViewport(0)
               && column < view()->columnAtViewport(frame()->viewport()->width());
    };
    press(Qt::Key_End);
    QVERIFY(frame()->horizontalScrollBar()->value() > 0);
    QVERIFY(inSight());
    for (int i = 0; i < 20; ++i) {
        press(Qt::Key_Left);
        QVERIFY(inSight());
    }
    press(Qt::Key_Home);
    QVERIFY(inSight());
}

void TestWaveformKeyboard::mouseLeavesTheFocusAlone()
{
    // A click measures or clears, as it did, and the list keeps the keys.
    QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(300, 120));
    QCOMPARE(QApplication::focusWidget(), list());
    QVERIFY(!view()->shownCursorX());

    // The pointer's reading stands in for the cursor's while it is over the waveform.
    QVERIFY(focusOnWaveform());
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QTest::mouseMove(view(), QPoint(300, 75));
    QTRY_VERIFY(pointerLine().startsWith(QStringLiteral("Space 1 of 33 ")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view(), &leave);
    QVERIFY(pointerLine().startsWith(QStringLiteral("Mark 2 of 34 ")));
}

void TestWaveformKeyboard::recordKeepsTheKeyboardOnTheWaveform()
{
    // Plugging the receiver in moves the focus; the first sample is shown again after it.
    QVERIFY(capture(PulseRecord::sampleRecord1()));
    QVERIFY(TypingFocus::mayMoveToList(*m_window));
    QVERIFY(!TypingFocus::stepsWithKeys(list()));
    QVERIFY(TypingFocus::stepsWithKeys(view()));
    QVERIFY(focusOnWaveform());
    QVERIFY(!TypingFocus::mayMoveToList(*m_window));
    press(Qt::Key_Right);
    press(Qt::Key_Right);

    // Mark, space, mark, space, end: the cursor keeps its place in the newest record...
    QVERIFY(capture(" 32778 5 32771 6 32767 "));
    QCOMPARE(QApplication::focusWidget(), view());
    QCOMPARE(view()->cursorPulse(), std::optional<std::size_t>(3));
    QCOMPARE(pointerLine(), QStringLiteral("Mark 2 of 2 · 3 units · 69.6 µs · starts at 348 µs · Unknown"));
    // ...as far as that record goes.
    press(Qt::Key_End);
    QVERIFY(capture(" 32778 5 "));
    QCOMPARE(QApplication::focusWidget(), view());
    QCOMPARE(view()->cursorPulse(), std::optional<std::size_t>(2));
    QVERIFY(pointerLine().startsWith(QStringLiteral("Space 1 of 1 ")));
    // Once the user is done with it, records take the keyboard to the list again.
    QTest::keyClick(view(), Qt::Key_Backtab);
    QVERIFY(capture(" 32778 7 "));
    QCOMPARE(QApplication::focusWidget(), list());
}

// The focus is shown on the frame around the list or the waveform, never on what it holds.
void TestWaveformKeyboard::focusShowsOnTheFrameOnly()
{
    const QColor highlight = m_window->palette().color(QPalette::Active, QPalette::Highlight);
    const std::pair<QFrame *, QWidget *> framedControls[] = {{list(), list()}, {frame(), view()}};
    for (const auto &[framed, holder] : framedControls) {
        auto *ring = framed->findChild<FocusRing *>();
        QVERIFY(ring);
        holder->setFocus(Qt::TabFocusReason);
        QVERIFY(ring->isVisible());
        const QImage shown = framed->grab().toImage();
        const int middle = framed->height() / 2;
        QCOMPARE(shown.pixelColor(0, middle), highlight);
        QCOMPARE(shown.pixelColor(framed->width() - 1, middle), highlight);
        QCOMPARE(shown.pixelColor(framed->width() / 2, 0), highlight);

        // Inside the frame every pixel is as it is without the ring.
        ring->hide();
        const QImage plain = framed->grab().toImage();
        ring->show();
        const QRect inside = framed->contentsRect();
        QCOMPARE(shown.copy(inside), plain.copy(inside));
        QVERIFY(shown != plain);

        control<QPushButton>("ButtonClearListBox")->setFocus(Qt::TabFocusReason);
        QVERIFY(!ring->isVisible());
        QVERIFY(framed->grab().toImage().pixelColor(0, middle) != highlight);
    }
}

QTEST_MAIN(TestWaveformKeyboard)
#include "tst_waveform_keyboard.moc"
