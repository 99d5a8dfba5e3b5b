// Sony SIRC in its 12, 15 and 20 bit forms: pulse width, command first, no stop mark.
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

#include <algorithm>

namespace IrDecode::Internal {

namespace {

constexpr double SircUnit = 600;
// The mark carries the bit, 600 µs for a zero and 1200 µs for a one, with 600 µs spaces. Without a
// stop mark, the last bit's space runs into the gap after the frame.
constexpr PairCoding SircCoding{4 * SircUnit, SircUnit, SircUnit, SircUnit, 2 * SircUnit, SircUnit, false};
constexpr double SircPeriodUs = 45000;

struct SircForm {
    Protocol protocol;
    int deviceBits;
    int extendedBits;
};
// With the 7 command bits these make 12, 15 and 20 bits. The lengths must stay distinct, since the
// decoder picks the form by length alone, and the order must stay, since the encoders below index
// it.
constexpr SircForm Forms[] = {{Protocol::Sirc, 5, 0}, {Protocol::Sirc15, 8, 0}, {Protocol::Sirc20, 5, 8}};

std::vector<double> encodeForm(const SircForm &form, const Fields &fields)
{
    const auto f = fieldValue(fields, "F", 7);
    const auto d = fieldValue(fields, "D", form.deviceBits);
    // Forms without extended bits get a zero here, so a missing S does not make the check below
    // fail.
    const auto s = form.extendedBits ? fieldValue(fields, "S", form.extendedBits) : std::optional<quint64>(0);
    if (!f || !d || !s)
        return {};
    Bits bits;
    appendBits(bits, *f, 7, false);
    appendBits(bits, *d, form.deviceBits, false);
    appendBits(bits, *s, form.extendedBits, false);
    // The longest frame, twenty ones, takes 3000 + 20 * 1800 = 39000 µs and still fits the period.
    return withGap(SircCoding.pulses(bits), SircPeriodUs, FrameGapUs);
}

std::vector<double> encodeSirc(const Fields &fields)
{
    return encodeForm(Forms[0], fields);
}
std::vector<double> encodeSirc15(const Fields &fields)
{
    return encodeForm(Forms[1], fields);
}
std::vector<double> encodeSirc20(const Fields &fields)
{
    return encodeForm(Forms[2], fields);
}

} // namespace

std::optional<Decoded> decodeSirc(const Segment &segment)
{
    const int bitCount = SircCoding.bitCountFor(segment.durations.size());
    // Lengths of no form are turned away before any timing is read.
    if (std::none_of(std::begin(Forms), std::end(Forms), [&](const SircForm &form) {
            return bitCount == 7 + form.deviceBits + form.extendedBits;
        }))
        return std::nullopt;
    std::optional<BitRead> read = readPairs(SircCoding, segment.durations, segment.startUs);
    if (!read)
        return std::nullopt;
    for (const SircForm &form : Forms) {
        if (int(read->bits.size()) != 7 + form.deviceBits + form.extendedBits)
            continue;
        // Moving out of read inside the loop works because a matching form always returns from
        // this pass.
        FrameBuilder b(form.protocol, std::move(*read), false);
        const quint64 f = b.takeField(7, "F");
        const quint64 d = b.takeField(form.deviceBits, "D");
        b.field(QStringLiteral("F"), f);
        b.field(QStringLiteral("D"), d);
        b.frame().command = f;
        b.frame().address = d;
        if (form.extendedBits) {
            const quint64 s = b.takeField(form.extendedBits, "S");
            b.field(QStringLiteral("S"), s);
            // S sits above the device bits: in the 20-bit form D = 26 and S = 73 give 73 * 32 + 26
            // = 2362.
            b.frame().address = d | s << form.deviceBits;
        }
        return Decoded{b.finish(), Decoded::Half::Whole, {}, b.nominal()};
    }
    return std::nullopt;
}

std::vector<Codec> sircCodecs()
{
    return {{Protocol::Sirc, encodeSirc, nullptr},
            {Protocol::Sirc15, encodeSirc15, nullptr},
            {Protocol::Sirc20, encodeSirc20, nullptr}};
}

} // namespace IrDecode::Internal
