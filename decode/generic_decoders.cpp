// Bits from frames of no known protocol, as air conditioners send them: pulse distance
// (one mark length, two space lengths), pulse width (two mark lengths, one space
// length) and Manchester (durations of one and two half-bits).
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace IrDecode::Internal {

namespace {

constexpr int MinimumBits = 8;
// Durations of one kind lie within this factor of each other; two kinds are apart by
// at least GroupGap.
constexpr double GroupSpread = 1.5;
constexpr double GroupGap = 1.25;
// A header is this much longer than the bits' durations.
constexpr double HeaderMarkRatio = 2.5;
constexpr double HeaderSpaceRatio = 2;

// One or two groups of similar durations, by their mean; nothing when they do not fall
// into at most two tight groups.
struct Clusters {
    double shortMean = 0;
    double longMean = 0;
    // Below this a duration belongs to the short group.
    double split = 0;
    bool two = false;
};

// Every second duration of d from first on (the marks or the spaces), in two passes
// without copying: long codes are what these decoders are for.
std::optional<Clusters> clustersOf(const std::vector<double> &d, size_t first)
{
    if (first >= d.size())
        return std::nullopt;
    double low = d[first];
    double high = d[first];
    for (size_t i = first; i < d.size(); i += 2) {
        low = std::min(low, d[i]);
        high = std::max(high, d[i]);
    }
    if (!(low > 0))
        return std::nullopt;
    Clusters clusters;
    clusters.split = std::sqrt(low * high);
    double shortSum = 0, longSum = 0, shortMax = 0, longMin = high;
    int shortCount = 0, longCount = 0;
    for (size_t i = first; i < d.size(); i += 2) {
        if (d[i] < clusters.split) {
            shortSum += d[i];
            shortMax = std::max(shortMax, d[i]);
            ++shortCount;
        } else {
            longSum += d[i];
            longMin = std::min(longMin, d[i]);
            ++longCount;
        }
    }
    if (high <= low * GroupSpread) {
        clusters.shortMean = clusters.longMean = (shortSum + longSum) / (shortCount + longCount);
        clusters.split = high * 2;
        return clusters;
    }
    if (shortMax > low * GroupSpread || high > longMin * GroupSpread || longMin < shortMax * GroupGap)
        return std::nullopt;
    clusters.two = true;
    clusters.shortMean = shortSum / shortCount;
    clusters.longMean = longSum / longCount;
    return clusters;
}

size_t countFrom(const std::vector<double> &d, size_t first)
{
    return first < d.size() ? (d.size() - first + 1) / 2 : 0;
}

QString us(double value)
{
    return QString::number(std::lround(value));
}

QString pair(const Clusters &clusters)
{
    return clusters.two ? us(clusters.shortMean) + QLatin1Char('/') + us(clusters.longMean)
                        : us(clusters.shortMean);
}

// A first mark and space much longer than the rest are a header.
bool hasHeader(const std::vector<double> &d)
{
    if (d.size() < 5)
        return false;
    double shortestMark = d[2];
    double longestSpace = d[3];
    for (size_t i = 2; i < d.size(); ++i) {
        if (i % 2 == 0)
            shortestMark = std::min(shortestMark, d[i]);
        else
            longestSpace = std::max(longestSpace, d[i]);
    }
    return d[0] > HeaderMarkRatio * shortestMark || d[1] > HeaderSpaceRatio * longestSpace;
}

Frame finish(Protocol protocol, BitRead read, const QString &timings)
{
    FrameBuilder b(protocol, std::move(read), false);
    b.frame().timings = timings;
    return b.finish();
}

// A read with room for a bit per mark/space pair and, when the frame opens with a
// header, that header marked; t moves on past it.
BitRead startRead(const Segment &segment, bool header, double &t)
{
    const std::vector<double> &d = segment.durations;
    BitRead read;
    read.bits.reserve(d.size() / 2);
    read.bitSpans.reserve(d.size() / 2);
    if (header) {
        read.markers.push_back({t, t + d[0] + d[1], QStringLiteral("header"), 0, 0});
        t += d[0] + d[1];
    }
    return read;
}

// The opening of a frame's timings line: its header's mark and space, if it has one.
QString headerTimings(const std::vector<double> &d, bool header)
{
    return header ? QStringLiteral("header %1/%2 µs, ").arg(us(d[0]), us(d[1])) : QString();
}

std::optional<Frame> pulseDistance(const Segment &segment, bool header)
{
    const std::vector<double> &d = segment.durations;
    const size_t first = header ? 2 : 0;
    // Bits are mark/space pairs and the last mark is the stop.
    if (int(countFrom(d, first + 1)) < MinimumBits)
        return std::nullopt;
    const auto marks = clustersOf(d, first);
    const auto spaces = clustersOf(d, first + 1);
    if (!marks || marks->two || !spaces)
        return std::nullopt;
    // With one space length, a space as long as the mark is a zero, a longer one a one.
    const double split = spaces->two ? spaces->split : marks->shortMean * 2;
    double t = segment.startUs;
    BitRead read = startRead(segment, header, t);
    for (size_t i = first; i + 1 < d.size(); i += 2) {
        const bool bit = d[i + 1] > split;
        read.bits.push_back(bit);
        read.bitSpans.push_back(
            {t, t + d[i] + d[i + 1], bit ? QStringLiteral("1") : QStringLiteral("0"), bit, 1});
        t += d[i] + d[i + 1];
    }
    read.markers.push_back({t, t + d.back(), QStringLiteral("stop"), 0, 0});
    QString timings = headerTimings(d, header);
    timings += QStringLiteral("mark %1 µs, space %2 µs, stop mark").arg(pair(*marks), pair(*spaces));
    return finish(Protocol::PulseDistance, std::move(read), timings);
}

std::optional<Frame> pulseWidth(const Segment &segment, bool header)
{
    const std::vector<double> &d = segment.durations;
    const size_t first = header ? 2 : 0;
    // Every mark is a bit; the last one's space is the gap.
    if (int(countFrom(d, first)) < MinimumBits)
        return std::nullopt;
    const auto marks = clustersOf(d, first);
    const auto spaces = clustersOf(d, first + 1);
    if (!marks || !marks->two || !spaces || spaces->two)
        return std::nullopt;
    double t = segment.startUs;
    BitRead read = startRead(segment, header, t);
    for (size_t i = first; i < d.size(); i += 2) {
        const bool bit = d[i] > marks->split;
        const double space = i + 1 < d.size() ? d[i + 1] : spaces->shortMean;
        read.bits.push_back(bit);
        read.bitSpans.push_back(
            {t, t + d[i] + space, bit ? QStringLiteral("1") : QStringLiteral("0"), bit, 1});
        t += d[i] + space;
    }
    QString timings = headerTimings(d, header);
    timings += QStringLiteral("mark %1 µs, space %2 µs").arg(pair(*marks), pair(*spaces));
    return finish(Protocol::PulseWidth, std::move(read), timings);
}

std::optional<Frame> manchester(const Segment &segment)
{
    const std::vector<double> &d = segment.durations;
    if (d.size() < 4)
        return std::nullopt;
    // The half-bit from the short marks and spaces, which a receiver's mark excess moves
    // apart by twice the excess.
    const auto markGroups = clustersOf(d, 2);
    const auto spaceGroups = clustersOf(d, 1);
    if (!markGroups || !spaceGroups || !markGroups->two || !spaceGroups->two)
        return std::nullopt;
    const double halfBit = (markGroups->shortMean + spaceGroups->shortMean) / 2;
    const double excess = (markGroups->shortMean - spaceGroups->shortMean) / 2;
    const bool header = d[0] - excess > 2.6 * halfBit;
    const size_t first = header ? 2 : 0;

    std::vector<HalfBit> halves;
    double t = segment.startUs;
    for (size_t i = 0; i < d.size(); ++i) {
        const bool mark = i % 2 == 0;
        if (i >= first) {
            const double corrected = mark ? d[i] - excess : d[i] + excess;
            const double count = std::round(corrected / halfBit);
            if (!(count >= 1 && count <= 2) || std::abs(corrected - count * halfBit) > 0.35 * halfBit)
                return std::nullopt;
            for (int k = 0; k < int(count); ++k)
                halves.push_back({mark, t + k * d[i] / count, t + (k + 1) * d[i] / count});
        }
        t += d[i];
    }
    // Read from the first mark, or else from a space half-bit before it that runs into
    // the header or is not seen at all; a last space half-bit runs into the gap.
    for (const bool leadingSpace : {false, true}) {
        std::vector<HalfBit> h = halves;
        if (leadingSpace)
            h.insert(h.begin(), {false, h.front().startUs - halfBit, h.front().startUs});
        if (h.size() % 2)
            h.push_back({false, h.back().endUs, h.back().endUs + halfBit});
        BitRead read;
        if (header)
            read.markers.push_back(
                {segment.startUs, segment.startUs + d[0] + d[1], QStringLiteral("header"), 0, 0});
        bool consistent = true;
        for (size_t i = 0; consistent && i < h.size(); i += 2) {
            consistent = h[i].mark != h[i + 1].mark;
            const bool bit = h[i + 1].mark;
            read.bits.push_back(bit);
            read.bitSpans.push_back(
                {h[i].startUs, h[i + 1].endUs, bit ? QStringLiteral("1") : QStringLiteral("0"), bit, 1});
        }
        if (!consistent || int(read.bits.size()) < MinimumBits)
            continue;
        QString timings = headerTimings(d, header);
        timings += QStringLiteral("half-bit %1 µs, a one is space then mark").arg(us(halfBit));
        return finish(Protocol::Manchester, std::move(read), timings);
    }
    return std::nullopt;
}

} // namespace

std::optional<Frame> decodeGeneric(const Segment &segment)
{
    const bool header = hasHeader(segment.durations);
    if (auto frame = pulseDistance(segment, header))
        return frame;
    if (auto frame = pulseWidth(segment, header))
        return frame;
    return manchester(segment);
}

} // namespace IrDecode::Internal
