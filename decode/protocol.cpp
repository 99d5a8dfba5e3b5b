/*
 * Translates protocol values to names and back, and tests which group a protocol belongs to. Both
 * translations search one table, so the name of a listed protocol reads back as that protocol.
 * Other has no entry and falls through both searches.
 */
#include "decode/protocol.h"

#include <iterator>

namespace IrDecode {

namespace {

struct ProtocolName {
    Protocol protocol;
    const char *name;
};

// The searches compare values, so the order is free, but each protocol needs exactly one entry,
// since the assertion below compares only the count.
constexpr ProtocolName Names[] = {
    {Protocol::Nec, "NEC"},
    {Protocol::NecExt, "NECext"},
    {Protocol::Nec42, "NEC42"},
    {Protocol::Nec42Ext, "NEC42ext"},
    {Protocol::NecRepeat, "NEC repeat"},
    {Protocol::Samsung32, "Samsung32"},
    {Protocol::Sirc, "SIRC"},
    {Protocol::Sirc15, "SIRC15"},
    {Protocol::Sirc20, "SIRC20"},
    {Protocol::Rc5, "RC5"},
    {Protocol::Rc5x, "RC5X"},
    {Protocol::Rc6, "RC6"},
    {Protocol::Kaseikyo, "Kaseikyo"},
    {Protocol::Panasonic, "Panasonic"},
    {Protocol::Jvc, "JVC"},
    {Protocol::Sharp, "Sharp"},
    {Protocol::Denon, "Denon"},
    {Protocol::Lg, "LG"},
    {Protocol::Rca, "RCA"},
    {Protocol::Pioneer, "Pioneer"},
    {Protocol::PulseDistance, "PulseDistance"},
    {Protocol::PulseWidth, "PulseWidth"},
    {Protocol::Manchester, "Manchester"},
    {Protocol::Unknown, "Unknown"},
};
// Unknown has the value 23, so 24 entries are required; a value added before it without a name
// stops the build.
static_assert(std::size(Names) == std::size_t(Protocol::Unknown) + 1, "every protocol has its name");
static_assert(std::size_t(Protocol::Other) == std::size_t(Protocol::Unknown) + 1,
              "Other, which frames name themselves, comes last");

} // namespace

QString protocolName(Protocol protocol)
{
    for (const ProtocolName &entry : Names) {
        if (entry.protocol == protocol)
            return QLatin1String(entry.name);
    }
    // Other's frames carry their own name; see protocolName(const Frame &).
    return QStringLiteral("Other");
}

std::optional<Protocol> protocolFromName(QStringView name)
{
    // The match is exact and case-sensitive: "nec" finds nothing, while "Unknown" finds
    // Protocol::Unknown, which differs from an empty result.
    for (const ProtocolName &entry : Names) {
        if (name == QLatin1String(entry.name))
            return entry.protocol;
    }
    return std::nullopt;
}

bool isNecFamily(Protocol protocol)
{
    // Pioneer is not counted here, although it sends NEC's frame at another carrier.
    return protocol == Protocol::Nec || protocol == Protocol::NecExt || protocol == Protocol::Nec42
           || protocol == Protocol::Nec42Ext || protocol == Protocol::NecRepeat;
}

bool isGeneric(Protocol protocol)
{
    return protocol == Protocol::PulseDistance || protocol == Protocol::PulseWidth
           || protocol == Protocol::Manchester;
}

} // namespace IrDecode
