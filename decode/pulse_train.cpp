#include "decode/ir_decode.h"

#include "signal/pulse_record.h"

#include <algorithm>

namespace IrDecode {

double PulseTrain::totalUs() const
{
    double total = 0;
    for (const TrainPulse &pulse : pulses)
        total += pulse.us;
    return total;
}

int PulseTrain::markCount() const
{
    return int(std::count_if(pulses.begin(), pulses.end(), [](const TrainPulse &p) { return p.mark; }));
}

// Walks the tokens the way PulseRecord::tokenise cuts them (each ends at a space; empty
// tokens and the markers "s" and "e" are skipped; bytes after the last space are none)
// without collecting them first: long records are read once.
template <typename Handle> void forEachToken(QByteArrayView record, Handle &&handle)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < record.size(); ++i) {
        if (record[i] != ' ')
            continue;
        const QByteArrayView token = record.sliced(start, i - start);
        start = i + 1;
        if (token.isEmpty() || (token.size() == 1 && (token[0] == 's' || token[0] == 'e')))
            continue;
        if (!handle(token))
            return;
    }
}

PulseTrain trainFromRecord(QByteArrayView record, double unitUs)
{
    PulseTrain train;
    // Every token ends at a space.
    train.pulses.reserve(size_t(std::count(record.begin(), record.end(), ' ')));
    int tokenIndex = 0;
    forEachToken(record, [&](QByteArrayView token) {
        const std::optional<qint32> value = PulseRecord::toInt32(token);
        if (!value) {
            train.error = PulseRecord::conversionError(token);
            return false;
        }
        const PulseRecord::Pulse pulse = PulseRecord::classify(*value);
        train.endOfSignal = pulse.kind == PulseRecord::PulseKind::EndOfSignal;
        if (train.endOfSignal)
            train.signalBreaks.push_back(int(train.pulses.size()));
        else
            train.pulses.push_back(
                {pulse.kind == PulseRecord::PulseKind::Mark, pulse.width * unitUs, tokenIndex});
        ++tokenIndex;
        return true;
    });
    return train;
}

Decoding decodeRecord(QByteArrayView record, double unitUs)
{
    Decoding decoding;
    decoding.train = trainFromRecord(record, unitUs);
    decoding.frames = decodeTrain(decoding.train);
    return decoding;
}

PulseTrain trainFromDurations(const std::vector<double> &alternatingUs)
{
    PulseTrain train;
    for (size_t i = 0; i < alternatingUs.size(); ++i)
        train.pulses.push_back({i % 2 == 0, alternatingUs[i], int(i)});
    return train;
}

} // namespace IrDecode
