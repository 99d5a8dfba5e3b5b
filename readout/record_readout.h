#pragma once

#include "ir_decode.h"
#include "pulse_layout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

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
    // Why the record could not be drawn whole (a token that is not a number, a width the
    // drawing cannot reach), as the window reported it.
    std::optional<QString> error;
};

Analysis analyse(const QByteArray &record, double unitUs, std::optional<QString> drawingError);

// Time zero is the first pulse's start; a time in µs maps to a waveform x in units.
double xAtUs(double us, double unitUs);
double usAtX(double x, double unitUs);

// The lines the information area shows for a record: each frame's decoding, then the
// totals and the unit in use; a record that is not valid says why first.
QStringList describe(const Analysis &analysis);

// The pulse under waveform x: its kind, width in units and µs, its number among the
// record's pulses, and the bit and field it belongs to; empty off the record.
QString pointerText(const Analysis &analysis, double x);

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
