#include "decode/ir_decode.h"

#include <array>

namespace IrDecode {

namespace {

struct ProtocolInfo {
    Protocol protocol;
    int carrierHz;
    // Start to start; for JVC the first frame's, its repeats follow every 46.42 ms.
    double framePeriodUs;
};

// Nominal values of the protocols' own descriptions; where sources differ, the first.
constexpr std::array<ProtocolInfo, 20> Protocols{{
    {Protocol::Nec, 38000, 108000},
    {Protocol::NecExt, 38000, 108000},
    {Protocol::NecRepeat, 38000, 108000},
    {Protocol::Nec42, 38000, 108000},
    {Protocol::Nec42Ext, 38000, 108000},
    // NEC's frame at 40 kHz.
    {Protocol::Pioneer, 40000, 108000},
    {Protocol::Samsung32, 38000, 108000},
    {Protocol::Sirc, 40000, 45000},
    {Protocol::Sirc15, 40000, 45000},
    {Protocol::Sirc20, 40000, 45000},
    {Protocol::Rc5, 36000, 114000},
    {Protocol::Rc5x, 36000, 114000},
    {Protocol::Rc6, 36000, 107000},
    {Protocol::Kaseikyo, 37000, 130000},
    {Protocol::Panasonic, 37000, 130000},
    {Protocol::Jvc, 38000, 59080},
    {Protocol::Sharp, 38000, 67000},
    {Protocol::Denon, 38000, 67000},
    {Protocol::Lg, 38000, 110000},
    // 8 + 8 units of header, 12 ones and 12 zeros (each field is sent with its inverse),
    // the stop mark and 16 units of silence: every frame lasts 129 units.
    {Protocol::Rca, 58000, 129 * 460},
}};

// Nothing for the generic codings and Unknown: they have no carrier or period of their own.
const ProtocolInfo *info(Protocol protocol)
{
    for (const ProtocolInfo &entry : Protocols) {
        if (entry.protocol == protocol)
            return &entry;
    }
    return nullptr;
}

} // namespace

int nominalCarrierHz(Protocol protocol)
{
    const ProtocolInfo *entry = info(protocol);
    return entry ? entry->carrierHz : 0;
}

double framePeriodUs(Protocol protocol)
{
    const ProtocolInfo *entry = info(protocol);
    return entry ? entry->framePeriodUs : 0;
}

int minimumFrames(Protocol protocol)
{
    if (protocol == Protocol::Sirc || protocol == Protocol::Sirc15 || protocol == Protocol::Sirc20)
        return 3;
    if (protocol == Protocol::Pioneer)
        return 2;
    return 1;
}

// Names from files and users: a name no protocol has gets what the generic codings get.
int nominalCarrierHz(const QString &protocol)
{
    return nominalCarrierHz(protocolFromName(protocol).value_or(Protocol::Unknown));
}

double framePeriodUs(const QString &protocol)
{
    return framePeriodUs(protocolFromName(protocol).value_or(Protocol::Unknown));
}

int minimumFrames(const QString &protocol)
{
    return minimumFrames(protocolFromName(protocol).value_or(Protocol::Unknown));
}

QStringList knownProtocols()
{
    QStringList names;
    for (const ProtocolInfo &entry : Protocols)
        names << protocolName(entry.protocol);
    return names;
}

} // namespace IrDecode
