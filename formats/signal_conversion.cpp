#include "signal_conversion.h"

#include <algorithm>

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
        const bool afterBreak = std::find(train.signalBreaks.begin(), train.signalBreaks.end(), i) !=
                                train.signalBreaks.end();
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
        if (signal.us.size() % 2 == 0)
            signal.us.pop_back();
        // The period counts from the last frame's start.
        const std::vector<double> beforeLast = last ? alternating(train, 0, last->firstPulse, settings.defaultGapUs)
                                                    : std::vector<double>();
        const double lastFrameUs = sum(signal.us) - sum(beforeLast);
        const size_t lastFrameDurations = signal.us.size() - beforeLast.size();
        signal.us.push_back(last ? gapAfter(*last, lastFrameDurations, lastFrameUs, std::nullopt,
                                            settings.defaultGapUs)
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

    if (first) {
        signal.parsed = ParsedCode{first->protocol, first->address, first->command};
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
                                    const ConversionSettings &settings)
{
    return exportSignalFromTrain(IrDecode::trainFromRecord(record, settings.unitUs), name, settings);
}

std::optional<std::vector<std::pair<QString, quint64>>> fieldsOfCode(const ParsedCode &code)
{
    using Fields = std::vector<std::pair<QString, quint64>>;
    const QString &p = code.protocol;
    const quint64 a = code.address;
    const quint64 c = code.command;
    const auto letter = [](const char *name) { return QString::fromLatin1(name); };
    if (p == QLatin1String("NEC"))
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), ~a & 0xFF}, {letter("F"), c & 0xFF}};
    // Flipper reads extended NEC's command as 16 bits, the second byte unchecked.
    if (p == QLatin1String("NECext"))
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), (a >> 8) & 0xFF}, {letter("F"), c & 0xFFFF}};
    if (p == QLatin1String("Samsung32"))
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), a & 0xFF}, {letter("F"), c & 0xFF}};
    if (p == QLatin1String("RC5") || p == QLatin1String("RC5X") || p == QLatin1String("RC6"))
        return Fields{{letter("D"), a}, {letter("F"), c}, {letter("T"), 0}};
    if (p == QLatin1String("SIRC") || p == QLatin1String("SIRC15"))
        return Fields{{letter("F"), c}, {letter("D"), a}};
    if (p == QLatin1String("SIRC20"))
        return Fields{{letter("F"), c}, {letter("D"), a & 0x1F}, {letter("S"), a >> 5}};
    // Flipper numbers Kaseikyo as a 2-bit id, the 16-bit vendor and two 4-bit genres in
    // the address, and a 10-bit command: the bytes after the vendor, taken apart.
    if (p == QLatin1String("Kaseikyo")) {
        const quint64 vendor = (a >> 8) & 0xFFFF;
        return Fields{{letter("M"), vendor & 0xFF},
                      {letter("N"), vendor >> 8},
                      {letter("D"), (a >> 4) & 0xF},
                      {letter("S"), (a & 0xF) | (c & 0xF) << 4},
                      {letter("F"), ((c >> 4) & 0x3F) | ((a >> 24) & 0x3) << 6}};
    }
    return std::nullopt;
}

std::optional<PulseTrain> trainOfImported(const ImportedSignal &signal, double unitUs)
{
    if (signal.record)
        return IrDecode::trainFromRecord(*signal.record, unitUs);
    std::vector<double> us = signal.us;
    if (signal.parsed) {
        const auto fields = signal.fields.empty() ? fieldsOfCode(*signal.parsed) : std::optional(signal.fields);
        if (fields)
            us = IrDecode::encode(signal.parsed->protocol, *fields);
        if (us.empty())
            return std::nullopt;
    }
    PulseTrain train;
    for (size_t i = 0; i < us.size(); ++i)
        train.pulses.push_back(TrainPulse{i % 2 == 0, us[i], int(i)});
    return train;
}

std::optional<QByteArray> recordOfImported(const ImportedSignal &signal, double unitUs)
{
    if (signal.record)
        return signal.record;
    const std::optional<PulseTrain> train = trainOfImported(signal, unitUs);
    if (!train)
        return std::nullopt;
    std::vector<double> us = alternating(*train, 0, int(train->pulses.size()));
    // The trailing gap is where the receiver would have ended the signal.
    if (us.size() % 2 == 0 && !us.empty())
        us.pop_back();
    return IrDecode::recordFromDurations(us, unitUs, true);
}

QString unknownCodeText(const ImportedSignal &signal)
{
    return QStringLiteral("a code the encoders can make (%1 address 0x%2 command 0x%3)")
        .arg(signal.parsed ? signal.parsed->protocol : QString())
        .arg(signal.parsed ? signal.parsed->address : 0, 0, 16)
        .arg(signal.parsed ? signal.parsed->command : 0, 0, 16);
}

} // namespace IrFormats
