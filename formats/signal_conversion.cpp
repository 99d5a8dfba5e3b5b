#include "formats/signal_conversion.h"

#include "signal/record_text.h"

#include <algorithm>
#include <cmath>

namespace IrFormats {

namespace {

using IrDecode::Frame;
using IrDecode::PulseTrain;
using IrDecode::TrainPulse;

// A decoded frame of a protocol the encoders know, not a generic guess.
bool isProtocolFrame(const Frame &frame)
{
    return frame.valid && IrDecode::nominalCarrierHz(frame.protocol) > 0;
}

// Alternating durations from the first mark: neighbours of one kind are one duration, and
// a space before the first mark is only time before the signal. Where the receiver ended
// a signal inside the record and the next begins with a mark, breakGapUs (when above 0)
// stands between them.
std::vector<double> alternating(const PulseTrain &train, int first, int count, double breakGapUs = 0)
{
    std::vector<double> us;
    const int end = std::min<int>(first + count, int(train.pulses.size()));
    for (int i = std::max(0, first); i < end; ++i) {
        const TrainPulse &pulse = train.pulses[size_t(i)];
        const bool afterBreak =
            std::find(train.signalBreaks.begin(), train.signalBreaks.end(), i) != train.signalBreaks.end();
        if (breakGapUs > 0 && afterBreak && pulse.mark && us.size() % 2 == 1)
            us.push_back(breakGapUs);
        if (us.empty() && !pulse.mark)
            continue;
        if ((us.size() % 2 == 0) == pulse.mark)
            us.push_back(pulse.us);
        else
            us.back() += pulse.us;
    }
    return us;
}

double sum(const std::vector<double> &us)
{
    double total = 0;
    for (double d : us)
        total += d;
    return total;
}

// The space after a frame of frameDurations durations lasting frameUs: what the
// protocol's encoder leaves after such a frame (the rest of the frame period, or the
// protocol's least gap); else the space that followed it in the capture; else the gap
// the protocol's encoding ends with, the rest of the period, or the default.
double gapAfter(const Frame &frame, size_t frameDurations, double frameUs, std::optional<double> followingUs,
                double defaultGapUs)
{
    const std::vector<double> encoded = IrDecode::encode(frame.protocol, frame.fields);
    // An encoding of another shape (a pair of frames) does not time this one frame.
    if (encoded.size() == frameDurations + 1 && sum(encoded) - frameUs > 0)
        return sum(encoded) - frameUs;
    if (followingUs)
        return *followingUs;
    if (!encoded.empty() && encoded.size() % 2 == 0)
        return encoded.back();
    const double period = IrDecode::framePeriodUs(frame.protocol);
    return period - frameUs > 0 ? period - frameUs : defaultGapUs;
}

// One frame as a sequence of its own: its durations, then the protocol's space after it,
// else the space that followed it, else the default gap.
std::vector<double> frameSequence(const PulseTrain &train, const Frame &frame, double defaultGapUs)
{
    std::vector<double> us = alternating(train, frame.firstPulse, frame.pulseCount);
    if (us.empty())
        return us;
    // The space that ended the frame: its last duration, or the pulse after it.
    std::optional<double> following;
    const size_t after = size_t(frame.firstPulse + frame.pulseCount);
    if (us.size() % 2 == 0) {
        following = us.back();
        us.pop_back();
    } else if (after < train.pulses.size() && !train.pulses[after].mark) {
        following = train.pulses[after].us;
    }
    us.push_back(gapAfter(frame, us.size(), sum(us), following, defaultGapUs));
    return us;
}

} // namespace

ExportSignal exportSignalFromTrain(const PulseTrain &train, const QString &name,
                                   const ConversionSettings &settings, int fileCarrierHz)
{
    ExportSignal signal;
    signal.name = name;
    const std::vector<Frame> frames = IrDecode::decodeTrain(train);
    const Frame *first = !frames.empty() && isProtocolFrame(frames.front()) ? &frames.front() : nullptr;
    const Frame *last = !frames.empty() && isProtocolFrame(frames.back()) ? &frames.back() : nullptr;

    signal.us = alternating(train, 0, int(train.pulses.size()), settings.defaultGapUs);
    // A train that stopped on a space keeps it as its gap unless the receiver cut it off.
    const bool ownGap = signal.us.size() % 2 == 0 && !train.endOfSignal;
    if (!ownGap && !signal.us.empty()) {
        signal.gapAdded = !train.endOfSignal && signal.us.size() % 2 == 1;
        if (signal.us.size() % 2 == 0)
            signal.us.pop_back();
        // The period counts from the last frame's start.
        const std::vector<double> beforeLast =
            last ? alternating(train, 0, last->firstPulse, settings.defaultGapUs) : std::vector<double>();
        const double lastFrameUs = sum(signal.us) - sum(beforeLast);
        const size_t lastFrameDurations = signal.us.size() - beforeLast.size();
        signal.us.push_back(
            last ? gapAfter(*last, lastFrameDurations, lastFrameUs, std::nullopt, settings.defaultGapUs)
                 : settings.defaultGapUs);
    }

    if (settings.carrierHz > 0)
        signal.carrierHz = settings.carrierHz;
    else if (fileCarrierHz > 0)
        signal.carrierHz = fileCarrierHz;
    else if (first)
        signal.carrierHz = IrDecode::nominalCarrierHz(first->protocol);
    else
        signal.carrierHz = 38000;

    // A Flipper file stores the code only where the Flipper would send these very frames.
    // The carrier counts only where the user, a file or the receiver named it.
    const int knownCarrierHz = settings.carrierHz > 0 ? settings.carrierHz : fileCarrierHz;
    signal.parsed = flipperCodeOf(frames, knownCarrierHz);
    if (first) {
        signal.prontoOnce = frameSequence(train, *first, settings.defaultGapUs);
        // The repeat: the record's own second frame, else what the protocol sends while a
        // key stays held, else the frame again.
        if (frames.size() > 1 && isProtocolFrame(frames[1]))
            signal.prontoRepeat = frameSequence(train, frames[1], settings.defaultGapUs);
        else
            signal.prontoRepeat = IrDecode::encodeRepeat(first->protocol, first->fields);
        if (signal.prontoRepeat.empty())
            signal.prontoRepeat = signal.prontoOnce;
    }
    return signal;
}

ExportSignal exportSignalFromRecord(QByteArrayView record, const QString &name,
                                    const ConversionSettings &settings, int measuredCarrierHz)
{
    return exportSignalFromTrain(IrDecode::trainFromRecord(record, settings.unitUs), name, settings,
                                 measuredCarrierHz);
}

std::optional<PulseTrain> trainOfImported(const ImportedSignal &signal, double unitUs)
{
    if (signal.record)
        return IrDecode::trainFromRecord(*signal.record, unitUs);
    std::vector<double> us = signal.us;
    if (signal.parsed) {
        us = signal.fields.empty() ? flipperSignalUs(*signal.parsed)
                                   : IrDecode::encode(signal.parsed->protocol, signal.fields);
        if (us.empty())
            return std::nullopt;
    }
    return IrDecode::trainFromDurations(us);
}

namespace {

// The durations a record line holds for the train: without the trailing gap, which is
// where the receiver would have ended the signal.
std::vector<double> recordDurations(const PulseTrain &train)
{
    std::vector<double> us = alternating(train, 0, int(train.pulses.size()));
    if (us.size() % 2 == 0 && !us.empty())
        us.pop_back();
    return us;
}

QString shownDuration(double us)
{
    if (us >= 1e6)
        return QStringLiteral("%1 s").arg(us / 1e6, 0, 'f', 1);
    return QStringLiteral("%1 ms").arg(qRound64(us / 1000));
}

} // namespace

std::optional<QByteArray> recordOfImported(const ImportedSignal &signal, double unitUs)
{
    if (signal.record)
        return signal.record;
    const std::optional<PulseTrain> train = trainOfImported(signal, unitUs);
    if (!train || !recordLineProblem(signal, unitUs).isEmpty())
        return std::nullopt;
    return PulseRecord::recordFromDurations(recordDurations(*train), unitUs, true);
}

QString recordLineProblem(const ImportedSignal &signal, double unitUs)
{
    if (signal.record)
        return {};
    const std::optional<PulseTrain> train = trainOfImported(signal, unitUs);
    if (!train)
        return QStringLiteral("expected ") + unknownCodeText(signal);
    const std::vector<double> us = recordDurations(*train);
    for (size_t i = 0; i < us.size(); ++i) {
        const bool mark = i % 2 == 0;
        const double longestUnits = mark ? MaxRecordMarkUnits : MaxRecordSpaceUnits;
        if (std::llround(us[i] / unitUs) > qint64(longestUnits))
            return QStringLiteral("%1 is longer than the %2 a record line can hold")
                .arg(shownDuration(us[i]), shownDuration(longestUnits * unitUs));
    }
    return {};
}

QString unknownCodeText(const ImportedSignal &signal)
{
    return QStringLiteral("a code the encoders can make (%1 address 0x%2 command 0x%3)")
        .arg(signal.parsed ? signal.parsed->protocol : QString())
        .arg(signal.parsed ? signal.parsed->address : 0, 0, 16)
        .arg(signal.parsed ? signal.parsed->command : 0, 0, 16);
}

} // namespace IrFormats
