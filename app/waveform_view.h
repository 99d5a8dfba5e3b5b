#pragma once

#include "app/waveform_overlay.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

class QScrollArea;
class Waveform;
namespace RecordReadout {
struct Analysis;
}

// Shows the waveform inside a scrolling frame at any scale, with an overlay of a time
// ruler, the decoded bits and fields, the pointer and a measured interval.
//
// At one unit per pixel (actual size) it paints the waveform's own image unchanged; at
// any other scale it draws the record's pulses itself so that a screen column is inked
// when any unit it covers is. The overlay only uses the bands the traces leave empty,
// and never touches the image. Only the exposed part is ever painted.
//
// From the keyboard (Tab reaches it) a cursor stands on a pulse's start while the view has
// the focus: Left and Right step to the previous or next pulse, Home and End to the first
// and last; with Shift they measure from where the cursor stood when Shift-stepping began,
// and Escape forgets the measurement. The frame scrolls to keep the cursor in sight.
class WaveformView : public QWidget {
    Q_OBJECT
public:
    // Puts itself into frame, which then scrolls it.
    WaveformView(const Waveform &waveform, QScrollArea &frame);

    // What is drawn and decoded; the view keeps it while it is shown.
    void setAnalysis(std::shared_ptr<const RecordReadout::Analysis> analysis);

    // What comparing with a reference lays over the traces; nullptr for nothing.
    void setComparison(std::shared_ptr<const WaveformOverlay::Comparison> comparison);

    double pixelsPerUnit() const { return m_pixelsPerUnit; }
    void zoomIn();
    void zoomOut();
    // Zooms by factor keeping the unit under viewportX where it is.
    void zoomBy(double factor, int viewportX);
    // The whole record across the frame's visible width.
    void fit();
    // One unit per pixel: the waveform's image as it is.
    void actualSize();

    bool overlayVisible() const { return m_overlayVisible; }
    void setOverlayVisible(bool visible);

    // The column of this widget shown at x in the frame's viewport.
    int columnAtViewport(int viewportX) const;
    // The waveform x (in units) at the middle of a column of this widget, and back.
    double xAtColumn(int column) const;
    int columnAtX(double x) const;

    // The decoding lane's labels, kept from paint to paint.
    const WaveformOverlay::LaneLabels &laneLabels() const { return m_laneLabels; }

    // The interval measured by the last drag, as waveform x positions.
    std::optional<std::pair<double, double>> measurement() const { return m_measurement; }
    // Forgets the measured interval, as a click does.
    void clearMeasurement();

    // The pulse the keyboard's cursor stands on, as an index into the analysis's layout;
    // kept while the focus is elsewhere, but shown only while the view has it.
    std::optional<std::size_t> cursorPulse() const { return m_cursor; }
    // The waveform x the cursor is drawn at, while it is shown.
    std::optional<double> shownCursorX() const;

signals:
    void pointerMoved(double x);
    // Nothing is under the pointer any more, nor, once the focus has gone, the cursor.
    void pointerLeft();
    void measured(double fromX, double toX);
    void measurementCleared();
    // The keyboard's cursor stands on the pulse at index in the analysis's layout.
    void cursorMoved(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyScale(double pixelsPerUnit, int viewportX);
    double fitScale() const;
    qint64 recordExtent() const;
    int contentWidth(double pixelsPerUnit) const;
    void resizeToContent();
    // At actual size the view sits one pixel left of the frame's edge, hiding its first
    // column as the image always has; drawn at other scales it hides nothing.
    int hiddenColumns() const { return m_pixelsPerUnit == 1.0 ? 1 : 0; }
    int viewportWidth() const;
    // The frame's x under the pointer, or the middle of the frame when it is elsewhere.
    int zoomAnchor() const;
    void paintTraces(QPainter &painter, const QRect &exposed) const;
    void updateColumn(double x);
    // The columns of this widget the frame shows.
    QRect shownPart() const;
    void updatePinnedRows();
    // The layout indexes of the first and last pulse the cursor may stand on.
    std::optional<std::pair<std::size_t, std::size_t>> cursorStops() const;
    // The first pulse starting in the frame's visible part, or the first of all.
    std::optional<std::size_t> firstVisiblePulse() const;
    double startXOf(std::size_t index) const;
    // Puts the cursor on index; measuring stretches the measurement from its anchor.
    void moveCursor(std::size_t index, bool measuring);
    void scrollToColumn(int column);

    const Waveform &m_waveform;
    QScrollArea &m_frame;
    QWidget *m_holder;
    const QWidget *m_frameViewport = nullptr;
    std::shared_ptr<const RecordReadout::Analysis> m_analysis;
    std::shared_ptr<const WaveformOverlay::Comparison> m_comparison;
    WaveformOverlay::LaneLabels m_laneLabels;
    double m_pixelsPerUnit = 1.0;
    bool m_overlayVisible = true;
    std::optional<double> m_pointerX;
    std::optional<std::pair<double, double>> m_measurement;
    bool m_dragging = false;
    std::optional<std::size_t> m_cursor;
    // Where the cursor stood when Shift-stepping began.
    std::optional<double> m_measureAnchor;
};
