// Bits from frames of no known protocol, as air conditioners send them: pulse distance
// (one mark length, two space lengths), pulse width (two mark lengths, one space
// length) and Manchester (durations of one and two half-bits).
#include "bit_coding.h"
#include "decode_internal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace IrDecode::Internal {

namespace {

constexpr int MinimumBits = 8;
// Durations of one kind differ by less than this factor; two kinds by more.
constexpr double ClusterRatio = 1.4;
// A header is this much longer than the bits' durations.
constexpr double HeaderMarkRatio = 2.5;
constexpr double HeaderSpaceRatio = 2;

// One or two groups of similar durations, by their mean; nothing when there are more.
struct Clusters {
    double shortMean = 0;
    double longMean = 0;
    // Below this a duration belongs to the short group.
    double split = 0;
    bool two = false;
};

std::optional<Clusters> clustersOf(std::vector<double> values)
{
    if (values.empty() || values.front() <= 0)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    if (values.front() <= 0)
        return std::nullopt;
    size_t breakAt = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] > values[i - 1] * ClusterRatio) {
            if (breakAt)
                return std::nullopt;
            breakAt = i;
        }
    }
    const auto mean = [](auto first, auto last) { return std::accumulate(first, last, 0.0) / double(last - first); };
    Clusters clusters;
    if (!breakAt) {
        clusters.shortMean = clusters.longMean = mean(values.begin(), values.end());
        clusters.split = values.back() * 2;
        return clusters;
    }
    clusters.two = true;
    clusters.shortMean = mean(values.begin(), values.begin() + long(breakAt));
    clusters.longMean = mean(values.begin() + long(breakAt), values.end());
    clusters.split = (values[breakAt - 1] + values[breakAt]) / 2;
    return clusters;
}

std::vector<double> every(const std::vector<double> &d, size_t first, size_t last)
{
    std::vector<double> out;
    for (size_t i = first; i < last; i += 2)
        out.push_back(d[i]);
    return out;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

QString us(double value)
{
    return QString::number(std::lround(value));
}

QString pair(const Clusters &clusters)
{
    return clusters.two ? us(clusters.shortMean) + QLatin1Char('/') + us(clusters.longMean) : us(clusters.shortMean);
}

// A first mark and space much longer than the rest are a header.
bool hasHeader(const std::vector<double> &d)
{
    if (d.size() < 5)
        return false;
    const std::vector<double> marks = every(d, 2, d.size());
    const std::vector<double> spaces = every(d, 3, d.size());
    return d[0] > HeaderMarkRatio * median(marks)
           || d[1] > HeaderSpaceRatio * *std::max_element(spaces.begin(), spaces.end());
}

Frame finish(const QString &protocol, BitRead read, const QString &timings)
{
    FrameBuilder b(protocol, std::move(read), false);
    b.frame().timings = timings;
    return b.finish();
}

std::optional<Frame> pulseDistance(const Segment &segment, bool header)
{
    const std::vector<double> &d = segment.durations;
    const size_t first = header ? 2 : 0;
    // Bits are mark/space pairs and the last mark is the stop.
    const auto marks = clustersOf(every(d, first, d.size()));
    const auto spaces = clustersOf(every(d, first + 1, d.size()));
    if (!marks || marks->two || !spaces || int(d.size() - first - 1) / 2 < MinimumBits)
        return std::nullopt;
    // With one space length, a space as long as the mark is a zero, a longer one a one.
    const double split = spaces->two ? spaces->split : marks->shortMean * 2;
    BitRead read;
    double t = segment.startUs;
    if (header) {
        read.markers.push_back({t, t + d[0] + d[1], QStringLiteral("header"), 0, 0});
        t += d[0] + d[1];
    }
    for (size_t i = first; i + 1 < d.size(); i += 2) {
        const bool bit = d[i + 1] > split;
        read.bits.push_back(bit);
        read.bitSpans.push_back({t, t + d[i] + d[i + 1], bit ? QStringLiteral("1") : QStringLiteral("0"), bit, 1});
        t += d[i] + d[i + 1];
    }
    read.markers.push_back({t, t + d.back(), QStringLiteral("stop"), 0, 0});
    QString timings = header ? QStringLiteral("header %1/%2 µs, ").arg(us(d[0]), us(d[1])) : QString();
    timings += QStringLiteral("mark %1 µs, space %2 µs, stop mark").arg(pair(*marks), pair(*spaces));
    return finish(QStringLiteral("PulseDistance"), std::move(read), timings);
}

std::optional<Frame> pulseWidth(const Segment &segment, bool header)
{
    const std::vector<double> &d = segment.durations;
    const size_t first = header ? 2 : 0;
    // Every mark is a bit; the last one's space is the gap.
    const auto marks = clustersOf(every(d, first, d.size()));
    const auto spaces = clustersOf(every(d, first + 1, d.size()));
    if (!marks || !marks->two || !spaces || spaces->two || int(d.size() - first + 1) / 2 < MinimumBits)
        return std::nullopt;
    BitRead read;
    double t = segment.startUs;
    if (header) {
        read.markers.push_back({t, t + d[0] + d[1], QStringLiteral("header"), 0, 0});
        t += d[0] + d[1];
    }
    for (size_t i = first; i < d.size(); i += 2) {
        const bool bit = d[i] > marks->split;
        const double space = i + 1 < d.size() ? d[i + 1] : spaces->shortMean;
        read.bits.push_back(bit);
        read.bitSpans.push_back({t, t + d[i] + space, bit ? QStringLiteral("1") : QStringLiteral("0"), bit, 1});
        t += d[i] + space;
    }
    QString timings = header ? QStringLiteral("header %1/%2 µs, ").arg(us(d[0]), us(d[1])) : QString();
    timings += QStringLiteral("mark %1 µs, space %2 µs").arg(pair(*marks), pair(*spaces));
    return finish(QStringLiteral("PulseWidth"), std::move(read), timings);
}

std::optional<Frame> manchester(const Segment &segment)
{
    const std::vector<double> &d = segment.durations;
    if (d.size() < 4)
        return std::nullopt;
    // The half-bit from the short marks and spaces, which a receiver's mark excess moves
    // apart by twice the excess.
    const auto markGroups = clustersOf(every(d, 2, d.size()));
    const auto spaceGroups = clustersOf(every(d, 1, d.size()));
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
            read.markers.push_back({segment.startUs, segment.startUs + d[0] + d[1], QStringLiteral("header"), 0, 0});
        bool consistent = true;
        for (size_t i = 0; consistent && i < h.size(); i += 2) {
            consistent = h[i].mark != h[i + 1].mark;
            const bool bit = h[i + 1].mark;
            read.bits.push_back(bit);
            read.bitSpans.push_back({h[i].startUs, h[i + 1].endUs, bit ? QStringLiteral("1") : QStringLiteral("0"), bit, 1});
        }
        if (!consistent || int(read.bits.size()) < MinimumBits)
            continue;
        QString timings = header ? QStringLiteral("header %1/%2 µs, ").arg(us(d[0]), us(d[1])) : QString();
        timings += QStringLiteral("half-bit %1 µs, a one is space then mark").arg(us(halfBit));
        return finish(QStringLiteral("Manchester"), std::move(read), timings);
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
