// Philips RC6 mode 0: a Manchester code, most significant bit first.
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

namespace IrDecode::Internal {

namespace {

constexpr double Rc6HalfBit = 444;
constexpr int Rc6LeaderMarks = 6;
constexpr int Rc6LeaderSpaces = 2;
// Start bit, three mode bits, the double-width toggle, D:8 and F:8, in half-bits.
constexpr int Rc6HalfBits = 2 + 6 + 4 + 32;
constexpr double Rc6PeriodUs = 107000;

// Manchester bits: each a half-bit at one level, then one at the other; a one starts
// with a mark where oneStartsWithMark.
void appendManchester(std::vector<bool> &levels, const Bits &bits, bool oneStartsWithMark, int width = 1)
{
    for (const bool bit : bits) {
        const bool first = bit == oneStartsWithMark;
        levels.insert(levels.end(), size_t(width), first);
        levels.insert(levels.end(), size_t(width), !first);
    }
}

std::vector<bool> rc6Levels(const Bits &bits)
{
    std::vector<bool> levels(Rc6LeaderMarks, true);
    levels.insert(levels.end(), Rc6LeaderSpaces, false);
    appendManchester(levels, Bits(bits.begin(), bits.begin() + 4), true);
    appendManchester(levels, Bits{bits[4]}, true, 2);
    appendManchester(levels, Bits(bits.begin() + 5, bits.end()), true);
    return levels;
}

// The bit of two half-bits, or nothing when they do not differ.
std::optional<bool> pairBit(const HalfBit &first, const HalfBit &second, bool oneStartsWithMark)
{
    if (first.mark == second.mark)
        return std::nullopt;
    return first.mark == oneStartsWithMark;
}

void addBit(BitRead &read, bool bit, double startUs, double endUs)
{
    read.bits.push_back(bit);
    read.bitSpans.push_back(
        {startUs, endUs, bit ? QStringLiteral("1") : QStringLiteral("0"), quint64(bit), 1});
}

std::vector<double> encodeRc6(const Fields &fields)
{
    const auto t = fieldOr(fields, "T", 1, 0);
    const auto d = fieldValue(fields, "D", 8);
    const auto f = fieldValue(fields, "F", 8);
    if (!t || !d || !f)
        return {};
    Bits bits{true, false, false, false, *t != 0};
    appendBits(bits, *d, 8, true);
    appendBits(bits, *f, 8, true);
    return withGap(levelsToPulses(rc6Levels(bits), Rc6HalfBit), Rc6PeriodUs, FrameGapUs);
}

} // namespace

std::optional<Decoded> decodeRc6(const Segment &segment)
{
    const std::vector<double> &d = segment.durations;
    if (d.size() < 3 || d.size() > 2 + Rc6HalfBits)
        return std::nullopt;
    const double dataStartUs = segment.startUs + d[0] + d[1];
    auto halves = readHalfBits(std::vector<double>(d.begin() + 2, d.end()), dataStartUs, Rc6HalfBit, 3);
    if (!halves)
        return std::nullopt;
    if (halves->size() % 2)
        halves->push_back({false, halves->back().endUs, halves->back().endUs + Rc6HalfBit});
    if (halves->size() != Rc6HalfBits)
        return std::nullopt;

    BitRead read;
    read.markers.push_back({segment.startUs, dataStartUs, QStringLiteral("header"), 0, 0});
    const std::vector<HalfBit> &h = *halves;
    for (size_t i = 0; i < h.size();) {
        // The toggle, the fifth bit, is twice as wide.
        const size_t width = read.bits.size() == 4 ? 2 : 1;
        for (size_t k = 1; k < width; ++k) {
            if (h[i + k].mark != h[i].mark || h[i + width + k].mark != h[i + width].mark)
                return std::nullopt;
        }
        const auto bit = pairBit(h[i], h[i + width], true);
        if (!bit)
            return std::nullopt;
        addBit(read, *bit, h[i].startUs, h[i + 2 * width - 1].endUs);
        i += 2 * width;
    }
    // A start bit of 1 and mode 0: the other modes carry other layouts.
    if (!read.bits[0] || read.bits[1] || read.bits[2] || read.bits[3])
        return std::nullopt;
    read.nominal = levelsToPulses(rc6Levels(read.bits), Rc6HalfBit);
    if (!fitsNominal(d, read.nominal, 2))
        return std::nullopt;

    FrameBuilder b(Protocol::Rc6, std::move(read), true);
    b.take(4, QStringLiteral("mode"));
    const quint64 t = b.takeField(1, "T");
    const quint64 device = b.takeField(8, "D");
    const quint64 f = b.takeField(8, "F");
    b.field(QStringLiteral("T"), t);
    b.field(QStringLiteral("D"), device);
    b.field(QStringLiteral("F"), f);
    b.frame().address = device;
    b.frame().command = f;
    return Decoded{b.finish(), Decoded::Half::Whole, {}, b.nominal()};
}

std::vector<Codec> rc6Codecs()
{
    return {{Protocol::Rc6, encodeRc6, nullptr}};
}

} // namespace IrDecode::Internal
