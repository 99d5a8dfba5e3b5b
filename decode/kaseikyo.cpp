// Kaseikyo, the Japanese 48-bit format with a vendor code, and Panasonic, its best-known
// vendor, shown under its own name.
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

#include <array>

namespace IrDecode::Internal {

namespace {

// Times are in microseconds. The leader is 8 units on and 4 off, 3456 and 1728; a bit is one unit
// on, then one unit off for a 0 or three for a 1.
constexpr double KaseikyoUnit = 432;
constexpr PairCoding KaseikyoCoding{8 * KaseikyoUnit, 4 * KaseikyoUnit, KaseikyoUnit, KaseikyoUnit,
                                    KaseikyoUnit,     3 * KaseikyoUnit, true};
constexpr double KaseikyoPeriodUs = 130000;
// That is 74736 µs. A frame of all zeros lasts 109 units, 47088 µs, and leaves 82912 of the
// period; one of all ones lasts 205 units, 88560 µs, and leaves only 41440, less than this gap.
constexpr double KaseikyoMinGapUs = 173 * KaseikyoUnit;
constexpr int KaseikyoBits = 48;
// Sent M first, so read as one 16-bit number the vendor is 0x2002.
constexpr quint64 PanasonicM = 0x02;
constexpr quint64 PanasonicN = 0x20;

using Bytes = std::array<quint64, 6>;

// Index 0 is the low nibble: nibble(0x5c, 1) is 5.
quint64 nibble(quint64 value, int index)
{
    return value >> (4 * index) & 0xf;
}

// Folds the 16 vendor bits to four. For 0x02 and 0x20 the exclusive or is 0x22, whose halves
// cancel to 0.
quint64 vendorParity(quint64 m, quint64 n)
{
    return nibble(m ^ n, 0) ^ nibble(m ^ n, 1);
}

// C as the protocol's description defines it, E a free field.
quint64 describedChecksum(quint64 d, quint64 s, quint64 f, quint64 e)
{
    return d ^ nibble(s, 0) ^ nibble(s, 1) ^ nibble(f, 0) ^ nibble(f, 1) ^ e;
}

// The last byte as most senders write it: the exclusive or of the three before.
quint64 byteParity(const Bytes &bytes)
{
    return bytes[2] ^ bytes[3] ^ bytes[4];
}

// Flipper numbers the frame as 2-bit id, vendor, two 4-bit genres, 10-bit command.
void setFlipperNumbers(Frame &frame, const Bytes &bytes)
{
    // Bytes 02 20 80 00 3d give vendor 0x2002, genres 8 and 0, and id 0, so the address is
    // 0x200280 and the command 0x3d0. The low nibble of bytes[2] is the vendor parity and enters
    // neither number.
    const quint64 vendor = bytes[0] | bytes[1] << 8;
    const quint64 genre1 = bytes[2] >> 4;
    const quint64 genre2 = bytes[3] & 0xf;
    const quint64 id = bytes[4] >> 6;
    frame.address = id << 24 | vendor << 8 | genre1 << 4 | genre2;
    frame.command = bytes[3] >> 4 | (bytes[4] & 0x3f) << 4;
}

// Takes the bytes in sending order, each low bit first, as decodeKaseikyo reassembles them.
std::vector<double> pulsesOf(const Bytes &bytes)
{
    Bits bits;
    for (const quint64 byte : bytes)
        appendBits(bits, byte, 8, false);
    return withGap(KaseikyoCoding.pulses(bits), KaseikyoPeriodUs, KaseikyoMinGapUs);
}

std::vector<double> encodeKaseikyo(const Fields &fields)
{
    const auto m = fieldValue(fields, "M", 8);
    const auto n = fieldValue(fields, "N", 8);
    const auto d = fieldValue(fields, "D", 4);
    const auto s = fieldValue(fields, "S", 8);
    const auto f = fieldValue(fields, "F", 8);
    if (!m || !n || !d || !s || !f)
        return {};
    // The parity goes in the low nibble and so is sent before D. The last byte stays 0 until one
    // of the two branches below fills it.
    Bytes bytes{*m, *n, vendorParity(*m, *n) | *d << 4, *s, *f, 0};
    // The default lets a missing E pass, so this stops only an E that was given but does not fit
    // four bits. Without it such an E would look absent below and the frame would go out with the
    // parity byte instead.
    if (!fieldOr(fields, "E", 4, 0))
        return {};
    // Without E the last byte is the parity byte most senders use; with E, C follows it.
    if (const auto e = fieldValue(fields, "E", 4))
        bytes[5] = *e | describedChecksum(*d, *s, *f, *e) << 4;
    else
        bytes[5] = byteParity(bytes);
    return pulsesOf(bytes);
}

// D is a whole byte here, covering the nibble where Kaseikyo has its vendor parity as well as
// Kaseikyo's own 4-bit D.
std::vector<double> encodePanasonic(const Fields &fields)
{
    const auto d = fieldValue(fields, "D", 8);
    const auto s = fieldValue(fields, "S", 8);
    const auto f = fieldValue(fields, "F", 8);
    if (!d || !s || !f)
        return {};
    // D 0x80, S 0x00 and F 0x3d give the check byte 0xbd.
    return pulsesOf({PanasonicM, PanasonicN, *d, *s, *f, *d ^ *s ^ *f});
}

QString hexNibbleMismatch(const char *what, quint64 seen, quint64 expected, int digits)
{
    return QStringLiteral("%1 0x%2 is not 0x%3")
        .arg(QLatin1String(what),
             QString::number(seen, 16).toUpper().rightJustified(digits, QLatin1Char('0')),
             QString::number(expected, 16).toUpper().rightJustified(digits, QLatin1Char('0')));
}

} // namespace

std::optional<Decoded> decodeKaseikyo(const Segment &segment)
{
    // The number of durations alone rules out other formats: 48 bits need a leader pair, 48 pairs
    // and a closing mark, 99 in all.
    if (KaseikyoCoding.bitCountFor(segment.durations.size()) != KaseikyoBits)
        return std::nullopt;
    std::optional<BitRead> read = readPairs(KaseikyoCoding, segment.durations, segment.startUs);
    if (!read)
        return std::nullopt;
    // Collected before the bits are moved into the builder, because the byte parity and the
    // Flipper numbers still need them. The bytes must start at zero, as each bit is or-ed in: a
    // lone 1 in second place makes 0x02.
    Bytes bytes{};
    for (int i = 0; i < KaseikyoBits; ++i)
        bytes[size_t(i / 8)] |= quint64(read->bits[size_t(i)]) << (i % 8);

    const bool panasonic = bytes[0] == PanasonicM && bytes[1] == PanasonicN;
    FrameBuilder b(panasonic ? Protocol::Panasonic : Protocol::Kaseikyo, std::move(*read), false);
    // Each take consumes the next bits, so these calls must keep the sending order. M and N are
    // taken for Panasonic too, to bring D to bit 16, but are not listed as fields since the
    // protocol implies them.
    const quint64 m = b.takeField(8, "M");
    const quint64 n = b.takeField(8, "N");
    if (panasonic) {
        const quint64 d = b.takeField(8, "D");
        const quint64 s = b.takeField(8, "S");
        const quint64 f = b.takeField(8, "F");
        const quint64 check = b.take(8, QStringLiteral("check"));
        b.field(QStringLiteral("D"), d);
        b.field(QStringLiteral("S"), s);
        b.field(QStringLiteral("F"), f);
        // A failed check is noted on the frame, which is still returned; only a signal that does
        // not read as 48 bits yields nothing.
        if (check != (d ^ s ^ f))
            b.fail(hexNibbleMismatch("check byte", check, d ^ s ^ f, 2));
    } else {
        const quint64 x = b.take(4, QStringLiteral("check"));
        const quint64 d = b.takeField(4, "D");
        const quint64 s = b.takeField(8, "S");
        const quint64 f = b.takeField(8, "F");
        // E is the low nibble of the last byte and C the high one, the layout encodeKaseikyo
        // writes.
        const quint64 e = b.takeField(4, "E");
        const quint64 c = b.take(4, QStringLiteral("check"));
        b.field(QStringLiteral("M"), m);
        b.field(QStringLiteral("N"), n);
        b.field(QStringLiteral("D"), d);
        b.field(QStringLiteral("S"), s);
        b.field(QStringLiteral("F"), f);
        b.field(QStringLiteral("E"), e);
        if (x != vendorParity(m, n))
            b.fail(hexNibbleMismatch("vendor parity", x, vendorParity(m, n), 1));
        // Senders differ in the checksum: accept the described one and the byte parity.
        if (c != describedChecksum(d, s, f, e) && bytes[5] != byteParity(bytes))
            b.fail(hexNibbleMismatch("checksum", c, describedChecksum(d, s, f, e), 1));
    }
    // Must come before finish, which hands the frame over.
    setFlipperNumbers(b.frame(), bytes);
    return Decoded{b.finish(), Decoded::Half::Whole, {}, b.nominal()};
}

std::vector<Codec> kaseikyoCodecs()
{
    // The empty third slot is where a codec names its encoder for a repeat frame; neither protocol
    // has one.
    return {{Protocol::Kaseikyo, encodeKaseikyo, nullptr}, {Protocol::Panasonic, encodePanasonic, nullptr}};
}

} // namespace IrDecode::Internal
