#pragma once

#include "decode/ir_decode.h"
#include "signal/pulse_layout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// What the window tells a user about the shown record, as text and positions: the
// decoding, the pulse under the pointer, a measured interval, the ruler's steps. Needs
// only Qt Core; the window paints and shows what these return.
namespace RecordReadout {

// One record worked out once at one unit: where its pulses lie on the waveform and what
// they decode as. Kept while the record is shown, so painting never decodes.
struct Analysis {
    QByteArray record;
    double unitUs = 0;
    PulseLayout::Layout layout;
    IrDecode::Decoding decoding;
    // Each of layout's stretches numbered from 1 among its own kind, marks apart from
    // spaces (0 for the lead-in, the tail and the end-of-signal value), and the totals.
    std::vector<int> numberInKind;
    int markTotal = 0;
    int spaceTotal = 0;
    // Why the record could not be drawn whole (a token that is not a number, a width the
    // drawing cannot reach), as the window reported it.
    std::optional<QString> error;
};

Analysis analyse(const QByteArray &record, double unitUs, std::optional<QString> drawingError);

// Time zero is the first pulse's start; a time in µs maps to a waveform x in units.
double xAtUs(double us, double unitUs);
double usAtX(double x, double unitUs);

// The lines the information area shows for a record: each frame's decoding, then the
// totals and the unit in use; a record that is not valid says why first. Long hex is
// shortened as in frameText().
QStringList describe(const Analysis &analysis);

// The most hex digits in a row the window shows of a decoding: a generic frame's payload
// can run to thousands of digits, which no one reads on screen and which costs the text
// layout seconds. The command line prints them whole.
constexpr int ShownHexDigits = 64;

// text with every run of more than ShownHexDigits hex digits cut after ShownHexDigits
// and ended with "…".
QString shortenHex(const QString &text);

// A stretch of the decoding lane as its bracket is labelled: "command 0x15" (the value
// in as many hex digits as the stretch has bits), or the label alone ("header").
QString spanText(const IrDecode::Span &span);

// One frame's decoding as the window labels it: IrDecode::describe, shortened.
QString frameText(const IrDecode::Frame &frame);

// The pulse under waveform x: its kind and number among its kind ("Mark 13 of 34"), its
// width in units and µs, where it starts, and the bit and field it belongs to at x;
// empty off the record.
QString pointerText(const Analysis &analysis, double x);

// The same for the pulse at index in analysis.layout.stretches, read at its start as the
// keyboard's cursor stands there; empty for the lead-in, the tail or an index beyond them.
QString pulseText(const Analysis &analysis, std::size_t index);

// Where a stretch starts in time order, as a waveform x: its left end, or for a negative
// width (laid out leftwards) its right end.
double startX(const PulseLayout::Stretch &stretch);

// The interval between two waveform x positions: units, µs and 1/Δt.
QString intervalText(double fromX, double toX, double unitUs);

// "1.25 ms", "560 µs": a time as the ruler and the readouts print it.
QString formatUs(double us);

// Ruler ticks: labelled ticks majorUs apart, at least minimumPixels apart on screen, with
// minorUs between them (a 1, 2, 5 series).
struct RulerSteps {
    double majorUs = 0;
    double minorUs = 0;
};
RulerSteps rulerSteps(double pixelsPerUnit, double unitUs, double minimumPixels);

} // namespace RecordReadout
