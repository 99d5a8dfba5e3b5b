#include "app/waveform_overlay.h"

#include "app/readable_colour.h"
#include "readout/record_readout.h"

#include <QFontMetrics>
#include <QHash>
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
// Columns left clear between a bit's value and the separators either side of it.
constexpr int BitLabelSpare = 1;
// Stand-ins for "no edge" that leave room for arithmetic on view columns.
constexpr int FarLeft = -(1 << 30);
constexpr int FarRight = 1 << 30;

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

// The columns [left, right) the scroll area shows.
struct Shown {
    int left = FarLeft;
    int right = FarRight;
};

Shown shownColumns(const Scene &scene)
{
    if (scene.visible.isNull())
        return {};
    return {scene.visible.left(), scene.visible.left() + scene.visible.width()};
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
        // The first label would reach past the left edge: it starts there instead. One
        // that would reach past the right edge is left out, not cut.
        const int left = std::max(column - width / 2, 0);
        if (scene.width > 0 && left + width + 1 > scene.width)
            continue;
        painter.drawText(QRect(left, RulerBottom - 28, width + 1, 16), Qt::AlignCenter, label);
    }
}

void paintBracket(QPainter &painter, int left, int right, int top, int bottom)
{
    painter.drawLine(left, top, left, bottom);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(left, bottom, right, bottom);
}

// label fitted to room, fitted again only when room changed since the last paint.
const QString &fittedLabel(LaneLabels::Label &label, int room, const QFontMetrics &metrics)
{
    if (label.room != room) {
        label.room = room;
        label.fitted = fitted(label.text, room, metrics);
    }
    return label.fitted;
}

// Centred in the shown part of the bracket [left, right): a label follows a field that
// is partly scrolled away, so that it shows while any of its field does.
void paintFieldLabel(QPainter &painter, LaneLabels::Label &label, int left, int right, const Shown &shown,
                     int top, int bottom)
{
    const int from = std::max(left, shown.left);
    const int width = std::min(right, shown.right) - from - 2;
    if (width < 6)
        return;
    const QString &text = fittedLabel(label, width, painter.fontMetrics());
    if (!text.isEmpty())
        painter.drawText(QRect(from + 1, top, width, bottom - top), Qt::AlignCenter, text);
}

// A frame's label runs from its start, or from the left edge of what shows of it: a frame
// is often wider than the screen.
void paintFrameLabel(QPainter &painter, LaneLabels::Label &label, double frameLeft, double frameRight,
                     const Shown &shown, int top, int bottom)
{
    const int from = std::max(int(frameLeft), shown.left);
    const int width = int(std::min(frameRight, double(shown.right)) - from) - 4;
    if (width <= 6)
        return;
    const QString &text = fittedLabel(label, width, painter.fontMetrics());
    if (!text.isEmpty())
        painter.drawText(QRect(from + 3, top, width, bottom - top), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// A bit's value is drawn only with a clear column between its glyphs and the separators
// at left and right. Bits have few values ("0", "1"): each value's width is measured once
// a paint, not once a bit.
class BitValueFit {
public:
    explicit BitValueFit(const QFontMetrics &metrics)
        : m_metrics(metrics)
    {
    }

    // The box in which value is drawn centred, or an empty one when it does not fit.
    QRect box(const QString &value, int left, int right, int top, int bottom)
    {
        const int inside = right - left - 1;
        if (needed(value) > inside)
            return {};
        return QRect(left + 1, top, inside, bottom - top);
    }

private:
    int needed(const QString &value)
    {
        if (const auto known = m_needed.constFind(value); known != m_needed.constEnd())
            return *known;
        // Centring uses the advance; the ink may reach past either end of it.
        const QRect ink = m_metrics.boundingRect(value);
        const int advance = m_metrics.horizontalAdvance(value);
        const int overhang = std::max({0, -ink.left(), ink.right() + 1 - advance});
        const int width = advance + 2 * (overhang + BitLabelSpare);
        m_needed.insert(value, width);
        return width;
    }

    const QFontMetrics &m_metrics;
    QHash<QString, int> m_needed;
};

void paintLane(QPainter &painter, const Scene &scene, const Mapper &map, const QRect &exposed,
               LaneLabels &labels)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const Shown shownPart = shownColumns(scene);
    BitValueFit bitValues(metrics);
    const std::vector<IrDecode::Frame> &frames = scene.analysis->decoding.frames;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const IrDecode::Frame &frame = frames[index];
        const double frameLeft = map.columnOfUs(frame.startUs);
        const double frameRight = map.columnOfUs(frame.endUs);
        if (!visible(exposed, frameLeft, frameRight))
            continue;
        LaneLabels::FrameLabels &shown = labels.of(*scene.analysis, index, scene.pixelsPerUnit, painter);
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
            if (const QRect box = bitValues.box(bit->label, left, right, BitTop, BitBottom); !box.isEmpty())
                painter.drawText(box, Qt::AlignCenter, bit->label);
        }
        for (std::size_t f = 0; f < frame.fieldSpans.size(); ++f) {
            const IrDecode::Span &field = frame.fieldSpans[f];
            const int left = int(std::floor(map.columnOfUs(field.startUs)));
            const int right = int(std::floor(map.columnOfUs(field.endUs)));
            if (!visible(exposed, left, right))
                continue;
            painter.setPen(fieldColour(field.label, scene.background));
            paintBracket(painter, left, right - 1, FieldTop, FieldBottom - 12);
            paintFieldLabel(painter, shown.fields[f], left, right, shownPart, FieldBottom - 12,
                            FieldBottom + 2);
        }
        painter.setPen(frame.valid ? scene.text
                                   : QColor(fieldColour(QStringLiteral("check"), scene.background)));
        paintBracket(painter, int(frameLeft), int(frameRight) - 1, FrameTop, FrameTop + 4);
        paintFrameLabel(painter, shown.frame, frameLeft, frameRight, shownPart, FrameTop + 4, FrameBottom);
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

void paintComparison(QPainter &painter, const Comparison &comparison, const QColor &background,
                     const Mapper &map, const QRect &exposed)
{
    painter.save();
    // Darkening leaves black traces black, and lightening leaves light traces on a dark
    // background light: either way the traces keep their pixels.
    const bool dark = ReadableColour::isDark(background);
    painter.setCompositionMode(dark ? QPainter::CompositionMode_Lighten : QPainter::CompositionMode_Darken);
    const auto shade = [&](const std::vector<std::pair<double, double>> &spans, int top, int bottom) {
        for (const auto &[left, right] : spans) {
            const int l = int(std::floor(map.columnOfX(left)));
            const int r = std::max(l + 1, int(std::floor(map.columnOfX(right))));
            if (visible(exposed, l, r))
                painter.fillRect(QRect(l, top, r - l, bottom - top + 1), differenceColour(background));
        }
    };
    shade(comparison.differingPulses, OutlineMarkTop - 4, OutlineBaseline + 2);
    shade(comparison.differingBits, BitTop, BitBottom);
    if (comparison.reference)
        paintGhost(painter, *comparison.reference, referenceColour(background), map, exposed);
    if (comparison.reencoded)
        paintGhost(painter, *comparison.reencoded, reencodedColour(background), map, exposed);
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
    // Centred over the interval, but kept inside what shows of the view while any of the
    // interval shows; left out when it cannot show whole.
    const Shown shown = shownColumns(scene);
    const int shownLeft = std::max(shown.left, 0);
    const int shownRight = scene.width > 0 ? std::min(shown.right, scene.width) : shown.right;
    if (right < shownLeft || left >= shownRight)
        return;
    const QString text = RecordReadout::intervalText(fromX, toX, map.unitUs);
    const int width = painter.fontMetrics().horizontalAdvance(text) + 1;
    if (width > shownRight - shownLeft)
        return;
    const int textLeft = std::clamp((left + right - width) / 2, shownLeft, shownRight - width);
    painter.drawText(QRect(textLeft, MeasureTop, width, line - MeasureTop - 1), Qt::AlignCenter, text);
}

} // namespace

LaneLabels::FrameLabels &LaneLabels::of(const RecordReadout::Analysis &analysis, std::size_t frame,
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
        labels = make(analysis, frame);
        ++m_madeCount;
    }
    return *labels;
}

LaneLabels::FrameLabels LaneLabels::make(const RecordReadout::Analysis &analysis, std::size_t index)
{
    const IrDecode::Frame &frame = analysis.decoding.frames[index];
    FrameLabels labels;
    labels.frame.text = RecordReadout::frameText(frame);
    for (const IrDecode::Span &field : frame.fieldSpans)
        labels.fields.push_back(Label{RecordReadout::spanText(field), -1, {}});
    return labels;
}

QString fitted(const QString &text, int room, const QFontMetrics &metrics)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    const QString ellipsis(QChar(0x2026));
    const QString elided = metrics.elidedText(text, Qt::ElideRight, room);
    // A lone "…" says nothing: the label is left out instead.
    if (elided.isEmpty() || elided == ellipsis || metrics.horizontalAdvance(elided) > room)
        return {};
    return elided;
}

std::vector<std::pair<int, int>> pinnedRows()
{
    return {{MeasureTop, MeasureBottom}, {LaneTop, FrameBottom}};
}

void LaneLabels::clear()
{
    m_analysis = nullptr;
    m_frames.clear();
}

// On a dark background the same hues, light, for lightening onto it.
QColor referenceColour(const QColor &background)
{
    return ReadableColour::isDark(background) ? QColor(120, 160, 255) : QColor(70, 120, 235);
}

QColor reencodedColour(const QColor &background)
{
    return ReadableColour::isDark(background) ? QColor(90, 210, 120) : QColor(40, 175, 80);
}

// A shade behind the traces: light on a light background, dim on a dark one.
QColor differenceColour(const QColor &background)
{
    return ReadableColour::isDark(background) ? QColor(120, 70, 10) : QColor(255, 190, 110);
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
    const bool darkBackground = ReadableColour::isDark(background);
    return ReadableColour::on(background, QColor::fromHslF(hue / 360.0, 0.9, darkBackground ? 0.72 : 0.32));
}

void paint(QPainter &painter, const Scene &scene, const QRect &exposed)
{
    if (!scene.analysis)
        return;
    painter.save();
    painter.setClipRect(exposed);
    const Mapper map{scene.pixelsPerUnit, scene.analysis->unitUs};
    if (scene.comparison)
        paintComparison(painter, *scene.comparison, scene.background, map, exposed);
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
