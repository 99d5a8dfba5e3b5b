// The pulse-distance protocols with a 9 ms or 4.5 ms header or none: NEC, NECext, NEC42,
// NEC42ext and the NEC repeat code, Samsung32, JVC and LG, each with its repeat frame;
// and Pioneer's encoder.
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"
#include "decode/field_names.h"

namespace IrDecode::Internal {

namespace {

// NEC and Samsung32 at 560 µs (564 in one source, within tolerance of either).
constexpr double NecUnit = 560;
constexpr PairCoding NecCoding{16 * NecUnit, 8 * NecUnit, NecUnit, NecUnit, NecUnit, 3 * NecUnit, true};
constexpr PairCoding NecRepeatCoding{16 * NecUnit, 4 * NecUnit, NecUnit, NecUnit, NecUnit, 3 * NecUnit, true};
constexpr PairCoding SamsungCoding{8 * NecUnit, 8 * NecUnit, NecUnit, NecUnit, NecUnit, 3 * NecUnit, true};
constexpr double NecPeriodUs = 108000;
constexpr int Nec42AddressBits = 13;
// Pioneer sends NEC's frame, period and all, at 40 kHz instead of 38 (Flipper Zero times
// its own a little shorter, within NEC's tolerance). The carrier is all that tells them
// apart and the receiver does not measure it, so Pioneer's frames decode as NEC.
constexpr double PioneerPeriodUs = 108000;

constexpr double JvcUnit = 527;
constexpr PairCoding JvcCoding{16 * JvcUnit, 8 * JvcUnit, JvcUnit, JvcUnit, JvcUnit, 3 * JvcUnit, true};
constexpr PairCoding JvcRepeatCoding{0, 0, JvcUnit, JvcUnit, JvcUnit, 3 * JvcUnit, true};
constexpr double JvcPeriodUs = 59080;
constexpr double JvcRepeatPeriodUs = 46420;

constexpr PairCoding LgCoding{8416, 4208, 526, 550, 526, 1578, true};
constexpr PairCoding LgRepeatCoding{8416, 2104, 526, 550, 526, 1578, true};
constexpr double LgPeriodUs = 110000;

quint64 inverted8(quint64 value)
{
    return inverted(value, 8);
}

// LG's check: the sum of the command's four nibbles.
quint64 lgChecksum(quint64 command)
{
    return ((command & 0xf) + (command >> 4 & 0xf) + (command >> 8 & 0xf) + (command >> 12 & 0xf)) & 0xf;
}

// Samsung32 sends an 8-bit command and then its inverse as the check; the address bytes
// d and s are already taken and name the frame by d alone.
void takeCheckedCommand(FrameBuilder &b, quint64 d, quint64 s)
{
    const quint64 f = b.takeField(8, "F");
    const quint64 e = b.take(8, QStringLiteral("check"));
    b.field(QStringLiteral("D"), d);
    b.field(QStringLiteral("S"), s);
    b.field(QStringLiteral("F"), f);
    b.frame().address = d;
    b.frame().command = f;
    if (e != inverted8(f))
        b.fail(notInverse("inverted command", e, inverted8(f)));
}

// NEC (8-bit address) and NEC42 (13-bit): an address, a second address, a command and a
// fourth byte. Only when the second address is the inverted first and the fourth byte
// the inverted command is the frame the plain protocol; otherwise it is the extended one,
// as Flipper Zero reads it: both addresses together and a 16-bit command of the command
// and the fourth byte, which is a field G of its own when it is not the inverse.
Decoded necOrExt(BitRead read, Protocol protocol, int addressBits)
{
    FrameBuilder b(protocol, std::move(read), false);
    const quint64 d = b.takeField(addressBits, "D");
    const quint64 s = b.takeField(addressBits, "S");
    const quint64 f = b.takeField(8, "F");
    const quint64 g = b.take(8, QStringLiteral("check"));
    std::vector<Span> &spans = b.frame().fieldSpans;
    const bool addressChecked = s == inverted(d, addressBits);
    const bool commandChecked = g == inverted8(f);
    if (addressChecked)
        spans[spans.size() - 3].label = QStringLiteral("check");
    if (!commandChecked)
        spans.back().label = fieldName(protocol, u"G");
    b.field(QStringLiteral("D"), d);
    b.field(QStringLiteral("S"), s);
    b.field(QStringLiteral("F"), f);
    if (addressChecked && commandChecked) {
        b.frame().address = d;
        b.frame().command = f;
    } else {
        b.frame().protocol = protocol == Protocol::Nec ? Protocol::NecExt : Protocol::Nec42Ext;
        if (!commandChecked)
            b.field(QStringLiteral("G"), g);
        b.frame().address = d | s << addressBits;
        b.frame().command = f | g << 8;
    }
    return {b.finish(), Decoded::Half::Whole, {}, b.nominal()};
}

Decoded samsung(BitRead read)
{
    FrameBuilder b(Protocol::Samsung32, std::move(read), false);
    const quint64 d = b.takeField(8, "D");
    const quint64 s = b.takeField(8, "S");
    takeCheckedCommand(b, d, s);
    return {b.finish(), Decoded::Half::Whole, {}, b.nominal()};
}

Decoded lg(BitRead read)
{
    FrameBuilder b(Protocol::Lg, std::move(read), true);
    const quint64 d = b.takeField(8, "D");
    const quint64 f = b.takeField(16, "F");
    const quint64 c = b.take(4, QStringLiteral("check"));
    b.field(QStringLiteral("D"), d);
    b.field(QStringLiteral("F"), f);
    b.frame().address = d;
    b.frame().command = f;
    if (c != lgChecksum(f)) {
        b.fail(QStringLiteral("checksum 0x%1 is not 0x%2")
                   .arg(QString::number(c, 16).toUpper(), QString::number(lgChecksum(f), 16).toUpper()));
    }
    return {b.finish(), Decoded::Half::Whole, {}, b.nominal()};
}

Decoded jvc(BitRead read, bool repeat)
{
    FrameBuilder b(Protocol::Jvc, std::move(read), false);
    const quint64 d = b.takeField(8, "D");
    const quint64 f = b.takeField(8, "F");
    b.field(QStringLiteral("D"), d);
    b.field(QStringLiteral("F"), f);
    b.frame().address = d;
    b.frame().command = f;
    b.frame().repeat = repeat;
    return {b.finish(), Decoded::Half::Whole, repeat ? std::optional(Protocol::Jvc) : std::nullopt,
            b.nominal()};
}

// A frame with no payload of its own; it only says the key is still held.
Decoded repeatCode(Protocol protocol, BitRead read, Protocol after)
{
    for (Span &marker : read.markers) {
        if (marker.label == QLatin1String("header"))
            marker.label = QStringLiteral("repeat");
    }
    FrameBuilder b(protocol, std::move(read), false);
    if (!isNecFamily(b.frame().protocol))
        b.take(1, QStringLiteral("repeat"));
    b.frame().repeat = true;
    return {b.finish(), Decoded::Half::Whole, after, b.nominal()};
}

Bits necBits(quint64 d, quint64 s, quint64 f, quint64 g, int addressBits = 8)
{
    Bits bits;
    appendBits(bits, d, addressBits, false);
    appendBits(bits, s, addressBits, false);
    appendBits(bits, f, 8, false);
    appendBits(bits, g, 8, false);
    return bits;
}

// NEC, NEC42 and Pioneer: S defaults to the inverted address, the fourth byte is ~F.
std::vector<double> encodeNecForm(const Fields &fields, int addressBits, double periodUs)
{
    const auto d = fieldValue(fields, "D", addressBits);
    const auto f = fieldValue(fields, "F", 8);
    if (!d || !f)
        return {};
    const auto s = fieldOr(fields, "S", addressBits, inverted(*d, addressBits));
    if (!s)
        return {};
    return withGap(NecCoding.pulses(necBits(*d, *s, *f, inverted8(*f), addressBits)), periodUs, FrameGapUs);
}

// The extended forms: S is needed, G (the fourth byte) defaults to ~F.
std::vector<double> encodeNecExtForm(const Fields &fields, int addressBits)
{
    const auto d = fieldValue(fields, "D", addressBits);
    const auto s = fieldValue(fields, "S", addressBits);
    const auto f = fieldValue(fields, "F", 8);
    if (!d || !s || !f)
        return {};
    const auto g = fieldOr(fields, "G", 8, inverted8(*f));
    if (!g)
        return {};
    return withGap(NecCoding.pulses(necBits(*d, *s, *f, *g, addressBits)), NecPeriodUs, FrameGapUs);
}

std::vector<double> encodeNec(const Fields &fields)
{
    return encodeNecForm(fields, 8, NecPeriodUs);
}

std::vector<double> encodeNecExt(const Fields &fields)
{
    return encodeNecExtForm(fields, 8);
}

std::vector<double> encodeNec42(const Fields &fields)
{
    return encodeNecForm(fields, Nec42AddressBits, NecPeriodUs);
}

std::vector<double> encodeNec42Ext(const Fields &fields)
{
    return encodeNecExtForm(fields, Nec42AddressBits);
}

std::vector<double> encodePioneer(const Fields &fields)
{
    return encodeNecForm(fields, 8, PioneerPeriodUs);
}

std::vector<double> encodeNecRepeat(const Fields &)
{
    return withGap(NecRepeatCoding.pulses({}), NecPeriodUs, FrameGapUs);
}

std::vector<double> encodeSamsung(const Fields &fields)
{
    const auto d = fieldValue(fields, "D", 8);
    const auto f = fieldValue(fields, "F", 8);
    if (!d || !f)
        return {};
    const auto s = fieldOr(fields, "S", 8, *d);
    if (!s)
        return {};
    return withGap(SamsungCoding.pulses(necBits(*d, *s, *f, inverted8(*f))), NecPeriodUs, FrameGapUs);
}

std::vector<double> encodeSamsungRepeat(const Fields &)
{
    return withGap(SamsungCoding.pulses({true}), NecPeriodUs, FrameGapUs);
}

std::vector<double> jvcFrame(const Fields &fields, const PairCoding &coding, double periodUs)
{
    const auto d = fieldValue(fields, "D", 8);
    const auto f = fieldValue(fields, "F", 8);
    if (!d || !f)
        return {};
    Bits bits;
    appendBits(bits, *d, 8, false);
    appendBits(bits, *f, 8, false);
    return withGap(coding.pulses(bits), periodUs, FrameGapUs);
}

std::vector<double> encodeJvc(const Fields &fields)
{
    return jvcFrame(fields, JvcCoding, JvcPeriodUs);
}

std::vector<double> encodeJvcRepeat(const Fields &fields)
{
    return jvcFrame(fields, JvcRepeatCoding, JvcRepeatPeriodUs);
}

std::vector<double> encodeLg(const Fields &fields)
{
    const auto d = fieldValue(fields, "D", 8);
    const auto f = fieldValue(fields, "F", 16);
    if (!d || !f)
        return {};
    Bits bits;
    appendBits(bits, *d, 8, true);
    appendBits(bits, *f, 16, true);
    appendBits(bits, lgChecksum(*f), 4, true);
    return withGap(LgCoding.pulses(bits), LgPeriodUs, FrameGapUs);
}

std::vector<double> encodeLgRepeat(const Fields &)
{
    return withGap(LgRepeatCoding.pulses({}), LgPeriodUs, FrameGapUs);
}

} // namespace

std::optional<Decoded> decodeNecFamily(const Segment &segment)
{
    const std::vector<double> &d = segment.durations;
    const auto read = [&](const PairCoding &coding) { return readPairs(coding, d, segment.startUs); };
    switch (d.size()) {
    case 3:
        // LG's repeat lies within NEC's tolerance; the frame before it tells them apart.
        if (auto bits = read(NecRepeatCoding))
            return repeatCode(Protocol::NecRepeat, std::move(*bits), Protocol::Nec);
        break;
    case 5:
        if (auto bits = read(SamsungCoding))
            return repeatCode(Protocol::Samsung32, std::move(*bits), Protocol::Samsung32);
        break;
    case 67:
        if (auto bits = read(NecCoding))
            return necOrExt(std::move(*bits), Protocol::Nec, 8);
        if (auto bits = read(SamsungCoding))
            return samsung(std::move(*bits));
        break;
    case 2 + 2 * (2 * Nec42AddressBits + 16) + 1:
        if (auto bits = read(NecCoding))
            return necOrExt(std::move(*bits), Protocol::Nec42, Nec42AddressBits);
        break;
    case 59:
        if (auto bits = read(LgCoding))
            return lg(std::move(*bits));
        break;
    case 35:
        if (auto bits = read(JvcCoding))
            return jvc(std::move(*bits), false);
        break;
    case 33:
        if (auto bits = read(JvcRepeatCoding))
            return jvc(std::move(*bits), true);
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::vector<Codec> necFamilyCodecs()
{
    return {{Protocol::Nec, encodeNec, encodeNecRepeat},
            {Protocol::NecExt, encodeNecExt, encodeNecRepeat},
            {Protocol::NecRepeat, encodeNecRepeat, nullptr},
            {Protocol::Nec42, encodeNec42, encodeNecRepeat},
            {Protocol::Nec42Ext, encodeNec42Ext, encodeNecRepeat},
            {Protocol::Pioneer, encodePioneer, nullptr},
            {Protocol::Samsung32, encodeSamsung, encodeSamsungRepeat},
            {Protocol::Jvc, encodeJvc, encodeJvcRepeat},
            {Protocol::Lg, encodeLg, encodeLgRepeat}};
}

} // namespace IrDecode::Internal
