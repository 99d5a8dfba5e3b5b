#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The checks air conditioners put into their frames, each implemented once. A check
// names the bytes it covers and the byte that holds its result; indices below zero
// count from the end of its scope (-1 is the last byte), and a check made per section
// applies to each section's bytes on their own.
namespace IrDecode::AcChecks {

enum class Kind {
    // The check byte is the sum of the covered bytes plus a constant.
    ByteSum,
    // The check byte is the constant minus the sum of the covered bytes.
    NegatedSum,
    // The check byte is the xor of the covered bytes.
    Xor,
    // Sent most significant bit first: the check byte is the negated sum of the covered
    // bytes each read least significant bit first, itself read so.
    ReversedNegatedSum,
    // Every second covered byte is the inverse of the one before it.
    InvertedPairs,
    // The second half of the covered bytes is the first half inverted.
    InvertedCopy,
    // The check byte's high nibble is the constant plus the low nibbles of the first
    // four covered bytes and the high nibbles of the next three.
    NibbleSum,
    // The check byte's high nibble is the xor of every other nibble covered.
    NibbleXor,
    // Seven bytes whose check is the inverted count of their one bits, leaving out the
    // check's own nibbles: its low nibble in byte 1's high nibble, its high in byte 2's
    // low nibble.
    InvertedBitCount,
    // Sent most significant bit first: the check byte, read least significant bit first,
    // is the sum of every nibble of the covered bytes, each nibble read so.
    ReversedNibbleSum,
    // The covered bytes hold fixed values: frames whose only check is the bytes they open
    // with.
    FixedBytes,
};

struct Check {
    Kind kind = Kind::ByteSum;
    // Covered bytes first to last, and the check byte.
    int first = 0;
    int last = -2;
    int at = -1;
    quint8 constant = 0;
    bool perSection = false;
    // What FixedBytes expects, one value for each covered byte.
    std::vector<quint8> values{};
};

// "byte sum", "inverted pairs", "byte sum + 0xF4", "byte sum per section": what users
// read for a check.
QString ruleName(const Check &check);

// Why the bytes fail the check ("byte 13 is 0x4F, not 0x4E"), or nothing when they pass.
// sections gives the bytes per section, summing to bytes.size().
std::optional<QString> failure(const Check &check, const std::vector<quint8> &bytes,
                               const std::vector<int> &sections);

// How many bytes (or nibbles) the check finds wrong: 0 when the bytes pass.
int wrongBytes(const Check &check, const std::vector<quint8> &bytes, const std::vector<int> &sections);

// How many bits the check finds wrong: a receiver that loses a bit leaves one wrong,
// while bytes that were never meant to pass are most often several bits off.
int wrongBits(const Check &check, const std::vector<quint8> &bytes, const std::vector<int> &sections);

// Sets the bytes the check covers so that it passes.
void fix(const Check &check, std::vector<quint8> &bytes, const std::vector<int> &sections);

} // namespace IrDecode::AcChecks
