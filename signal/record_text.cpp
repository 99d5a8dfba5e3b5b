#include "signal/record_text.h"

#include "signal/pulse_record.h"

#include <algorithm>
#include <cmath>

namespace PulseRecord {

QByteArray recordFromDurations(const std::vector<double> &alternatingUs, double unitUs, bool endOfSignal)
{
    // The receiver's 16-bit values bound the widths: a wider mark would lose bit 15, and a
    // space of 32767 units or more would read as the end of the signal or as a mark.
    constexpr qint64 WidestMark = 0xffff - MarkBit;
    constexpr qint64 WidestSpace = EndOfSignalValue - 1;
    QByteArray record(1, ' ');
    bool mark = true;
    for (const double us : alternatingUs) {
        const double units = unitUs > 0 ? us / unitUs : 0;
        const qint64 widest = mark ? WidestMark : WidestSpace;
        const qint64 width = units >= 1 ? std::min<qint64>(std::llround(std::min(units, 1e9)), widest) : 1;
        record += QByteArray::number(mark ? width + MarkBit : width);
        record += ' ';
        mark = !mark;
    }
    if (endOfSignal) {
        record += QByteArray::number(EndOfSignalValue);
        record += ' ';
    }
    return record;
}

} // namespace PulseRecord
