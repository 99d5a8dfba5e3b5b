/*
 * Lays a record's pulses end to end along x, then answers questions about that layout: its extent,
 * which screen columns have ink at a given scale, and which stretch lies under a point. layOut
 * builds the stretches in drawing order, and the other functions only read them.
 */
#include "signal/pulse_layout.h"

#include "signal/pulse_record.h"

#include <algorithm>
#include <cmath>

namespace PulseLayout {

qint64 Layout::left() const
{
    qint64 left = TraceStart;
    for (const Stretch &stretch : stretches)
        left = std::min(left, stretch.left);
    return left;
}

qint64 Layout::right() const
{
    qint64 right = TraceStart;
    for (const Stretch &stretch : stretches)
        right = std::max(right, stretch.right);
    return right;
}

Layout layOut(QByteArrayView record)
{
    Layout layout;
    qint64 x = TraceStart;
    // The cursor x moves by the signed width while the stored bounds are sorted. From x = 20, a
    // width of 196 covers [20, 216); a width of -5 covers [15, 20) and the next stretch starts at
    // 15.
    const auto place = [&](qint64 width, PulseRecord::PulseKind kind, int token) {
        const qint64 next = x + width;
        layout.stretches.push_back({std::min(x, next), std::max(x, next),
                                    kind == PulseRecord::PulseKind::Mark,
                                    kind == PulseRecord::PulseKind::EndOfSignal, token, qint32(width)});
        x = next;
    };
    place(LeadWidth, PulseRecord::PulseKind::Space, -1);
    int token = 0;
    for (const QByteArrayView text : PulseRecord::tokenise(record)) {
        const std::optional<qint32> value = PulseRecord::toInt32(text);
        if (!value) {
            layout.complete = false;
            return layout;
        }
        const PulseRecord::Pulse pulse = PulseRecord::classify(*value);
        place(pulse.width, pulse.kind, token++);
    }
    place(LeadWidth, PulseRecord::PulseKind::Space, -1);
    return layout;
}

namespace {

// The columns that show units [left, right): every column that covers any part of them.
std::pair<qint64, qint64> columnsOf(qint64 left, qint64 right, double pixelsPerUnit)
{
    // The right bound is exclusive, hence the ceil less 1: units [20, 23) at 0.5 pixels per unit
    // give columns 10 to 11.
    const auto first = qint64(std::floor(double(left) * pixelsPerUnit));
    const auto last = std::max(first, qint64(std::ceil(double(right) * pixelsPerUnit)) - 1);
    return {first, last};
}

} // namespace

std::vector<ColumnInk> inkColumns(const Layout &layout, double pixelsPerUnit, qint64 firstColumn, int count)
{
    std::vector<ColumnInk> columns(size_t(std::max(count, 0)));
    // Written as a negated comparison so that a NaN scale is turned away too; the columns then
    // come back without ink.
    if (columns.empty() || !(pixelsPerUnit > 0))
        return columns;
    const qint64 lastColumn = firstColumn + count - 1;
    const auto mark = [&](qint64 column, bool ColumnInk::*flag) {
        if (column >= firstColumn && column <= lastColumn)
            columns[size_t(column - firstColumn)].*flag = true;
    };
    for (const Stretch &stretch : layout.stretches) {
        if (stretch.left == stretch.right)
            continue;
        auto [first, last] = columnsOf(stretch.left, stretch.right, pixelsPerUnit);
        // A baseline is drawn up to and including its end point.
        if (!stretch.mark)
            last = std::max(last, qint64(std::floor(double(stretch.right) * pixelsPerUnit)));
        // The falling edge lies in the column of the right bound: at scale 1 a mark over [20, 216)
        // fills columns 20 to 215 and has edges in 20 and 216.
        if (stretch.mark) {
            mark(qint64(std::floor(double(stretch.left) * pixelsPerUnit)), &ColumnInk::edge);
            mark(qint64(std::floor(double(stretch.right) * pixelsPerUnit)), &ColumnInk::edge);
        }
        // Clipping before the loop bounds the work by count, however long the stretch is.
        first = std::max(first, firstColumn);
        last = std::min(last, lastColumn);
        for (qint64 column = first; column <= last; ++column)
            mark(column, stretch.mark ? &ColumnInk::mark : &ColumnInk::space);
    }
    return columns;
}

const Stretch *stretchAt(const Layout &layout, double x)
{
    // Stretches can overlap after a negative width; the first in drawing order is returned. A
    // shared boundary belongs to the stretch that starts there.
    for (const Stretch &stretch : layout.stretches) {
        if (x >= double(stretch.left) && x < double(stretch.right))
            return &stretch;
    }
    return nullptr;
}

} // namespace PulseLayout
