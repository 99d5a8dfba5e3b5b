#pragma once

#include <QByteArray>

#include <vector>

namespace PulseRecord {

// The receiver's record text for durations in microseconds that alternate from a mark:
// " N N ... 32767 ", each width rounded to whole units at unitUs (at least 1), marks
// with 32768 added; with endOfSignal the text ends with the end-of-signal value. Widths
// are capped at what the receiver can send: 32767 units for a mark, 32766 for a space.
QByteArray recordFromDurations(const std::vector<double> &alternatingUs, double unitUs,
                               bool endOfSignal = true);

} // namespace PulseRecord
