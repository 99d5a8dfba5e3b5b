#pragma once

#include "signal/trace_geometry.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// Where the waveform puts each stretch of a record along x, in receiver units (one unit
// is one pixel of the waveform's image), so a view can draw the record at any scale and
// find the pulse under a point. Needs only Qt Core.
namespace PulseLayout {

// The first trace starts at x = 10 with a 10-unit lead-in; a complete record ends with
// a 10-unit tail.
constexpr qint64 TraceStart = TraceGeometry::StartX;
constexpr qint64 LeadWidth = TraceGeometry::LeadWidth;
constexpr qint64 FirstPulseX = TraceStart + LeadWidth;

struct Stretch {
    // Covers units [left, right); a negative width is laid out leftwards, so left <= right
    // always holds.
    qint64 left = 0;
    qint64 right = 0;
    bool mark = false;
    // The receiver's end-of-signal value, drawn as a short space.
    bool endOfSignal = false;
    // Index among the record's tokens, -1 for the lead-in and the tail.
    int token = -1;
    // The width as written in the record (a mark without its bit 15).
    qint32 width = 0;
};

struct Layout {
    // Lead-in, the pulses in drawing order, then the tail when the record is complete.
    std::vector<Stretch> stretches;
    // False when a token is not a number: only the pulses before it are laid out, without
    // a tail, and the filled trace is not drawn (as in the waveform).
    bool complete = true;
    qint64 left() const;
    qint64 right() const;
};

Layout layOut(QByteArrayView record);

// What the stretches put in one screen column.
struct ColumnInk {
    bool mark = false;
    bool space = false;
    // A mark starts or ends in this column (the outline trace's vertical edge).
    bool edge = false;
};

// The ink of columns firstColumn .. firstColumn + count - 1 when column c shows units
// [c / pixelsPerUnit, (c + 1) / pixelsPerUnit): a column takes the ink of every unit it
// covers even partly, so zoomed out no mark vanishes.
std::vector<ColumnInk> inkColumns(const Layout &layout, double pixelsPerUnit, qint64 firstColumn, int count);

// The stretch under unit x (the leftmost when several cover it), or nullptr.
const Stretch *stretchAt(const Layout &layout, double x);

} // namespace PulseLayout
