/*
 * Chooses which numbers of a frame people see, with the word, width and order of each. shownFields
 * picks the source by protocol: the frame's own words and widths, its lettered fields, or the
 * combined address and command. fieldName supplies words for letters, and fieldText joins a word
 * to a number that hexNumber pads to the field's width.
 */
#include "decode/field_names.h"

#include <algorithm>

namespace IrDecode {

namespace {

quint64 field(const Frame &frame, const char *letter)
{
    // The first field with the letter wins. A missing one reads as 0, which callers can't tell
    // from a field sent as 0.
    for (const auto &[name, value] : frame.fields) {
        if (name == QLatin1String(letter))
            return value;
    }
    return 0;
}

// Widths of frame.address and frame.command for the protocols shown by those two.
int addressBits(Protocol p)
{
    switch (p) {
    case Protocol::NecExt:
        return 16;
    case Protocol::Nec42:
        return 13;
    case Protocol::Nec42Ext:
        // Two 13-bit halves, since the address is D | S << 13; this pads to seven hex digits.
        return 26;
    case Protocol::Rc5:
    case Protocol::Rc5x:
    case Protocol::Sharp:
    case Protocol::Denon:
        return 5;
    case Protocol::Rca:
        return 4;
    default:
        return 8;
    }
}

int commandBits(Protocol p)
{
    switch (p) {
    case Protocol::NecExt:
    case Protocol::Nec42Ext:
    case Protocol::Lg:
        return 16;
    case Protocol::Rc5:
    case Protocol::Rc5x:
        return 6;
    default:
        return 8;
    }
}

} // namespace

QString fieldName(Protocol protocol, QStringView letter)
{
    if (letter == u"D")
        return QStringLiteral("address");
    if (letter == u"F" || letter == u"G")
        return QStringLiteral("command");
    if (letter == u"T")
        return QStringLiteral("toggle");
    if (letter == u"M" || letter == u"N")
        return QStringLiteral("vendor");
    if (letter == u"E")
        return QStringLiteral("extra");
    // In the NEC family D and S therefore carry the same word, as two parts of one address.
    if (letter == u"S")
        return isNecFamily(protocol) ? QStringLiteral("address") : QStringLiteral("subdevice");
    // No decoder gives another letter; a new one shows as it is until it has a word.
    return letter.toString();
}

QString hexNumber(quint64 value, int bits)
{
    // Rounds up to whole hex digits: 13 bits give (13 + 3) / 4 = 4, and a width of 0 still gives
    // one. The width only pads; a value that needs more digits is shown in full.
    const int digits = std::max(1, (bits + 3) / 4);
    return QStringLiteral("0x")
           + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString fieldText(const QString &name, quint64 value, int bits)
{
    return name + QLatin1Char(' ') + hexNumber(value, bits);
}

std::vector<ShownField> shownFields(const Frame &frame)
{
    const Protocol p = frame.protocol;
    const auto shown = [p, &frame](const char *letter, int bits) {
        return ShownField{fieldName(p, QString::fromLatin1(letter)), field(frame, letter), bits, false};
    };
    if (isGeneric(p) || p == Protocol::Unknown || p == Protocol::NecRepeat)
        return {};
    if (p == Protocol::Other) {
        // Each field on its own, in the words and widths its protocol's entry gives.
        std::vector<ShownField> fields;
        // The words and widths run parallel to fields but may be shorter. A field without a word
        // falls back to the one for its letter, and one without a width gets 0, which shows the
        // value unpadded.
        for (size_t i = 0; i < frame.fields.size(); ++i) {
            const QString &letter = frame.fields[i].first;
            fields.push_back(
                {i < size_t(frame.fieldWords.size()) ? frame.fieldWords[int(i)] : fieldName(p, letter),
                 frame.fields[i].second, i < frame.fieldBits.size() ? frame.fieldBits[i] : 0, false});
        }
        return fields;
    }
    // These protocols are shown from their lettered fields, not from frame.address and
    // frame.command.
    switch (p) {
    case Protocol::Sirc:
        return {shown("D", 5), shown("F", 7)};
    case Protocol::Sirc15:
        return {shown("D", 8), shown("F", 7)};
    case Protocol::Sirc20:
        return {shown("D", 5), shown("S", 8), shown("F", 7)};
    case Protocol::Panasonic:
        return {shown("D", 8), shown("S", 8), shown("F", 8)};
    case Protocol::Kaseikyo:
        // The two vendor bytes become one 16-bit number with N on top, as << binds tighter than |:
        // M 0x34 and N 0x12 show as 0x1234.
        return {{fieldName(p, u"M"), field(frame, "M") | field(frame, "N") << 8, 16, false},
                shown("D", 4),
                shown("S", 8),
                shown("F", 8),
                shown("E", 4)};
    default:
        break;
    }
    // The remaining protocols use the combined numbers, so NECext with D 0x04 and S 0x1F shows the
    // single address 0x1F04.
    std::vector<ShownField> fields{{fieldName(p, u"D"), frame.address, addressBits(p), false},
                                   {fieldName(p, u"F"), frame.command, commandBits(p), false}};
    if (p == Protocol::Samsung32) {
        ShownField subdevice = shown("S", 8);
        // The field stays in the list even when it equals D; only the flag changes, and each
        // reader decides whether to skip it. It goes between address and command.
        subdevice.implied = subdevice.value == field(frame, "D");
        fields.insert(fields.begin() + 1, subdevice);
    }
    if (p == Protocol::Rc5 || p == Protocol::Rc5x || p == Protocol::Rc6)
        fields.push_back(shown("T", 1));
    return fields;
}

} // namespace IrDecode
