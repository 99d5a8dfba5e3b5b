/*
 * Checks, measures and repairs the check bytes of air conditioner frames. For each scope a check
 * applies to, one function turns the check and the bytes into a list of expected values; the
 * reporting and counting functions compare the bytes with that list, and the repairing one writes
 * it in. Since they share the list, a kind's arithmetic stands in one place, and a new kind needs
 * its case there and a name for users. No state is kept between calls.
 */
#include "decode/ac_checks.h"

#include <numeric>

namespace IrDecode::AcChecks {

namespace {

// What one byte (or one nibble of it, by mask) must hold for the check to pass.
struct Expectation {
    // Counts from the start of the frame, not of the scope: byte 1 of the second section in a 7 +
    // 7 byte frame is 8.
    size_t index = 0;
    quint8 mask = 0xFF;
    // Already in position under the mask, with no bits outside it: a high nibble of 0xB is 0xB0.
    // Both the comparisons and fix() rely on this.
    quint8 value = 0;
};

quint8 reversed(quint8 byte)
{
    quint8 out = 0;
    for (int k = 0; k < 8; ++k)
        out |= quint8(((byte >> k) & 1) << (7 - k));
    return out;
}

int bitCount(quint8 byte)
{
    int count = 0;
    // Each pass clears the lowest set bit, so 0b1100 takes two passes.
    for (; byte; byte &= quint8(byte - 1))
        ++count;
    return count;
}

QString hexByte(quint8 value, quint8 mask)
{
    if (mask == 0xFF)
        return QStringLiteral("0x")
               + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    // A nibble is shown as one digit: 0xB0 under mask 0xF0 reads 0xB.
    const int nibble = mask == 0xF0 ? value >> 4 : value & 0x0F;
    return QStringLiteral("0x%1").arg(QString::number(nibble, 16).toUpper());
}

// The expectations of a check on the bytes [offset, offset + length).
std::vector<Expectation> expectations(const Check &check, const std::vector<quint8> &bytes, size_t offset,
                                      int length)
{
    const auto place = [&](int index) { return offset + size_t(index < 0 ? length + index : index); };
    const size_t first = place(check.first);
    const size_t last = place(check.last);
    const size_t at = place(check.at);
    // With no expectations there is nothing to compare: failure() returns nothing and the counts
    // stay 0. The limit is the scope's end, not bytes.size(), so the section lengths must not add
    // up to more than the bytes.
    if (first > last || last >= offset + size_t(length) || at >= offset + size_t(length))
        return {};
    // Both run modulo 256 over the covered range, which must leave out the check byte where the
    // result is stored in it.
    quint8 sum = 0;
    quint8 xorred = 0;
    for (size_t i = first; i <= last; ++i) {
        sum = quint8(sum + bytes[i]);
        xorred ^= bytes[i];
    }
    switch (check.kind) {
    case Kind::ByteSum:
        return {{at, 0xFF, quint8(sum + check.constant)}};
    case Kind::NegatedSum:
        return {{at, 0xFF, quint8(check.constant - sum)}};
    case Kind::Xor:
        return {{at, 0xFF, quint8(xorred ^ check.constant)}};
    // With constant 0, bytes 0x01 and 0x02 reverse to 0x80 and 0x40, which sum to 0xC0; negated
    // that is 0x40, and reversed back 0x02.
    case Kind::ReversedNegatedSum: {
        quint8 reversedSum = 0;
        for (size_t i = first; i <= last; ++i)
            reversedSum = quint8(reversedSum + reversed(bytes[i]));
        return {{at, 0xFF, reversed(quint8(check.constant - reversedSum))}};
    }
    case Kind::InvertedPairs: {
        std::vector<Expectation> out;
        // The first byte of each pair is taken as right. With an odd number of covered bytes the
        // last has no partner and is not checked.
        for (size_t i = first; i + 1 <= last; i += 2)
            out.push_back({i + 1, 0xFF, quint8(~bytes[i])});
        return out;
    }
    case Kind::InvertedCopy: {
        std::vector<Expectation> out;
        // Twelve covered bytes give 6, so byte 6 must be the inverse of byte 0 and byte 11 that of
        // byte 5.
        const size_t half = (last - first + 1) / 2;
        for (size_t k = 0; k < half; ++k)
            out.push_back({first + half + k, 0xFF, quint8(~bytes[first + k])});
        return out;
    }
    case Kind::NibbleSum: {
        // The loops below read seven bytes from first on, whatever last says.
        if (last - first + 1 < 7)
            return {};
        int nibbles = check.constant;
        for (size_t k = 0; k < 4; ++k)
            nibbles += bytes[first + k] & 0x0F;
        for (size_t k = 4; k < 7; ++k)
            nibbles += bytes[first + k] >> 4;
        // Only the low four bits of the sum are kept: 10 + 9 = 19 = 0x13 gives 0x30.
        return {{at, 0xF0, quint8((nibbles & 0x0F) << 4)}};
    }
    case Kind::NibbleXor: {
        // Folding the xor of whole bytes gives the xor of all their nibbles. The check byte's own
        // low nibble joins in, and fix() leaves it as it was, so the result still holds after
        // writing.
        quint8 nibbles = quint8((xorred >> 4) ^ (xorred & 0x0F) ^ (bytes[at] & 0x0F));
        return {{at, 0xF0, quint8(nibbles << 4)}};
    }
    case Kind::InvertedBitCount: {
        if (last - first + 1 < 7)
            return {};
        int count =
            bitCount(bytes[first]) + bitCount(bytes[first + 1] & 0x0F) + bitCount(bytes[first + 2] & 0xF0);
        for (size_t k = 3; k < 7; ++k)
            count += bitCount(bytes[first + k]);
        // A count of 20 is 0x14, inverted 0xEB: byte 1's high nibble must be 0xB and byte 2's low
        // nibble 0xE.
        const quint8 value = quint8(~count);
        return {{first + 1, 0xF0, quint8(value << 4)}, {first + 2, 0x0F, quint8(value >> 4)}};
    }
    case Kind::ReversedNibbleSum: {
        // Byte b's nibbles read least significant bit first are those of reversed(b).
        quint8 nibbles = 0;
        for (size_t i = first; i <= last; ++i)
            nibbles = quint8(nibbles + (reversed(bytes[i]) >> 4) + (reversed(bytes[i]) & 0x0F));
        // A lone 0x12 reverses to 0x48, whose nibbles sum to 0x0C; reversed, the check byte is
        // 0x30.
        return {{at, 0xFF, reversed(nibbles)}};
    }
    case Kind::FixedBytes: {
        std::vector<Expectation> out;
        // Stops at the shorter of the covered range and the list of values, so surplus bytes go
        // unchecked.
        for (size_t i = first; i <= last && i - first < check.values.size(); ++i)
            out.push_back({i, 0xFF, check.values[i - first]});
        return out;
    }
    }
    return {};
}

// The scopes a check applies to: each section, or all the bytes.
std::vector<std::pair<size_t, int>> scopes(const Check &check, const std::vector<quint8> &bytes,
                                           const std::vector<int> &sections)
{
    if (!check.perSection)
        return {{0, int(bytes.size())}};
    std::vector<std::pair<size_t, int>> out;
    size_t offset = 0;
    // Sections of 7 and 7 bytes become (0, 7) and (7, 7).
    for (const int length : sections) {
        out.emplace_back(offset, length);
        offset += size_t(length);
    }
    return out;
}

} // namespace

QString ruleName(const Check &check)
{
    QString name;
    switch (check.kind) {
    case Kind::ByteSum:
        name = QStringLiteral("byte sum");
        break;
    case Kind::NegatedSum:
        name = check.constant ? hexByte(check.constant, 0xFF) + QStringLiteral(" minus sum")
                              : QStringLiteral("negated sum");
        break;
    case Kind::Xor:
        name = QStringLiteral("xor");
        break;
    case Kind::ReversedNegatedSum:
        name = check.constant ? hexByte(check.constant, 0xFF) + QStringLiteral(" minus bit-reversed sum")
                              : QStringLiteral("bit-reversed sum");
        break;
    case Kind::InvertedPairs:
        name = QStringLiteral("inverted pairs");
        break;
    case Kind::InvertedCopy:
        name = QStringLiteral("inverted copy");
        break;
    case Kind::NibbleSum:
        name = QStringLiteral("nibble sum");
        break;
    case Kind::NibbleXor:
        name = QStringLiteral("nibble xor");
        break;
    case Kind::InvertedBitCount:
        name = QStringLiteral("inverted bit count");
        break;
    case Kind::ReversedNibbleSum:
        name = QStringLiteral("bit-reversed nibble sum");
        break;
    case Kind::FixedBytes:
        name = QStringLiteral("fixed prefix only");
        break;
    }
    // The two negated kinds already carry their constant in front, as in "0x9B minus sum", so only
    // these three get it as a suffix.
    const bool withConstant =
        check.constant != 0
        && (check.kind == Kind::ByteSum || check.kind == Kind::Xor || check.kind == Kind::NibbleSum);
    if (withConstant)
        name += QStringLiteral(" + ") + hexByte(check.constant, 0xFF);
    if (check.perSection)
        name += QStringLiteral(" per section");
    return name;
}

std::optional<QString> failure(const Check &check, const std::vector<quint8> &bytes,
                               const std::vector<int> &sections)
{
    // Stops at the first mismatch, in scope order and then in the order the expectations were
    // listed.
    for (const auto &[offset, length] : scopes(check, bytes, sections)) {
        for (const Expectation &e : expectations(check, bytes, offset, length)) {
            if ((bytes[e.index] & e.mask) == e.value)
                continue;
            const QString part = e.mask == 0xFF   ? QString()
                                 : e.mask == 0xF0 ? QStringLiteral("'s high nibble")
                                                  : QStringLiteral("'s low nibble");
            return QStringLiteral("byte %1%2 is %3, not %4")
                .arg(e.index)
                .arg(part, hexByte(bytes[e.index], e.mask), hexByte(e.value, e.mask));
        }
    }
    return std::nullopt;
}

int wrongBytes(const Check &check, const std::vector<quint8> &bytes, const std::vector<int> &sections)
{
    int count = 0;
    for (const auto &[offset, length] : scopes(check, bytes, sections)) {
        // An expectation counts once however many of its bits differ; a section failing
        // InvertedBitCount can add two, one for each nibble.
        for (const Expectation &e : expectations(check, bytes, offset, length))
            count += (bytes[e.index] & e.mask) != e.value;
    }
    return count;
}

int wrongBits(const Check &check, const std::vector<quint8> &bytes, const std::vector<int> &sections)
{
    int count = 0;
    for (const auto &[offset, length] : scopes(check, bytes, sections)) {
        // The xor leaves a one for each differing bit: 0x4F against 0x4E adds 1.
        for (const Expectation &e : expectations(check, bytes, offset, length))
            count += bitCount(quint8((bytes[e.index] & e.mask) ^ e.value));
    }
    return count;
}

// Where a layout has several checks, the order of the calls matters: Midea's sum must be written
// to byte 5 before the inverted copy derives byte 11 from it.
void fix(const Check &check, std::vector<quint8> &bytes, const std::vector<int> &sections)
{
    for (const auto &[offset, length] : scopes(check, bytes, sections)) {
        // The whole list is worked out before the scope's first byte is written. Bits outside the
        // mask survive: 0x35 with 0xB0 under mask 0xF0 becomes 0xB5.
        for (const Expectation &e : expectations(check, bytes, offset, length))
            bytes[e.index] = quint8((bytes[e.index] & ~e.mask) | e.value);
    }
}

} // namespace IrDecode::AcChecks
