#include "app/waveform_overlay.h"

#include "readout/record_readout.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace WaveformOverlay {

namespace {

constexpr int BitTop = LaneTop + 2;
constexpr int BitBottom = LaneTop + 18;
constexpr int FieldTop = LaneTop + 22;
constexpr int FieldBottom = LaneTop + 42;
constexpr int FrameTop = LaneTop + 48;
constexpr int FrameBottom = LaneTop + 66;
// Labelled ruler ticks at least this far apart.
constexpr double RulerSpacing = 90.0;
// Narrower bits show their boundaries only.
constexpr int BitLabelWidth = 8;

struct Mapper {
    double pixelsPerUnit;
    double unitUs;
    double columnOfUs(double us) const { return RecordReadout::xAtUs(us, unitUs) * pixelsPerUnit; }
    double columnOfX(double x) const { return x * pixelsPerUnit; }
};

bool visible(const QRect &exposed, double left, double right)
{
    return right >= exposed.left() - 1 && left <= exposed.right() + 1;
}

void paintRuler(QPainter &painter, const Scene &scene, const Mapper &map, const QRect &exposed)
{
    const auto steps = RecordReadout::rulerSteps(scene.pixelsPerUnit, map.unitUs, RulerSpacing);
    painter.setPen(scene.text);
    painter.drawLine(exposed.left(), RulerBottom, exposed.right(), RulerBottom);
    // Ticks from the first before the exposed part to the first after it; labels reach
    // left of their tick by half their width, so start a step earlier.
    const double firstUs = RecordReadout::usAtX(double(exposed.left()) / scene.pixelsPerUnit, map.unitUs);
    const double lastUs = RecordReadout::usAtX(double(exposed.right() + 1) / scene.pixelsPerUnit, map.unitUs);
    // Time starts with the first pulse: no ticks before it.
    const double startMajor = std::max(0.0, (std::floor(firstUs / steps.majorUs) - 1) * steps.majorUs);
    const QFontMetrics metrics(painter.font());
    for (double major = startMajor; major <= lastUs + steps.majorUs; major += steps.majorUs) {
        for (int minor = 0; minor * steps.minorUs < steps.majorUs - steps.minorUs / 2; ++minor) {
            const double us = major + minor * steps.minorUs;
            const int column = int(std::floor(map.columnOfUs(us)));
            painter.drawLine(column, RulerBottom - (minor == 0 ? 10 : 4), column, RulerBottom);
        }
        const int column = int(std::floor(map.columnOfUs(major)));
        // Near zero, rounding leaves -0 or 1e-13: show a clean 0.
        const double shownUs = std::abs(major) < steps.minorUs / 2 ? 0.0 : major;
        const QString label = RecordReadout::formatUs(shownUs);
        const int width = metrics.horizontalAdvance(label);
        // The first label would reach past the left edge: it starts there instead.
        const int left = std::max(column - width / 2, 0);
        painter.drawText(QRect(left, RulerBottom - 28, width + 1, 16), Qt::AlignCenter, label);
    }
}

void paintBracket(QPainter &painter, int left, int right, int top, int bottom)
{
    painter.drawLine(left, top, left, bottom);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(left, bottom, right, bottom);
}

// The room a field's label has in its bracket [left, right]: too narrow below 6 pixels.
int fieldLabelWidth(int left, int right)
{
    const int width = right - left - 2;
    return width < 6 ? 0 : width;
}

// Centred in the bracket [left, right]; shown is already fitted to its room.
void paintFieldLabel(QPainter &painter, const QString &shown, int left, int right, int top, int bottom)
{
    const int width = fieldLabelWidth(left, right);
    if (width == 0 || shown.isEmpty())
        return;
    painter.drawText(QRect(left + 1, top, width, bottom - top), Qt::AlignCenter, shown);
}

// A frame's label runs from its start: a frame is often wider than the screen.
int frameLabelWidth(double frameLeft, double frameRight)
{
    const int width = int(frameRight - frameLeft) - 4;
    return width > 6 ? width : 0;
}

void paintLane(QPainter &painter, const Scene &scene, const Mapper &map, const QRect &exposed,
               LaneLabels &labels)
{
    const std::vector<IrDecode::Frame> &frames = scene.analysis->decoding.frames;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const IrDecode::Frame &frame = frames[index];
        const double frameLeft = map.columnOfUs(frame.startUs);
        const double frameRight = map.columnOfUs(frame.endUs);
        if (!visible(exposed, frameLeft, frameRight))
            continue;
        const LaneLabels::FrameLabels &shown =
            labels.of(*scene.analysis, index, scene.pixelsPerUnit, painter);
        painter.setPen(scene.text);
        // A frame's bits follow one another in time: start at the first that reaches the
        // exposed part and stop after the last, since a long frame has far more bits than
        // a paint may look at.
        const auto firstShown = std::partition_point(
            frame.bitSpans.begin(), frame.bitSpans.end(), [&](const IrDecode::Span &bit) {
                return int(std::floor(map.columnOfUs(bit.endUs))) < exposed.left() - 1;
            });
        for (auto bit = firstShown; bit != frame.bitSpans.end(); ++bit) {
            const int left = int(std::floor(map.columnOfUs(bit->startUs)));
            const int right = int(std::floor(map.columnOfUs(bit->endUs)));
            if (left > exposed.right() + 1)
                break;
            if (!visible(exposed, left, right))
                continue;
            painter.drawLine(left, BitTop, left, BitBottom);
            if (right - left >= BitLabelWidth)
                painter.drawText(QRect(left, BitTop, right - left, BitBottom - BitTop), Qt::AlignCenter,
                                 bit->label);
        }
        for (std::size_t f = 0; f < frame.fieldSpans.size(); ++f) {
            const IrDecode::Span &field = frame.fieldSpans[f];
            const int left = int(std::floor(map.columnOfUs(field.startUs)));
            const int right = int(std::floor(map.columnOfUs(field.endUs)));
            if (!visible(exposed, left, right))
                continue;
            painter.setPen(fieldColour(field.label, scene.background));
            paintBracket(painter, left, right - 1, FieldTop, FieldBottom - 12);
            paintFieldLabel(painter, shown.fields[f], left, right, FieldBottom - 12, FieldBottom + 2);
        }
        painter.setPen(frame.valid ? scene.text
                                   : QColor(fieldColour(QStringLiteral("check"), scene.background)));
        paintBracket(painter, int(frameLeft), int(frameRight) - 1, FrameTop, FrameTop + 4);
        if (const int labelWidth = frameLabelWidth(frameLeft, frameRight);
            labelWidth > 0 && !shown.frame.isEmpty())
            painter.drawText(QRect(int(frameLeft) + 3, FrameTop + 4, labelWidth, FrameBottom - FrameTop - 4),
                             Qt::AlignLeft | Qt::AlignVCenter, shown.frame);
    }
}

// The outline trace's rows, where ghosts are drawn.
using TraceGeometry::OutlineBaseline;
using TraceGeometry::OutlineMarkTop;

void paintGhost(QPainter &painter, const Ghost &ghost, const QColor &colour, const Mapper &map,
                const QRect &exposed)
{
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    double from = ghost.left;
    for (const auto &[left, right] : ghost.marks) {
        const double l = map.columnOfX(left);
        const double r = map.columnOfX(right);
        if (visible(exposed, map.columnOfX(from), r)) {
            painter.drawLine(QPointF(map.columnOfX(from), OutlineBaseline), QPointF(l, OutlineBaseline));
            painter.drawPolyline(QPolygonF({QPointF(l, OutlineBaseline), QPointF(l, OutlineMarkTop),
                                            QPointF(r, OutlineMarkTop), QPointF(r, OutlineBaseline)}));
        }
        from = right;
    }
    if (visible(exposed, map.columnOfX(from), map.columnOfX(ghost.right)))
        painter.drawLine(QPointF(map.columnOfX(from), OutlineBaseline),
                         QPointF(map.columnOfX(ghost.right), OutlineBaseline));
}

void paintComparison(QPainter &painter, const Comparison &comparison, const Mapper &map, const QRect &exposed)
{
    painter.save();
    // Darkening leaves black black: the traces keep every pixel.
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    const auto shade = [&](const std::vector<std::pair<double, double>> &spans, int top, int bottom) {
        for (const auto &[left, right] : spans) {
            const int l = int(std::floor(map.columnOfX(left)));
            const int r = std::max(l + 1, int(std::floor(map.columnOfX(right))));
            if (visible(exposed, l, r))
                painter.fillRect(QRect(l, top, r - l, bottom - top + 1), differenceColour());
        }
    };
    shade(comparison.differingPulses, OutlineMarkTop - 4, OutlineBaseline + 2);
    shade(comparison.differingBits, BitTop, BitBottom);
    if (comparison.reference)
        paintGhost(painter, *comparison.reference, referenceColour(), map, exposed);
    if (comparison.reencoded)
        paintGhost(painter, *comparison.reencoded, reencodedColour(), map, exposed);
    painter.restore();
}

void paintMeasurement(QPainter &painter, const Scene &scene, const Mapper &map)
{
    const auto [fromX, toX] = *scene.measurement;
    const int left = int(std::floor(map.columnOfX(std::min(fromX, toX))));
    const int right = int(std::floor(map.columnOfX(std::max(fromX, toX))));
    QColor shade = scene.highlight;
    shade.setAlpha(40);
    // Only the bands the traces leave empty: the traces stay as drawn.
    for (const auto &[top, bottom] :
         {std::pair{0, RulerBottom}, std::pair{MeasureTop, MeasureBottom}, std::pair{LaneTop, FrameBottom}})
        painter.fillRect(QRect(left, top, right - left + 1, bottom - top + 1), shade);
    painter.setPen(scene.text);
    const int line = MeasureBottom - 6;
    painter.drawLine(left, line - 5, left, line + 5);
    painter.drawLine(right, line - 5, right, line + 5);
    painter.drawLine(left, line, right, line);
    const QString text = RecordReadout::intervalText(fromX, toX, map.unitUs);
    const int width = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(QRect((left + right - width) / 2, MeasureTop, width + 1, line - MeasureTop - 1),
                     Qt::AlignCenter, text);
}

} // namespace

const LaneLabels::FrameLabels &LaneLabels::of(const RecordReadout::Analysis &analysis, std::size_t frame,
                                              double pixelsPerUnit, const QPainter &painter)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (&analysis != m_analysis || pixelsPerUnit != m_pixelsPerUnit || painter.font() != m_font
        || dpi != m_dpi || m_frames.size() != analysis.decoding.frames.size()) {
        m_analysis = &analysis;
        m_pixelsPerUnit = pixelsPerUnit;
        m_font = painter.font();
        m_dpi = dpi;
        m_frames.assign(analysis.decoding.frames.size(), std::nullopt);
    }
    std::optional<FrameLabels> &labels = m_frames.at(frame);
    if (!labels) {
        labels = make(analysis, frame, painter);
        ++m_madeCount;
    }
    return *labels;
}

LaneLabels::FrameLabels LaneLabels::make(const RecordReadout::Analysis &analysis, std::size_t index,
                                         const QPainter &painter) const
{
    const IrDecode::Frame &frame = analysis.decoding.frames[index];
    const Mapper map{m_pixelsPerUnit, analysis.unitUs};
    const QFontMetrics metrics = painter.fontMetrics();
    FrameLabels labels;
    for (const IrDecode::Span &field : frame.fieldSpans) {
        const int width = fieldLabelWidth(int(std::floor(map.columnOfUs(field.startUs))),
                                          int(std::floor(map.columnOfUs(field.endUs))));
        labels.fields.push_back(
            width == 0 ? QString()
                       : metrics.elidedText(RecordReadout::spanText(field), Qt::ElideRight, width));
    }
    if (const int width = frameLabelWidth(map.columnOfUs(frame.startUs), map.columnOfUs(frame.endUs));
        width > 0)
        labels.frame = metrics.elidedText(RecordReadout::frameText(frame), Qt::ElideRight, width);
    return labels;
}

void LaneLabels::clear()
{
    m_analysis = nullptr;
    m_frames.clear();
}

QColor referenceColour()
{
    return QColor(70, 120, 235);
}

QColor reencodedColour()
{
    return QColor(40, 175, 80);
}

QColor differenceColour()
{
    return QColor(255, 190, 110);
}

QColor fieldColour(const QString &label, const QColor &background)
{
    static const std::pair<const char *, int> hues[] = {
        {"header", 30},  {"address", 210}, {"command", 130}, {"check", 0},
        {"toggle", 280}, {"repeat", 50},   {"stop", 180},
    };
    int hue = 320;
    for (const auto &[name, value] : hues) {
        if (label == QLatin1String(name))
            hue = value;
    }
    const bool darkBackground = background.lightnessF() < 0.5;
    return QColor::fromHslF(hue / 360.0, 0.9, darkBackground ? 0.72 : 0.32);
}

void paint(QPainter &painter, const Scene &scene, const QRect &exposed)
{
    if (!scene.analysis)
        return;
    painter.save();
    painter.setClipRect(exposed);
    const Mapper map{scene.pixelsPerUnit, scene.analysis->unitUs};
    if (scene.comparison)
        paintComparison(painter, *scene.comparison, map, exposed);
    paintRuler(painter, scene, map, exposed);
    LaneLabels madeForThisPaint;
    paintLane(painter, scene, map, exposed, scene.labels ? *scene.labels : madeForThisPaint);
    if (scene.measurement)
        paintMeasurement(painter, scene, map);
    if (scene.pointerX) {
        QColor pointer = scene.text;
        pointer.setAlpha(110);
        painter.setPen(QPen(pointer, 1, Qt::DotLine));
        const int column = int(std::floor(map.columnOfX(*scene.pointerX)));
        painter.drawLine(column, 0, column, 263);
    }
    if (scene.cursorX) {
        painter.setPen(QPen(scene.highlight, 1));
        const int column = int(std::floor(map.columnOfX(*scene.cursorX)));
        painter.drawLine(column, 0, column, 263);
    }
    painter.restore();
}

} // namespace WaveformOverlay
