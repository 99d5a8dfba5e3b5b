/*
 * Draws a record's waveform in a scroll area at a variable scale and turns mouse and keyboard
 * input into zooming, a cursor and a measured interval. Pointer, cursor and measurement are kept
 * in waveform units or as a pulse index and become widget columns only through the current scale,
 * so they survive a zoom. A new record, another scale or a resized viewport goes through
 * resizeToContent(), which sizes the view and the holder the frame scrolls. A paint lays down the
 * traces, then hands the current state to the overlay as a Scene.
 */
#include "app/waveform_view.h"

#include "app/focus_ring.h"
#include "app/readable_colour.h"
#include "app/waveform_overlay.h"
#include "readout/record_readout.h"
#include "signal/pulse_layout.h"
#include "signal/trace_geometry.h"
#include "signal/waveform.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The waveform's fixed drawing rows.
constexpr int MarkTop = TraceGeometry::OutlineMarkTop;
using TraceGeometry::FilledBaseline;
using TraceGeometry::FilledTop;
using TraceGeometry::OutlineBaseline;

// A factor per command: zooming in from 2 gives 4, zooming out gives 1.
constexpr double ZoomStep = 2.0;
constexpr double MaximumScale = 64.0;
// Qt's widgets cannot be wider than this.
constexpr double MaximumWidth = 16'000'000.0;
// A press and release closer than this is a click, which clears the measurement.
constexpr int DragThreshold = 3;
// The keyboard's cursor stays at least this far inside the frame's edges.
constexpr int CursorMargin = 40;

} // namespace

// waveform and frame are held by reference, not owned. The view is a child of the holder, and
// setWidget() below gives the holder to the frame, so the frame's destruction deletes both.
WaveformView::WaveformView(const Waveform &waveform, QScrollArea &frame)
    : m_waveform(waveform)
    , m_frame(frame)
    , m_holder(new QWidget)
{
    setParent(m_holder);
    // Promises Qt that a paint covers all of the exposed area, so nothing is erased beforehand.
    // Each branch of paintEvent() has to keep that promise or stale pixels stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held, and the pointer's position
    // could not be followed.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Waveform"));
    // The mouse keeps the focus where it was: a click on the waveform measures, and the
    // list's arrow keys still work after it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(
        QStringLiteral("Left and Right step from pulse to pulse, Home and End go to the first and last; "
                       "Shift with them measures a time, Escape clears it. "
                       "Drag to measure a time; Ctrl and the wheel zoom"));
    resizeToContent();
    m_frame.setWidget(m_holder);
    // The view takes the keys in the frame's place, so the frame's own arrow keys do not
    // scroll it from under the cursor.
    m_frame.setFocusPolicy(Qt::NoFocus);
    new FocusRing(m_frame, *this);
    // A zoomed record is at least as wide as the frame, which the user may resize.
    m_frame.viewport()->installEventFilter(this);
    m_frameViewport = m_frame.viewport();
    // The frame scrolls by copying what it showed; labels kept inside the shown part
    // move with it, so their rows are painted again.
    connect(m_frame.horizontalScrollBar(), &QScrollBar::valueChanged, this, &WaveformView::updatePinnedRows);
}

void WaveformView::updatePinnedRows()
{
    // The scroll bar already holds its new value when valueChanged arrives, so this is the part
    // shown after the scroll. Both rows of a pair are inclusive, hence the + 1 in the height.
    const QRect shown = shownPart();
    for (const auto &[top, bottom] : WaveformOverlay::pinnedRows())
        update(QRect(shown.left(), top, shown.width(), bottom - top + 1));
}

QRect WaveformView::shownPart() const
{
    // The viewport can be wider than the view, as when the image at actual size is narrower than
    // the frame, so the part is cut to the view's own rectangle.
    return QRect(columnAtViewport(0), 0, viewportWidth(), height()).intersected(rect());
}

bool WaveformView::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the pointer kept: the viewport sends events while the frame around it
    // is being destroyed, when the frame can no longer be asked for it.
    if (watched == m_frameViewport && event->type() == QEvent::Resize)
        resizeToContent();
    // The resize is watched, not consumed: the viewport still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void WaveformView::setComparison(std::shared_ptr<const WaveformOverlay::Comparison> comparison)
{
    m_comparison = std::move(comparison);
    update();
}

void WaveformView::setAnalysis(std::shared_ptr<const RecordReadout::Analysis> analysis)
{
    m_analysis = std::move(analysis);
    // Labels are matched to an analysis by its address, and a new analysis may be allocated where
    // the old one was, so they must go before the next paint.
    m_laneLabels.clear();
    // Scale and scroll position stay as they were: only the length may change.
    resizeToContent();
    // The cursor keeps its pulse number in the next record, as far as the record goes; a
    // Shift-step after it measures from where the cursor is then.
    m_measureAnchor.reset();
    // A view that has the focus gets a cursor even if it had none, on the first stop. An old
    // cursor is clamped: pulse 20 in a record whose stops are 1 to 12 becomes 12. This also keeps
    // the index valid for the startXOf() calls elsewhere.
    if (m_cursor || hasFocus()) {
        const auto stops = cursorStops();
        if (!stops)
            m_cursor.reset();
        else
            m_cursor = m_cursor ? std::clamp(*m_cursor, stops->first, stops->second) : stops->first;
        // While the pointer is over the view its reading takes precedence, and leaveEvent()
        // announces the cursor later.
        if (m_cursor && hasFocus() && !m_pointerX)
            emit cursorMoved(int(*m_cursor));
    }
    update();
}

qint64 WaveformView::recordExtent() const
{
    // In units, not columns. With no record, the image's width stands in, so scales can still be
    // computed.
    if (!m_analysis)
        return Waveform::ImageWidth;
    return m_analysis->layout.right() + PulseLayout::LeadWidth;
}

int WaveformView::viewportWidth() const
{
    return std::max(1, m_frame.viewport()->width());
}

int WaveformView::contentWidth(double pixelsPerUnit) const
{
    // At actual size the image is painted as it is, so its width counts and not the record's. The
    // exact comparison works because zoomBy() and actualSize() set the scale to 1.0 itself.
    if (pixelsPerUnit == 1.0)
        return Waveform::ImageWidth;
    // Less a hair, so that a fitted record's width rounds to the frame's, not one more.
    const double record = std::ceil(double(recordExtent()) * pixelsPerUnit - 1e-6);
    // At least the viewport's width, so that a short record leaves no bare strip beside the view.
    return int(std::clamp(record, double(viewportWidth()), MaximumWidth));
}

void WaveformView::resizeToContent()
{
    const int width = contentWidth(m_pixelsPerUnit);
    // The offset depends on the scale, not on the width, so it is set before the early return.
    move(-hiddenColumns(), 0);
    if (width == this->width())
        return;
    setFixedSize(width, Waveform::ImageHeight);
    m_holder->setFixedSize(width - hiddenColumns(), Waveform::ImageHeight);
}

double WaveformView::fitScale() const
{
    // A record of 3200 units in a viewport 800 wide gives 0.25. The lower bound of one unit avoids
    // a division by zero.
    return double(viewportWidth()) / double(std::max<qint64>(recordExtent(), 1));
}

void WaveformView::applyScale(double pixelsPerUnit, int viewportX)
{
    // A long record may shrink until it fits, while a short one, whose fitting scale is above 1,
    // can still go down to actual size.
    const double lowest = std::min(1.0, fitScale());
    // The widget's width limit can bind before MaximumScale: a record of 1,000,000 units stops at
    // 16. The max() in the next line keeps the clamp's bounds in order when even the lowest scale
    // exceeds this.
    const double highest = std::min(MaximumScale, MaximumWidth / double(std::max<qint64>(recordExtent(), 1)));
    pixelsPerUnit = std::clamp(pixelsPerUnit, lowest, std::max(lowest, highest));
    // Must be read before the scale changes, since both conversions use the current one.
    const double anchoredX = xAtColumn(columnAtViewport(viewportX));
    m_pixelsPerUnit = pixelsPerUnit;
    resizeToContent();
    // Solves columnAtViewport() for the scroll value, at the new scale. From scale 1 with the bar
    // at 99, viewport x 50 is column 150, so x is 150.5; at scale 2 that is column 301 and the bar
    // goes to 251. The resize comes first because setValue() clips to the bar's range.
    m_frame.horizontalScrollBar()->setValue(columnAtX(anchoredX) - hiddenColumns() - viewportX);
    update();
}

void WaveformView::zoomBy(double factor, int viewportX)
{
    // From 0.7, doubling would give 1.4 and stops at 1.0 instead. From exactly 1.0 neither
    // condition holds, so the next step moves on freely.
    double scale = m_pixelsPerUnit * factor;
    // A step across one unit per pixel stops there, where the exact image shows.
    if ((m_pixelsPerUnit < 1.0 && scale > 1.0) || (m_pixelsPerUnit > 1.0 && scale < 1.0))
        scale = 1.0;
    applyScale(scale, viewportX);
}

void WaveformView::zoomIn()
{
    zoomBy(ZoomStep, zoomAnchor());
}

void WaveformView::zoomOut()
{
    zoomBy(1.0 / ZoomStep, zoomAnchor());
}

void WaveformView::fit()
{
    applyScale(fitScale(), 0);
    // applyScale() holds the unit at the left edge in place, but fitting has to show the record
    // from its start.
    m_frame.horizontalScrollBar()->setValue(0);
}

void WaveformView::actualSize()
{
    applyScale(1.0, zoomAnchor());
}

int WaveformView::zoomAnchor() const
{
    const QPoint pointer = m_frame.viewport()->mapFromGlobal(QCursor::pos());
    if (m_frame.viewport()->rect().contains(pointer))
        return pointer.x();
    return viewportWidth() / 2;
}

void WaveformView::setOverlayVisible(bool visible)
{
    m_overlayVisible = visible;
    update();
}

int WaveformView::columnAtViewport(int viewportX) const
{
    return m_frame.horizontalScrollBar()->value() + hiddenColumns() + viewportX;
}

double WaveformView::xAtColumn(int column) const
{
    // The half column makes the round trip exact: at scale 2, column 5 gives x 2.75, and
    // columnAtX() floors 5.5 back to 5.
    return (double(column) + 0.5) / m_pixelsPerUnit;
}

int WaveformView::columnAtX(double x) const
{
    return int(std::floor(x * m_pixelsPerUnit));
}

void WaveformView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    // Source and target are the same rectangle, so image pixels are copied one to one without
    // scaling.
    if (m_pixelsPerUnit == 1.0)
        painter.drawImage(exposed, m_waveform.image(), exposed);
    else
        paintTraces(painter, exposed);
    if (!m_overlayVisible)
        return;
    WaveformOverlay::Scene scene;
    // The scene borrows raw pointers. The view's shared ownership keeps the analysis and
    // comparison alive for the paint.
    scene.analysis = m_analysis.get();
    scene.pixelsPerUnit = m_pixelsPerUnit;
    scene.background = m_waveform.background();
    scene.text = ReadableColour::on(scene.background, palette().color(QPalette::WindowText));
    scene.highlight = palette().color(QPalette::Highlight);
    scene.pointerX = m_pointerX;
    scene.cursorX = shownCursorX();
    scene.measurement = m_measurement;
    scene.comparison = m_comparison.get();
    scene.labels = &m_laneLabels;
    scene.visible = shownPart();
    scene.width = width();
    WaveformOverlay::paint(painter, scene, exposed);
}

void WaveformView::paintTraces(QPainter &painter, const QRect &exposed) const
{
    // Fills even when there is no record, because Qt does not erase an opaque widget's background.
    painter.fillRect(exposed, m_waveform.background());
    if (!m_analysis)
        return;
    const PulseLayout::Layout &layout = m_analysis->layout;
    // Only the exposed columns are computed, so index 0 stands for exposed.left() and not for the
    // view's first column.
    const auto columns = PulseLayout::inkColumns(layout, m_pixelsPerUnit, exposed.left(), exposed.width());
    const bool filled = layout.complete;
    const QColor ink = m_waveform.ink();
    // Runs of equal columns become one rectangle each, so a paint costs a few hundred
    // fills whatever the record.
    const auto fillRuns = [&](auto inked, int top, int bottom) {
        int runStart = -1;
        // Runs one step past the last column, where on is false, to close a run that reaches the
        // edge. With columns off, on, on, off and exposed.left() at 100, one rectangle starts at
        // 101 and is 2 wide.
        for (int i = 0; i <= int(columns.size()); ++i) {
            const bool on = i < int(columns.size()) && inked(columns[size_t(i)]);
            if (on && runStart < 0)
                runStart = i;
            if (!on && runStart >= 0) {
                painter.fillRect(exposed.left() + runStart, top, i - runStart, bottom - top + 1, ink);
                runStart = -1;
            }
        }
    };
    using Ink = PulseLayout::ColumnInk;
    // The outline trace is made of three parts: its top row over marks and edges, the full-height
    // edges, and the baseline under spaces. A column may have several kinds of ink when it covers
    // several units.
    fillRuns([](const Ink &ink) { return ink.mark || ink.edge; }, MarkTop, MarkTop);
    fillRuns([](const Ink &ink) { return ink.edge; }, MarkTop, OutlineBaseline);
    fillRuns([](const Ink &ink) { return ink.space; }, OutlineBaseline, OutlineBaseline);
    // An incomplete record gets the outline trace alone. The filled marks stop one row short of
    // the baseline, which is then drawn in one go under marks and spaces.
    if (filled) {
        fillRuns([](const Ink &ink) { return ink.mark; }, FilledTop, FilledBaseline - 1);
        fillRuns([](const Ink &ink) { return ink.mark || ink.space; }, FilledBaseline, FilledBaseline);
    }
}

void WaveformView::updateColumn(double x)
{
    // Takes one spare column on either side of the one x falls in.
    update(QRect(columnAtX(x) - 1, 0, 3, height()));
}

void WaveformView::clearMeasurement()
{
    m_measureAnchor.reset();
    if (!m_measurement)
        return;
    m_measurement.reset();
    emit measurementCleared();
    update();
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const double x = xAtColumn(event->position().toPoint().x());
    // A drag replaces what the keyboard was measuring, so a later Shift-step starts from the
    // cursor again.
    m_measureAnchor.reset();
    m_dragging = true;
    m_measurement = std::make_pair(x, x);
    update();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    const double x = xAtColumn(event->position().toPoint().x());
    // The old column is invalidated before the position is overwritten, otherwise the old pointer
    // line would stay on screen.
    if (m_pointerX)
        updateColumn(*m_pointerX);
    m_pointerX = x;
    updateColumn(x);
    if (m_dragging && m_measurement) {
        // The second end may lie left of the first during a drag; the release puts them in order.
        m_measurement->second = x;
        update();
    }
    emit pointerMoved(x);
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    const double x = xAtColumn(event->position().toPoint().x());
    const auto [from, to] = *m_measurement;
    // The distance is counted in screen columns, so the threshold feels the same at every scale:
    // pressed at column 100, a release at 102 is a click and one at 103 a measurement.
    if (std::abs(columnAtX(x) - columnAtX(from)) < DragThreshold) {
        m_measurement.reset();
        emit measurementCleared();
    } else {
        m_measurement = std::make_pair(std::min(from, x), std::max(from, x));
        emit measured(m_measurement->first, m_measurement->second);
    }
    Q_UNUSED(to);
    update();
}

void WaveformView::leaveEvent(QEvent *event)
{
    if (m_pointerX)
        updateColumn(*m_pointerX);
    // Cleared before the signals go out. pointerLeft() comes first, so that a listener which
    // blanks its reading on it ends up with the cursor's.
    m_pointerX.reset();
    emit pointerLeft();
    // The keyboard's cursor is read again once the pointer is gone.
    if (shownCursorX())
        emit cursorMoved(int(*m_cursor));
    QWidget::leaveEvent(event);
}

void WaveformView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return QWidget::wheelEvent(event);
    const int steps = event->angleDelta().y();
    if (steps == 0)
        return;
    const int viewportX = m_frame.viewport()->mapFromGlobal(event->globalPosition().toPoint()).x();
    // One notch of a usual wheel is 120, which gives a factor of about 1.41; two notches make a
    // full ZoomStep. Finer devices send smaller angles and zoom proportionally less.
    zoomBy(std::pow(ZoomStep, double(steps) / 240.0), viewportX);
    event->accept();
}

std::optional<std::pair<std::size_t, std::size_t>> WaveformView::cursorStops() const
{
    if (!m_analysis)
        return std::nullopt;
    // The lead-in comes first and, in a complete record, the tail last.
    const std::size_t count = m_analysis->layout.stretches.size();
    const std::size_t tail = m_analysis->layout.complete ? 1 : 0;
    // Guarantees that first is not after last. A complete record of 10 stretches has stops 1 to 8,
    // an incomplete one 1 to 9; a complete one needs at least 3 stretches to have a stop.
    if (count < 2 + tail)
        return std::nullopt;
    return std::make_pair(std::size_t(1), count - 1 - tail);
}

double WaveformView::startXOf(std::size_t index) const
{
    // Checks nothing: callers must have an analysis and an index within its stretches.
    return RecordReadout::startX(m_analysis->layout.stretches[index]);
}

std::optional<double> WaveformView::shownCursorX() const
{
    if (!m_cursor || !hasFocus() || !m_analysis || *m_cursor >= m_analysis->layout.stretches.size())
        return std::nullopt;
    return startXOf(*m_cursor);
}

std::optional<std::size_t> WaveformView::firstVisiblePulse() const
{
    const auto stops = cursorStops();
    if (!stops)
        return std::nullopt;
    const int left = columnAtViewport(0);
    const int right = columnAtViewport(viewportWidth() - 1);
    // Relies on the stretches running from left to right: once one starts beyond the right edge,
    // no later one can be in sight.
    for (std::size_t index = stops->first; index <= stops->second; ++index) {
        const int column = columnAtX(startXOf(index));
        if (column > right)
            break;
        if (column >= left)
            return index;
    }
    return stops->first;
}

void WaveformView::scrollToColumn(int column)
{
    QScrollBar &bar = *m_frame.horizontalScrollBar();
    const int viewportX = column - hiddenColumns() - bar.value();
    // The quarter keeps the two margins apart in a narrow frame: a viewport 100 wide uses 25 on
    // each side, one 800 wide the full 40. There, a cursor at viewport x 790 scrolls the bar by 31
    // and lands at 759.
    const int margin = std::min(CursorMargin, viewportWidth() / 4);
    if (viewportX < margin)
        bar.setValue(bar.value() + viewportX - margin);
    else if (viewportX > viewportWidth() - 1 - margin)
        bar.setValue(bar.value() + viewportX - (viewportWidth() - 1 - margin));
}

void WaveformView::moveCursor(std::size_t index, bool measuring)
{
    // Taken from the old position, before m_cursor changes, and kept over further Shift-steps.
    // Starting on pulse 3, two steps right measure from the start of 3 to the start of 5.
    if (measuring && !m_measureAnchor && m_cursor)
        m_measureAnchor = startXOf(*m_cursor);
    if (!measuring)
        m_measureAnchor.reset();
    // Repaints the column the cursor leaves, which has to happen while m_cursor still names it.
    if (const auto shown = shownCursorX())
        updateColumn(*shown);
    m_cursor = index;
    const double x = startXOf(index);
    scrollToColumn(columnAtX(x));
    updateColumn(x);
    emit cursorMoved(int(index));
    if (measuring && m_measureAnchor) {
        m_measurement = std::make_pair(std::min(*m_measureAnchor, x), std::max(*m_measureAnchor, x));
        emit measured(m_measurement->first, m_measurement->second);
        update();
    }
}

void WaveformView::keyPressEvent(QKeyEvent *event)
{
    const auto stops = cursorStops();
    // Handled before the cursor's conditions, so Escape also clears an interval dragged with the
    // mouse when there is no cursor.
    if (event->key() == Qt::Key_Escape && m_measurement) {
        clearMeasurement();
        return;
    }
    // Shift and the keypad flag are allowed; with Ctrl, Alt or another modifier the key is passed
    // on.
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!stops || !m_cursor || others != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    const std::size_t at = std::clamp(*m_cursor, stops->first, stops->second);
    std::size_t to = at;
    switch (event->key()) {
    case Qt::Key_Left:
        // The subtraction cannot wrap below zero, because at is at least stops->first, which is 1.
        to = std::max(stops->first, at - 1);
        break;
    case Qt::Key_Right:
        to = std::min(stops->second, at + 1);
        break;
    case Qt::Key_Home:
        to = stops->first;
        break;
    case Qt::Key_End:
        to = stops->second;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    moveCursor(to, event->modifiers().testFlag(Qt::ShiftModifier));
}

void WaveformView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    const auto stops = cursorStops();
    if (!stops)
        return;
    // A cursor out of sight starts again where the user is looking.
    std::optional<std::size_t> start = m_cursor;
    if (start) {
        const int column = columnAtX(startXOf(*start));
        if (column < columnAtViewport(0) || column > columnAtViewport(viewportWidth() - 1))
            start.reset();
    }
    if (!start)
        start = firstVisiblePulse();
    // Moving without measuring drops any anchor, and moveCursor() runs even if the index is
    // unchanged, so the cursor is painted and announced again.
    if (start)
        moveCursor(*start, false);
}

void WaveformView::focusOutEvent(QFocusEvent *event)
{
    // shownCursorX() asks hasFocus(), which is normally false by now, so the column to erase is
    // worked out from m_cursor directly.
    if (m_cursor && m_analysis && *m_cursor < m_analysis->layout.stretches.size())
        updateColumn(startXOf(*m_cursor));
    m_measureAnchor.reset();
    // The cursor's reading goes with it, unless the pointer's stands there.
    if (!m_pointerX)
        emit pointerLeft();
    QWidget::focusOutEvent(event);
}
