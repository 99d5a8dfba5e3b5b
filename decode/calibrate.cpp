#include "decode/decode_internal.h"

namespace IrDecode {

namespace {

// Protocols whose frames start at a fixed period; Kaseikyo's only keep a minimum gap.
bool hasFixedPeriod(Protocol protocol)
{
    return framePeriodUs(protocol) > 0 && protocol != Protocol::Kaseikyo && protocol != Protocol::Panasonic
           && protocol != Protocol::Jvc;
}

} // namespace

std::optional<double> calibrateUnit(QByteArrayView record, double unitUs)
{
    if (!(unitUs > 0))
        return std::nullopt;
    const PulseTrain train = trainFromRecord(record, unitUs);
    const std::vector<Internal::Segment> segments = Internal::splitFrames(train);
    std::vector<Internal::FrameTiming> timings;
    const std::vector<Frame> frames = Internal::decodeFrames(segments, &timings);

    // Least squares through the origin: the unit u minimising the sum of
    // (u * units - nominal)^2 over mark + space sums, in which the receiver's mark
    // excess cancels, and over start-to-start frame periods.
    double unitsTimesNominal = 0;
    double unitsSquared = 0;
    const auto add = [&](double measuredUs, double nominalUs) {
        const double units = measuredUs / unitUs;
        unitsTimesNominal += units * nominalUs;
        unitsSquared += units * units;
    };
    for (size_t k = 0; k < frames.size(); ++k) {
        const std::vector<double> &nominal = timings[k].nominal;
        const std::vector<double> &measured = timings[k].segment->durations;
        if (nominal.empty() || nominal.size() != measured.size())
            continue;
        for (size_t i = 0; i + 1 < measured.size(); i += 2)
            add(measured[i] + measured[i + 1], nominal[i] + nominal[i + 1]);
        const bool nextOfSameKind = k + 1 < frames.size() && frames[k + 1].protocol == frames[k].protocol
                                    && !timings[k + 1].nominal.empty();
        if (nextOfSameKind && hasFixedPeriod(frames[k].protocol))
            add(frames[k + 1].startUs - frames[k].startUs, framePeriodUs(frames[k].protocol));
    }
    if (unitsSquared <= 0)
        return std::nullopt;
    return unitsTimesNominal / unitsSquared;
}

} // namespace IrDecode
