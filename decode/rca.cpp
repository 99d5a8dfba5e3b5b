// RCA: a 4-bit address and an 8-bit command, then both again inverted; pulse distance,
// most significant bit first, at 58 kHz.
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

namespace IrDecode::Internal {

namespace {

constexpr double RcaUnit = 460;
// Header mark and space of 3680 µs each, then a 460 µs mark per bit, followed by 920 µs of space
// for a zero or 1840 µs for a one; the final true adds the stop mark.
constexpr PairCoding RcaCoding{8 * RcaUnit, 8 * RcaUnit, RcaUnit, 2 * RcaUnit, RcaUnit, 4 * RcaUnit, true};
// The frame ends with 16 units of silence; it has no period of its own.
constexpr double RcaLeadOutUs = 16 * RcaUnit;
constexpr int RcaAddressBits = 4;
constexpr int RcaCommandBits = 8;

// D = 5 and F = 0x2A go out as 0x5, 0x2A, 0xA, 0xD5. If either field yields no value, the result
// is empty.
std::vector<double> encodeRca(const Fields &fields)
{
    const auto d = fieldValue(fields, "D", RcaAddressBits);
    const auto f = fieldValue(fields, "F", RcaCommandBits);
    if (!d || !f)
        return {};
    Bits bits;
    appendBits(bits, *d, RcaAddressBits, true);
    appendBits(bits, *f, RcaCommandBits, true);
    appendBits(bits, inverted(*d, RcaAddressBits), RcaAddressBits, true);
    appendBits(bits, inverted(*f, RcaCommandBits), RcaCommandBits, true);
    return withGap(RcaCoding.pulses(bits), 0, RcaLeadOutUs);
}

} // namespace

std::optional<Decoded> decodeRca(const Segment &segment)
{
    // Exactly 24 bits must be present, because the takes below consume 4 + 8 + 4 + 8 without
    // checking the length again.
    if (RcaCoding.bitCountFor(segment.durations.size()) != 2 * (RcaAddressBits + RcaCommandBits))
        return std::nullopt;
    std::optional<BitRead> read = readPairs(RcaCoding, segment.durations, segment.startUs);
    if (!read)
        return std::nullopt;
    // The bits move into the builder here, so they are reached only through its takes, which must
    // follow the order sent.
    FrameBuilder b(Protocol::Rca, std::move(*read), true);
    const quint64 d = b.takeField(RcaAddressBits, "D");
    const quint64 f = b.takeField(RcaCommandBits, "F");
    const quint64 notD = b.take(RcaAddressBits, QStringLiteral("check"));
    const quint64 notF = b.take(RcaCommandBits, QStringLiteral("check"));
    b.field(QStringLiteral("D"), d);
    b.field(QStringLiteral("F"), f);
    b.frame().address = d;
    b.frame().command = f;
    // A wrong inverse does not reject the frame: it is still returned as RCA with the D and F
    // received, and the mismatch is recorded on it.
    if (notD != inverted(d, RcaAddressBits))
        b.fail(notInverse("inverted address", notD, inverted(d, RcaAddressBits)));
    if (notF != inverted(f, RcaCommandBits))
        b.fail(notInverse("inverted command", notF, inverted(f, RcaCommandBits)));
    return Decoded{b.finish(), Decoded::Half::Whole, {}, b.nominal()};
}

std::vector<Codec> rcaCodecs()
{
    return {{Protocol::Rca, encodeRca, nullptr}};
}

} // namespace IrDecode::Internal
