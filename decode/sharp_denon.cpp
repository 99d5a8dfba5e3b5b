// Sharp and Denon: 15-bit pulse-distance frames sent in pairs, the second with the
// command inverted; the last two bits say which protocol and which of the pair.
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

namespace IrDecode::Internal {

namespace {

constexpr double SharpUnit = 264;
// The two zeros mean there is no header: a frame opens directly with its first bit. A zero lasts
// 1056 µs and a one 2112 µs, so even fifteen ones and the stop mark take 31944 µs, well inside the
// period.
constexpr PairCoding SharpCoding{0, 0, SharpUnit, 3 * SharpUnit, SharpUnit, 7 * SharpUnit, true};
constexpr double SharpPeriodUs = 67000;
constexpr int SharpBits = 15;

// The tails are the last two bits as a number, first bit sent lowest: Sharp's 1 goes out as 1, 0.
// Each second tail is the first one inverted.
struct Variant {
    Protocol protocol;
    quint64 firstTail;
    quint64 secondTail;
};
constexpr Variant Sharp{Protocol::Sharp, 1, 2};
constexpr Variant Denon{Protocol::Denon, 0, 3};

std::vector<double> halfPulses(quint64 d, quint64 f, quint64 tail)
{
    Bits bits;
    appendBits(bits, d, 5, false);
    appendBits(bits, f, 8, false);
    appendBits(bits, tail, 2, false);
    return withGap(SharpCoding.pulses(bits), SharpPeriodUs, FrameGapUs);
}

// Both frames of the pair: the check needs the second.
std::vector<double> encodeVariant(const Variant &variant, const Fields &fields)
{
    const auto d = fieldValue(fields, "D", 5);
    const auto f = fieldValue(fields, "F", 8);
    if (!d || !f)
        return {};
    std::vector<double> pulses = halfPulses(*d, *f, variant.firstTail);
    // Only the command and tail are inverted, not D. The mask drops the upper bits that ~ sets in
    // the 64-bit value: 0x2C becomes 0xD3.
    const std::vector<double> second = halfPulses(*d, ~*f & 0xff, variant.secondTail);
    pulses.insert(pulses.end(), second.begin(), second.end());
    return pulses;
}

std::vector<double> encodeSharp(const Fields &fields)
{
    return encodeVariant(Sharp, fields);
}

std::vector<double> encodeDenon(const Fields &fields)
{
    return encodeVariant(Denon, fields);
}

} // namespace

std::optional<Decoded> decodeSharpDenon(const Segment &segment)
{
    if (SharpCoding.bitCountFor(segment.durations.size()) != SharpBits)
        return std::nullopt;
    std::optional<BitRead> read = readPairs(SharpCoding, segment.durations, segment.startUs);
    if (!read)
        return std::nullopt;
    // Read before the bits are moved into the builder, and in the same bit order as halfPulses
    // writes them.
    const quint64 tail = quint64(read->bits[13]) | quint64(read->bits[14]) << 1;
    // The two variants cover all four tails, so whatever is not Sharp's 1 or 2 is Denon's 0 or 3.
    const Variant &variant = tail == Sharp.firstTail || tail == Sharp.secondTail ? Sharp : Denon;
    const bool second = tail == variant.secondTail;

    FrameBuilder b(variant.protocol, std::move(*read), false);
    const quint64 d = b.takeField(5, "D");
    // The second frame carries the inverted command, so its bits are marked as a check and turned
    // back below: 0xD3 received gives F = 0x2C, and both halves report the same command.
    const quint64 sent = second ? b.take(8, QStringLiteral("check")) : b.takeField(8, "F");
    b.take(2, QStringLiteral("check"));
    const quint64 f = second ? ~sent & 0xff : sent;
    b.field(QStringLiteral("D"), d);
    b.field(QStringLiteral("F"), f);
    b.frame().address = d;
    b.frame().command = f;
    // The halves are not compared here; the result only says which one this is.
    return Decoded{b.finish(), second ? Decoded::Half::Second : Decoded::Half::First, {}, b.nominal()};
}

std::vector<Codec> sharpDenonCodecs()
{
    return {{Protocol::Sharp, encodeSharp, nullptr}, {Protocol::Denon, encodeDenon, nullptr}};
}

} // namespace IrDecode::Internal
