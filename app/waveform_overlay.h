#pragma once

#include <QColor>
#include <QRect>

#include <optional>
#include <utility>

class QPainter;
namespace RecordReadout {
struct Analysis;
}

// Paints what the view lays over the waveform, in the bands its traces leave empty: the
// time ruler above the outline trace, the decoding lane (bits, then labelled field
// brackets, then each frame's name) below the filled trace, and the measured interval
// between the traces.
namespace WaveformOverlay {

// Rows of the bands, within the waveform's 264-pixel height.
constexpr int RulerBottom = 44;
constexpr int LaneTop = 194;
constexpr int MeasureTop = 104;
constexpr int MeasureBottom = 136;

struct Scene {
    const RecordReadout::Analysis *analysis = nullptr;
    double pixelsPerUnit = 1.0;
    QColor background;
    QColor text;
    QColor highlight;
    std::optional<double> pointerX;
    std::optional<std::pair<double, double>> measurement;
};

void paint(QPainter &painter, const Scene &scene, const QRect &exposed);

// A colour for a field's brackets that reads well on background: the field's own hue,
// dark on a light background and light on a dark one.
QColor fieldColour(const QString &label, const QColor &background);

} // namespace WaveformOverlay
