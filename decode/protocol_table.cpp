#include "ir_decode.h"

#include <array>

namespace IrDecode {

namespace {

struct ProtocolInfo {
    const char *name;
    int carrierHz;
    // Start to start; for JVC the first frame's, its repeats follow every 46.42 ms.
    double framePeriodUs;
};

// Nominal values of the protocols' own descriptions; where sources differ, the first.
constexpr std::array<ProtocolInfo, 21> Protocols{{
    {"NEC", 38000, 108000},
    {"NECext", 38000, 108000},
    {"NEC repeat", 38000, 108000},
    {"NEC42", 38000, 108000},
    {"NEC42ext", 38000, 108000},
    // NEC's frame at 40 kHz.
    {"Pioneer", 40000, 108000},
    {"Samsung32", 38000, 108000},
    {"SIRC", 40000, 45000},
    {"SIRC15", 40000, 45000},
    {"SIRC20", 40000, 45000},
    {"RC5", 36000, 114000},
    {"RC5X", 36000, 114000},
    {"RC6", 36000, 107000},
    {"Kaseikyo", 37000, 130000},
    {"Panasonic", 37000, 130000},
    {"JVC", 38000, 59080},
    {"Sharp", 38000, 67000},
    {"Denon", 38000, 67000},
    {"LG", 38000, 110000},
    // 8 + 8 units of header, 12 ones and 12 zeros (each field is sent with its inverse),
    // the stop mark and 16 units of silence: every frame lasts 129 units.
    {"RCA", 58000, 129 * 460},
    // Kept last: no encoder or carrier of its own.
    {"", 0, 0},
}};

const ProtocolInfo &info(const QString &protocol)
{
    for (const ProtocolInfo &entry : Protocols) {
        if (protocol == QLatin1String(entry.name))
            return entry;
    }
    return Protocols.back();
}

} // namespace

int nominalCarrierHz(const QString &protocol)
{
    return protocol.isEmpty() ? 0 : info(protocol).carrierHz;
}

double framePeriodUs(const QString &protocol)
{
    return protocol.isEmpty() ? 0 : info(protocol).framePeriodUs;
}

int minimumFrames(const QString &protocol)
{
    if (protocol == QLatin1String("SIRC") || protocol == QLatin1String("SIRC15")
        || protocol == QLatin1String("SIRC20"))
        return 3;
    if (protocol == QLatin1String("Pioneer"))
        return 2;
    return 1;
}

QStringList knownProtocols()
{
    QStringList names;
    for (const ProtocolInfo &entry : Protocols) {
        if (entry.carrierHz > 0)
            names << QLatin1String(entry.name);
    }
    return names;
}

} // namespace IrDecode
