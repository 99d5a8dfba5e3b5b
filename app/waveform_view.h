#pragma once

#include "app/waveform_overlay.h"

#include <QWidget>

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

signals:
    void pointerMoved(double x);
    void pointerLeft();
    void measured(double fromX, double toX);
    void measurementCleared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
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

    const Waveform &m_waveform;
    QScrollArea &m_frame;
    QWidget *m_holder;
    std::shared_ptr<const RecordReadout::Analysis> m_analysis;
    std::shared_ptr<const WaveformOverlay::Comparison> m_comparison;
    WaveformOverlay::LaneLabels m_laneLabels;
    double m_pixelsPerUnit = 1.0;
    bool m_overlayVisible = true;
    std::optional<double> m_pointerX;
    std::optional<std::pair<double, double>> m_measurement;
    bool m_dragging = false;
};
