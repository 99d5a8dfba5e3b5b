#pragma once

#include "signal/trace_geometry.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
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

// The colours comparing uses on background; each keeps its hue when darkened onto a
// light background or lightened onto a dark one.
QColor referenceColour(const QColor &background);
QColor reencodedColour(const QColor &background);
QColor differenceColour(const QColor &background);

// The decoding lane's labels for one analysis at one scale, each frame's made the first
// time the frame is painted and kept for every later paint, each label with its last
// fitting: describing a long decoding and fitting it to its bracket takes far longer
// than a paint may, and the pointer repaints its column on every move. Another
// analysis, scale or font starts afresh.
class LaneLabels {
public:
    // A label and its last fitting: its room is the shown part of its bracket, which
    // changes only when the view scrolls or the frame is resized.
    struct Label {
        QString text;
        int room = -1;
        // text as it fits room: elided, or empty when not even one character and "…" fit.
        QString fitted;
    };
    struct FrameLabels {
        Label frame;
        std::vector<Label> fields;
    };

    // The labels of analysis's frame, kept while painter's font and pixelsPerUnit stay. An
    // analysis is told from the last by its address, so clear() when one is replaced.
    FrameLabels &of(const RecordReadout::Analysis &analysis, std::size_t frame, double pixelsPerUnit,
                    const QPainter &painter);
    // Forgets every label: the analysis shown is another.
    void clear();
    // How many times a frame's labels were made.
    int madeCount() const { return m_madeCount; }

private:
    static FrameLabels make(const RecordReadout::Analysis &analysis, std::size_t frame);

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
    // The stretch of the view its scroll area shows, in view columns. The lane's labels and
    // the measured interval's stay inside it while any of what they label shows, so a
    // scroll must paint their rows again (pinnedRows). Null: all of the view shows.
    QRect visible;
    // The view's width: no ruler label reaches past it. 0: the view has no right edge.
    int width = 0;
};

// The rows, top and bottom, whose labels follow the visible part of the view.
std::vector<std::pair<int, int>> pinnedRows();

// Text as it fits room pixels with metrics: whole, or cut after a whole character and
// ended with "…"; empty when not even one character and "…" fit.
QString fitted(const QString &text, int room, const QFontMetrics &metrics);

void paint(QPainter &painter, const Scene &scene, const QRect &exposed);

// A colour for a field's brackets that reads well on background: the field's own hue,
// dark on a light background and light on a dark one.
QColor fieldColour(const QString &label, const QColor &background);

} // namespace WaveformOverlay
