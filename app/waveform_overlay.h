#pragma once

#include "signal/trace_geometry.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
namespace RecordReadout {
struct Analysis;
}

// Paints what the view lays over the waveform, in the bands its traces leave empty: the
// time ruler above the outline trace, the decoding lane (bits, then labelled field
// brackets, then each frame's name) below the filled trace, and the measured interval
// between the traces.
namespace WaveformOverlay {

// Rows of the bands, within the waveform's height.
using TraceGeometry::LaneTop;
using TraceGeometry::MeasureBottom;
using TraceGeometry::MeasureTop;
using TraceGeometry::RulerBottom;

// What comparing lays over the outline trace, in waveform x (units). It is painted so
// that it darkens only: the black traces stay exactly as drawn, and it shows beside and
// between them.
struct Ghost {
    // Each mark as [left, right); the ghost's baseline runs from left to right.
    std::vector<std::pair<double, double>> marks;
    double left = 0;
    double right = 0;
};

struct Comparison {
    // The reference record, aligned at its first mark with the shown record's.
    std::optional<Ghost> reference;
    // The ideal signal the shown record's decoded fields make.
    std::optional<Ghost> reencoded;
    // Stretches whose widths differ beyond tolerance, of both records.
    std::vector<std::pair<double, double>> differingPulses;
    // The shown record's bits that differ from the reference's, for the decoding lane.
    std::vector<std::pair<double, double>> differingBits;
};

// The colours comparing uses; each keeps its hue when darkened onto the background.
QColor referenceColour();
QColor reencodedColour();
QColor differenceColour();

// The decoding lane's labels for one analysis at one scale, each frame's made the first
// time the frame is painted and kept for every later paint: describing a long decoding
// and fitting it to its bracket takes far longer than a paint may, and the pointer
// repaints its column on every move. Another analysis, scale or font starts afresh.
class LaneLabels {
public:
    // Fitted to their brackets; empty where a bracket is too narrow for any text.
    struct FrameLabels {
        QString frame;
        std::vector<QString> fields;
    };

    // The labels of analysis's frame as painter would draw them at pixelsPerUnit. An
    // analysis is told from the last by its address, so clear() when one is replaced.
    const FrameLabels &of(const RecordReadout::Analysis &analysis, std::size_t frame, double pixelsPerUnit,
                          const QPainter &painter);
    // Forgets every label: the analysis shown is another.
    void clear();
    // How many times a frame's labels were made.
    int madeCount() const { return m_madeCount; }

private:
    FrameLabels make(const RecordReadout::Analysis &analysis, std::size_t frame,
                     const QPainter &painter) const;

    const RecordReadout::Analysis *m_analysis = nullptr;
    double m_pixelsPerUnit = 0;
    QFont m_font;
    int m_dpi = 0;
    std::vector<std::optional<FrameLabels>> m_frames;
    int m_madeCount = 0;
};

struct Scene {
    const RecordReadout::Analysis *analysis = nullptr;
    double pixelsPerUnit = 1.0;
    QColor background;
    QColor text;
    QColor highlight;
    std::optional<double> pointerX;
    // The keyboard's cursor, drawn as the pointer is but solid.
    std::optional<double> cursorX;
    std::optional<std::pair<double, double>> measurement;
    const Comparison *comparison = nullptr;
    // The lane's labels kept between paints; without them a paint makes its own.
    LaneLabels *labels = nullptr;
};

void paint(QPainter &painter, const Scene &scene, const QRect &exposed);

// A colour for a field's brackets that reads well on background: the field's own hue,
// dark on a light background and light on a dark one.
QColor fieldColour(const QString &label, const QColor &background);

} // namespace WaveformOverlay
