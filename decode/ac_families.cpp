// The air conditioner families, one entry each: timings in µs (header mark and space,
// the bits' mark, the spaces of a zero and a one), bit order, the lengths their frames
// come in as sections split by gaps, and the checks on their bytes. Timings are as
// measured on real remotes; decoding allows the same tolerance as for other protocols.
#include "decode/ac_families.h"

#include <numeric>

namespace IrDecode::Internal {

namespace {

using AcChecks::Check;
using AcChecks::Kind;

// Sections of the given byte counts, each opening with the family's header.
std::vector<AcSection> sections(std::initializer_list<int> byteCounts)
{
    std::vector<AcSection> out;
    for (const int bytes : byteCounts)
        out.push_back({bytes, true, 0, 0});
    return out;
}

// The last byte of the scope is the sum of the others (plus a constant).
Check sumInLastByte(quint8 constant = 0, bool perSection = false)
{
    return {Kind::ByteSum, 0, -2, -1, constant, perSection};
}

// Every byte of the scope from `first` on is followed by its inverse.
Check invertedPairsFrom(int first)
{
    return {Kind::InvertedPairs, first, -1, 0, 0, false};
}

// Kept as a table, one family to a line or two, so that a reader can hold the families
// side by side: the formatter would give each number a line of its own.
// clang-format off
std::vector<AcFamily> makeFamilies()
{
    // Three bytes, each followed by its inverse; some remotes send the frame twice.
    const std::vector<Check> coolix{invertedPairsFrom(0)};
    // Timer frames keep B2 4D and the pair after it, then send two bytes of timer
    // uninverted.
    const std::vector<Check> coolixTimer{{Kind::InvertedPairs, 0, 3, 0, 0, false}};
    const std::vector<Check> coolixTimerTwice{{Kind::InvertedPairs, 0, 3, 0, 0, true}};
    // Six bytes, the last the bit-reversed sum, then all six again inverted.
    const std::vector<Check> midea{{Kind::ReversedNegatedSum, 0, 4, 5, 0, false}, {Kind::InvertedCopy, 0, -1, 0, 0, false}};
    // Three sections, only the first with a header; one xor byte over the first two, one over the third.
    const std::vector<AcSection> kelonSections{{6, true, 0, 0}, {8, false, 0, 0}, {7, false, 0, 0}};
    const std::vector<Check> kelon{{Kind::Xor, 2, 12, 13, 0, false}, {Kind::Xor, 14, 19, 20, 0, false}};
    // Four bytes and the bits 0, 1, 0, a long space, four more bytes.
    const std::vector<AcSection> greeSections{{4, true, 3, 0b010}, {4, false, 0, 0}};
    const std::vector<Check> gree{{Kind::NibbleSum, 0, 6, 7, 10, false}};
    const std::vector<Check> samsung{{Kind::InvertedBitCount, 0, -1, 0, 0, true}};
    // Short frames (commands such as off) end in an inverted pair; long ones (the whole
    // state) in the negated sum of the bytes after the seven-byte preamble, or on remotes
    // that send a byte less, in 0x9B minus the sum of all the others.
    const std::vector<Check> fujitsuShort{invertedPairsFrom(5)};
    // Remotes that send the byte-shorter long frames send commands as 14 63, the remote's
    // number in byte 2, 10 10 and the command, with nothing to check beyond those bytes.
    const std::vector<Check> fujitsuCommand{{Kind::FixedBytes, 3, 4, 0, 0, false, {0x10, 0x10}}};
    const std::vector<Check> fujitsuLong{{Kind::NegatedSum, 7, 14, 15, 0, false}};
    const std::vector<Check> fujitsuLongLessOne{{Kind::NegatedSum, 0, -2, -1, 0x9B, false}};
    // Every section starts 11 DA 27 00 and ends in the sum of its bytes.
    const std::vector<Check> daikin{sumInLastByte(0, true)};
    // The first section is always 02 20 E0 04 00 00 00 06; the check covers the second.
    const std::vector<Check> panasonic{{Kind::ByteSum, 8, -2, -1, 0xF4, false}};
    const std::vector<Check> sharp{{Kind::NibbleXor, 0, -2, -1, 0, false}};
    // A signature AD 51 3C, then inverted pairs from its fourth byte on.
    const std::vector<Check> mitsubishi{invertedPairsFrom(3)};
    const std::vector<Check> toshiba{{Kind::InvertedPairs, 0, 3, 0, 0, false}, {Kind::Xor, 0, -2, -1, 0, false}};
    const std::vector<Check> sum{sumInLastByte()};
    // Hitachi's 28-byte state ends in 0x3E minus the bit-reversed sum of the others; its
    // 13-byte one in the bit-reversed sum of the nibbles of bytes 5 to 11. The longer
    // frames open 01 10 00 (80 08 00 sent most significant bit first), then inverted pairs.
    const std::vector<Check> hitachiSum{{Kind::ReversedNegatedSum, 0, -2, -1, 0x3E, false}};
    const std::vector<Check> hitachiNibbles{{Kind::ReversedNibbleSum, 5, 11, 12, 0, false}};
    const std::vector<Check> hitachiPairs{invertedPairsFrom(3)};
    const std::vector<quint8> hitachiOpening{0x01, 0x10, 0x00};

    // Name; header mark and space, bit mark, zero and one spaces in µs; most significant
    // bit first; the gap between sections in µs; the bytes every frame opens with. Then
    // the layouts, each its sections' byte counts and its checks (and for a second layout
    // of one length, its label and the first's checks), and a leader's mark and space.
    return {
        {QStringLiteral("Coolix"),           4500, 4450, 560, 560, 1680, true,  5200,  {},
         {{sections({6}), coolix}, {sections({6}), coolixTimer, QStringLiteral("timer frame"), coolix},
          {sections({6, 6}), coolix}, {sections({6, 6}), coolixTimerTwice, QStringLiteral("timer frame"), coolix}}},
        {QStringLiteral("Midea"),            4500, 4450, 560, 560, 1680, true,  5200,  {},
         {{sections({6, 6}), midea}}},
        {QStringLiteral("Kelon168"),         9000, 4500, 560, 600, 1680, false, 8000,  {},
         {{kelonSections, kelon}}},
        {QStringLiteral("Gree"),             9000, 4500, 620, 540, 1600, false, 20000, {},
         {{greeSections, gree}}},
        {QStringLiteral("TCL112"),           3000, 1650, 500, 325, 1050, false, 0,     {},
         {{sections({14}), sum}}},
        {QStringLiteral("Samsung AC"),       3000, 8900, 560, 440, 1460, false, 2900,  {},
         {{sections({7, 7}), samsung}, {sections({7, 7, 7}), samsung}}},
        {QStringLiteral("Fujitsu AC"),       3324, 1574, 448, 390, 1182, false, 0,     {0x14, 0x63},
         {{sections({6}), fujitsuCommand}, {sections({7}), fujitsuShort}, {sections({15}), fujitsuLongLessOne},
          {sections({16}), fujitsuLong}}},
        {QStringLiteral("Daikin"),           3500, 1700, 430, 430, 1290, false, 29000, {0x11, 0xDA, 0x27, 0x00},
         {{sections({19}), daikin}, {sections({7, 13}), daikin}, {sections({8, 19}), daikin}, {sections({8, 8, 19}), daikin}}},
        {QStringLiteral("Haier"),            3000, 4300, 520, 650, 1650, true,  0,     {},
         {{sections({14}), sum}}},
        {QStringLiteral("Panasonic AC"),     3500, 1750, 435, 435, 1300, false, 10000, {0x02, 0x20, 0xE0, 0x04},
         {{sections({8, 19}), panasonic}}},
        {QStringLiteral("Sharp AC"),         3800, 1900, 470, 500, 1400, false, 0,     {},
         {{sections({13}), sharp}}},
        {QStringLiteral("Mitsubishi Heavy"), 3200, 1600, 400, 400, 1200, false, 0,     {0xAD, 0x51, 0x3C},
         {{sections({11}), mitsubishi}, {sections({19}), mitsubishi}}},
        {QStringLiteral("Toshiba AC"),       4400, 4300, 540, 540, 1620, false, 0,     {},
         {{sections({7}), toshiba}, {sections({9}), toshiba}}},
        {QStringLiteral("Electra"),          9166, 4470, 646, 547, 1647, false, 0,     {},
         {{sections({13}), sum}}},
        {QStringLiteral("Hitachi AC"),       3300, 1700, 400, 500, 1250, true,  0,     {0x80, 0x08},
         {{sections({28}), hitachiSum}, {sections({53}), hitachiPairs}}},
        {QStringLiteral("Hitachi AC1"),      3400, 3400, 400, 500, 1250, true,  0,     {0xB2, 0xAE, 0x4D},
         {{sections({13}), hitachiNibbles}}},
        // Cancel timer, change temperature, change mode, the whole state, set timer.
        {QStringLiteral("Hitachi AC3"),      3400, 1660, 460, 410, 1250, false, 0,     hitachiOpening,
         {{sections({15}), hitachiPairs}, {sections({17}), hitachiPairs}, {sections({21}), hitachiPairs},
          {sections({23}), hitachiPairs}, {sections({27}), hitachiPairs}}},
        // Remotes whose states are 264, 296 or 344 bits, at the 28-byte state's timings.
        {QStringLiteral("Hitachi AC344"),    3300, 1700, 400, 500, 1250, false, 0,     hitachiOpening,
         {{sections({33}), hitachiPairs}, {sections({37}), hitachiPairs}, {sections({43}), hitachiPairs}}},
        {QStringLiteral("Hitachi AC424"),    3416, 1604, 463, 372, 1208, false, 0,     hitachiOpening,
         {{sections({53}), hitachiPairs}}, 29784, 49290},
    };
}
// clang-format on

} // namespace

int AcLayout::byteCount() const
{
    return std::accumulate(sections.begin(), sections.end(), 0,
                           [](int sum, const AcSection &section) { return sum + section.bytes; });
}

std::vector<int> AcLayout::sectionBytes() const
{
    std::vector<int> out;
    for (const AcSection &section : sections)
        out.push_back(section.bytes);
    return out;
}

QString AcFamily::ruleText(const AcLayout &layout) const
{
    QStringList names;
    for (const Check &check : layout.checks)
        names << AcChecks::ruleName(check);
    const QString checks = names.join(QStringLiteral(" + "));
    return layout.label.isEmpty() ? checks : layout.label + QStringLiteral(": ") + checks;
}

const std::vector<AcFamily> &acFamilies()
{
    static const std::vector<AcFamily> families = makeFamilies();
    return families;
}

const AcFamily *acFamily(const QString &name)
{
    for (const AcFamily &family : acFamilies()) {
        if (family.name == name)
            return &family;
    }
    return nullptr;
}

} // namespace IrDecode::Internal
