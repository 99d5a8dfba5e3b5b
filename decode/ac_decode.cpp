// Reads a frame, or a run of frames split by gaps, as an air conditioner family's bytes
// and checks them; and writes a family's frame from its bytes.
#include "decode/ac_families.h"
#include "decode/bit_coding.h"

#include <algorithm>
#include <cmath>

namespace IrDecode {

namespace Internal {

namespace {

// The most segments one frame can take: three sections, each split once more where a
// header's space is as long as a gap between frames (Samsung AC's is 8.9 ms).
constexpr size_t MaxSegments = 6;

// A frame whose checks fail is taken for a family's only when its timings are the
// family's own, not merely within tolerance: each header's mark + space within this
// ratio, and the bits' mark + space sums within this root mean square ratio. Other
// frames of pulse-distance bits keep their generic decoding.
constexpr double FailedHeaderRatio = 0.12;
constexpr double FailedBitRatio = 0.08;

// A space between sections is longer than the longest bit's by this factor, at least this
// share of the family's own gap and at most that many times it: two frames sent further
// apart are two presses, not one frame's sections.
constexpr double GapOverOneSpace = 1.5;
constexpr double GapShareOfNominal = 0.5;
constexpr double GapTimesNominal = 3;

// A frame this few bits from passing a layout's checks is that layout's with bits lost
// on the way, not a frame of another layout of the same length.
constexpr int SlipBits = 2;

size_t durationCount(const AcFamily &family, const AcLayout &layout)
{
    size_t count = layout.sections.size() - 1 + (family.leaderMarkUs > 0 ? 2 : 0);
    for (const AcSection &section : layout.sections)
        count += (section.header ? 2 : 0) + 2 * size_t(section.bytes * 8 + section.fixedBits) + 1;
    return count;
}

// Whether some family sends frames of that many durations, checked before joining
// segments: a generic frame can hold millions.
bool someLayoutHas(size_t durations)
{
    for (const AcFamily &family : acFamilies()) {
        for (const AcLayout &layout : family.layouts) {
            if (durationCount(family, layout) == durations)
                return true;
        }
    }
    return false;
}

// The durations of count segments from first on, with the gaps between them as spaces;
// false when a segment ends without a space (the end of a signal), or when no family
// sends frames that long.
bool joinSegments(const std::vector<Segment> &segments, size_t first, size_t count, std::vector<double> &out)
{
    size_t total = count - 1;
    for (size_t k = first; k < first + count; ++k)
        total += segments[k].durations.size();
    if (!someLayoutHas(total))
        return false;
    out.clear();
    for (size_t k = first; k < first + count; ++k) {
        out.insert(out.end(), segments[k].durations.begin(), segments[k].durations.end());
        if (k + 1 < first + count) {
            if (!(segments[k].gapUs > 0))
                return false;
            out.push_back(segments[k].gapUs);
        }
    }
    return true;
}

struct Reading {
    Bits bits;
    std::vector<quint8> bytes;
    std::vector<Span> bitSpans;
    std::vector<Span> fieldSpans;
    // How far the mark + space sums lie from the family's, as a mean squared ratio: the
    // closer family wins where lengths and checks cannot tell two apart.
    double misfit = 0;
    // The same for the bits alone, and the largest ratio of a header's.
    double bitMisfit = 0;
    double headerOff = 0;
};

quint64 valueOf(const Bits &bits, size_t first, int count, bool msbFirst)
{
    quint64 value = 0;
    for (int k = 0; k < count; ++k) {
        const quint64 bit = bits[first + size_t(k)];
        value = msbFirst ? value << 1 | bit : value | bit << k;
    }
    return value;
}

std::optional<Reading> readLayout(const AcFamily &family, const AcLayout &layout,
                                  const std::vector<double> &d, double startUs)
{
    if (d.size() != durationCount(family, layout))
        return std::nullopt;
    const double minGap =
        std::max(GapOverOneSpace * family.oneSpaceUs, GapShareOfNominal * family.sectionGapUs);
    std::vector<double> nominal;
    nominal.reserve(d.size());
    std::vector<size_t> pairStarts;
    std::vector<size_t> headerStarts;
    Reading reading;
    size_t at = 0;
    double t = startUs;
    const auto pass = [&](double nominalUs) {
        nominal.push_back(nominalUs);
        t += d[at++];
    };
    if (family.leaderMarkUs > 0) {
        reading.fieldSpans.push_back({t, t + d[at] + d[at + 1], QStringLiteral("leader"), 0, 0});
        headerStarts.push_back(at);
        pass(family.leaderMarkUs);
        pass(family.leaderSpaceUs);
    }
    for (size_t s = 0; s < layout.sections.size(); ++s) {
        const AcSection &section = layout.sections[s];
        if (section.header) {
            reading.fieldSpans.push_back({t, t + d[at] + d[at + 1], QStringLiteral("header"), 0, 0});
            headerStarts.push_back(at);
            pass(family.headerMarkUs);
            pass(family.headerSpaceUs);
        }
        const size_t firstBit = reading.bits.size();
        for (int k = 0; k < section.bytes * 8 + section.fixedBits; ++k) {
            // The space tells the bit; the receiver shortens it by about half its excess.
            const double space = d[at + 1] + MarkExcessUs / 2;
            const bool bit = std::abs(space - family.oneSpaceUs) < std::abs(space - family.zeroSpaceUs);
            reading.bits.push_back(bit);
            reading.bitSpans.push_back(
                {t, t + d[at] + d[at + 1], bit ? QStringLiteral("1") : QStringLiteral("0"), quint64(bit), 1});
            pairStarts.push_back(at);
            pass(family.bitMarkUs);
            pass(bit ? family.oneSpaceUs : family.zeroSpaceUs);
        }
        for (int b = 0; b < section.bytes; ++b) {
            const size_t bit = firstBit + size_t(b) * 8;
            const auto value = quint8(valueOf(reading.bits, bit, 8, family.msbFirst));
            reading.fieldSpans.push_back({reading.bitSpans[bit].startUs, reading.bitSpans[bit + 7].endUs,
                                          QStringLiteral("byte %1").arg(reading.bytes.size()), value, 8});
            reading.bytes.push_back(value);
        }
        if (section.fixedBits > 0
            && valueOf(reading.bits, firstBit + size_t(section.bytes) * 8, section.fixedBits, false)
                   != section.fixedValue)
            return std::nullopt;
        reading.fieldSpans.push_back({t, t + d[at], QStringLiteral("stop"), 0, 0});
        pass(family.bitMarkUs);
        if (s + 1 < layout.sections.size()) {
            if (d[at] < minGap || d[at] > GapTimesNominal * family.sectionGapUs)
                return std::nullopt;
            pass(d[at]);
        }
    }
    if (!std::equal(family.prefix.begin(), family.prefix.end(), reading.bytes.begin()))
        return std::nullopt;
    if (!fitsNominal(d, nominal, 2))
        return std::nullopt;
    const auto off = [&](size_t pair) {
        const double expected = nominal[pair] + nominal[pair + 1];
        return (d[pair] + d[pair + 1] - expected) / expected;
    };
    for (const size_t pair : pairStarts)
        reading.bitMisfit += off(pair) * off(pair);
    reading.misfit = reading.bitMisfit;
    for (const size_t pair : headerStarts) {
        reading.misfit += off(pair) * off(pair);
        reading.headerOff = std::max(reading.headerOff, std::abs(off(pair)));
    }
    reading.misfit /= double(pairStarts.size() + headerStarts.size());
    reading.bitMisfit /= double(pairStarts.size());
    return reading;
}

struct Candidate {
    const AcFamily *family = nullptr;
    const AcLayout *layout = nullptr;
    Reading reading;
    // The first check the bytes fail, named when the layout has several, and how many
    // bytes the checks find wrong in all.
    std::optional<QString> failure;
    int wrongBytes = 0;
};

// Whether the bytes are a damaged frame of the layout's same-length sibling rather than
// a frame of the layout's own.
bool nearSibling(const AcLayout &layout, const Reading &reading)
{
    if (layout.unlike.empty())
        return false;
    int bits = 0;
    for (const AcChecks::Check &check : layout.unlike)
        bits += AcChecks::wrongBits(check, reading.bytes, layout.sectionBytes());
    return bits <= SlipBits;
}

void check(Candidate &candidate)
{
    const AcLayout &layout = *candidate.layout;
    const std::vector<quint8> &bytes = candidate.reading.bytes;
    const std::vector<int> sectionBytes = layout.sectionBytes();
    for (const AcChecks::Check &check : layout.checks) {
        const std::optional<QString> failure = AcChecks::failure(check, bytes, sectionBytes);
        if (!failure)
            continue;
        candidate.wrongBytes += AcChecks::wrongBytes(check, bytes, sectionBytes);
        if (!candidate.failure)
            candidate.failure = layout.checks.size() > 1
                                    ? AcChecks::ruleName(check) + QStringLiteral(": ") + *failure
                                    : *failure;
    }
}

// A family whose checks pass beats one whose checks fail, and of two that both fail, the
// one with fewer wrong bytes is the likelier sender (a bit lost in a Midea frame leaves
// one byte wrong, while Coolix's checks find most of its bytes wrong); then the timings
// decide.
bool better(const Candidate &a, const Candidate &b)
{
    if (a.wrongBytes != b.wrongBytes)
        return a.wrongBytes < b.wrongBytes;
    return a.reading.misfit < b.reading.misfit;
}

Frame frameOf(Candidate candidate)
{
    Frame frame;
    frame.protocol = Protocol::Other;
    frame.otherName = candidate.family->name;
    Reading &reading = candidate.reading;
    frame.bits = int(reading.bits.size());
    frame.hexLsb = hexOfBits(reading.bits, false);
    frame.hexMsb = hexOfBits(reading.bits, true);
    frame.bytes = std::move(reading.bytes);
    frame.checkRule = candidate.family->ruleText(*candidate.layout);
    frame.checkPassed = !candidate.failure;
    frame.valid = frame.checkPassed;
    frame.checkFailure = candidate.failure.value_or(QString());
    frame.bitSpans = std::move(reading.bitSpans);
    frame.fieldSpans = std::move(reading.fieldSpans);
    return frame;
}

const AcLayout *layoutFor(const AcFamily &family, size_t byteCount)
{
    for (const AcLayout &layout : family.layouts) {
        if (size_t(layout.byteCount()) == byteCount)
            return &layout;
    }
    return nullptr;
}

} // namespace

std::optional<AcDecoded> decodeAcFamily(const std::vector<Segment> &segments, size_t first)
{
    std::vector<double> durations;
    // The longest run that reads as one frame wins: a frame's sections belong together.
    for (size_t count = std::min(MaxSegments, segments.size() - first); count >= 1; --count) {
        if (!joinSegments(segments, first, count, durations))
            continue;
        std::optional<Candidate> best;
        for (const AcFamily &family : acFamilies()) {
            for (const AcLayout &layout : family.layouts) {
                std::optional<Reading> reading =
                    readLayout(family, layout, durations, segments[first].startUs);
                if (!reading || nearSibling(layout, *reading))
                    continue;
                Candidate candidate{&family, &layout, std::move(*reading), std::nullopt};
                check(candidate);
                if (candidate.failure
                    && (candidate.reading.headerOff > FailedHeaderRatio
                        || candidate.reading.bitMisfit > FailedBitRatio * FailedBitRatio))
                    continue;
                if (!best || better(candidate, *best))
                    best = std::move(candidate);
            }
        }
        if (!best)
            continue;
        AcDecoded decoded{frameOf(std::move(*best)), count};
        const Segment &last = segments[first + count - 1];
        decoded.frame.firstPulse = segments[first].firstPulse;
        decoded.frame.pulseCount = last.firstPulse + last.pulseCount - segments[first].firstPulse;
        decoded.frame.startUs = segments[first].startUs;
        decoded.frame.endUs = last.endUs();
        return decoded;
    }
    return std::nullopt;
}

} // namespace Internal

QStringList acFamilyNames()
{
    QStringList names;
    for (const Internal::AcFamily &family : Internal::acFamilies())
        names << family.name;
    return names;
}

std::vector<int> acFrameLengths(const QString &family)
{
    std::vector<int> lengths;
    if (const Internal::AcFamily *found = Internal::acFamily(family)) {
        for (const Internal::AcLayout &layout : found->layouts) {
            if (std::find(lengths.begin(), lengths.end(), layout.byteCount()) == lengths.end())
                lengths.push_back(layout.byteCount());
        }
    }
    return lengths;
}

std::vector<quint8> validAcBytes(const QString &family, std::vector<quint8> bytes)
{
    const Internal::AcFamily *found = Internal::acFamily(family);
    const Internal::AcLayout *layout = found ? Internal::layoutFor(*found, bytes.size()) : nullptr;
    if (!layout)
        return bytes;
    std::copy(found->prefix.begin(), found->prefix.end(), bytes.begin());
    for (const AcChecks::Check &check : layout->checks)
        AcChecks::fix(check, bytes, layout->sectionBytes());
    return bytes;
}

std::vector<double> encodeAcFrame(const QString &family, const std::vector<quint8> &bytes)
{
    const Internal::AcFamily *found = Internal::acFamily(family);
    const Internal::AcLayout *layout = found ? Internal::layoutFor(*found, bytes.size()) : nullptr;
    if (!layout)
        return {};
    std::vector<double> out;
    if (found->leaderMarkUs > 0) {
        out.push_back(found->leaderMarkUs);
        out.push_back(found->leaderSpaceUs);
    }
    size_t next = 0;
    for (const Internal::AcSection &section : layout->sections) {
        if (&section != &layout->sections.front())
            out.push_back(found->sectionGapUs);
        if (section.header) {
            out.push_back(found->headerMarkUs);
            out.push_back(found->headerSpaceUs);
        }
        Internal::Bits bits;
        for (int b = 0; b < section.bytes; ++b)
            Internal::appendBits(bits, bytes[next++], 8, found->msbFirst);
        Internal::appendBits(bits, section.fixedValue, section.fixedBits, false);
        for (const bool bit : bits) {
            out.push_back(found->bitMarkUs);
            out.push_back(bit ? found->oneSpaceUs : found->zeroSpaceUs);
        }
        out.push_back(found->bitMarkUs);
    }
    return out;
}

} // namespace IrDecode
