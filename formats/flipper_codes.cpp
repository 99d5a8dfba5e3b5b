#include "flipper_codes.h"

#include <algorithm>
#include <cstdlib>

namespace IrFormats {

namespace {

using Fields = std::vector<std::pair<QString, quint64>>;

struct FlipperWidths {
    const char *protocol;
    int addressBits;
    int commandBits;
};

// As Flipper Zero checks a parsed signal before it sends it. RC5X's command is RC5's
// six bits: the seventh, set, is what makes the frame RC5X.
constexpr FlipperWidths FlipperProtocols[] = {
    {"NEC", 8, 8},      {"NECext", 16, 16},  {"NEC42", 13, 8},   {"NEC42ext", 26, 16},
    {"Samsung32", 8, 8}, {"RC5", 5, 6},       {"RC5X", 5, 6},     {"RC6", 8, 8},
    {"SIRC", 5, 7},     {"SIRC15", 8, 7},    {"SIRC20", 13, 7},  {"Kaseikyo", 26, 10},
    {"RCA", 4, 8},      {"Pioneer", 8, 8},
};

const FlipperWidths *widthsOf(QByteArrayView protocol)
{
    for (const FlipperWidths &widths : FlipperProtocols) {
        if (protocol == widths.protocol)
            return &widths;
    }
    return nullptr;
}

bool isSirc(const QString &protocol)
{
    return protocol.startsWith(QLatin1String("SIRC"));
}

// A Flipper Zero sends a SIRC code three times, as Sony's receivers want it.
int framesSent(const QString &protocol)
{
    return isSirc(protocol) ? 3 : 1;
}

QString letter(const char *name)
{
    return QString::fromLatin1(name);
}

// The second command byte, given only when it is not the inverse of the first: the
// encoders send the inverse by themselves.
void addSecondCommandByte(Fields &fields, quint64 command)
{
    const quint64 low = command & 0xFF;
    const quint64 high = (command >> 8) & 0xFF;
    if (high != (~low & 0xFF))
        fields.push_back({letter("G"), high});
}

// The frame's fields without the toggle bit, which a Flipper does not store.
Fields withoutToggle(Fields fields)
{
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [](const auto &field) { return field.first == QLatin1String("T"); }),
                 fields.end());
    return fields;
}

bool sameCode(const IrDecode::Frame &a, const IrDecode::Frame &b)
{
    return a.protocol == b.protocol && withoutToggle(a.fields) == withoutToggle(b.fields);
}

// A repeat frame of the protocol the first frame is of: NEC's repeat code after any NEC
// frame, or the protocol's own repeat (Samsung32).
bool repeatsFrame(const IrDecode::Frame &repeat, const IrDecode::Frame &first)
{
    if (!repeat.repeat)
        return false;
    if (repeat.protocol == QLatin1String("NEC repeat"))
        return first.protocol.startsWith(QLatin1String("NEC"));
    return repeat.protocol == first.protocol;
}

// Flipper's name for the protocol of a decoded frame: Panasonic is Kaseikyo with
// Panasonic's vendor code.
// How far a known carrier may be from the protocol's own for the Flipper's code to stand
// for the signal.
constexpr int CarrierToleranceHz = 1500;

bool nearCarrier(int carrierHz, int protocolHz)
{
    return std::abs(carrierHz - protocolHz) <= CarrierToleranceHz;
}

QString flipperProtocolOf(const IrDecode::Frame &frame, int carrierHz)
{
    if (frame.protocol == QLatin1String("Panasonic"))
        return QStringLiteral("Kaseikyo");
    // Pioneer's frames are NEC's, told apart only by their carrier.
    if (frame.protocol == QLatin1String("NEC") && carrierHz > 0 &&
        nearCarrier(carrierHz, IrDecode::nominalCarrierHz(QStringLiteral("Pioneer"))))
        return QStringLiteral("Pioneer");
    return frame.protocol;
}

} // namespace

bool isFlipperProtocol(QByteArrayView protocol)
{
    return widthsOf(protocol) != nullptr;
}

std::optional<QString> flipperWidthProblem(const ParsedCode &code)
{
    const FlipperWidths *widths = widthsOf(code.protocol.toLatin1());
    if (!widths)
        return QStringLiteral("Flipper Zero has no protocol %1").arg(code.protocol);
    const auto problem = [&](const char *what, quint64 value, int bits) -> std::optional<QString> {
        if (value >> bits == 0)
            return std::nullopt;
        return QStringLiteral("%1 0x%2 is wider than the %3 bits Flipper's %4 holds")
            .arg(QLatin1String(what))
            .arg(value, 0, 16)
            .arg(bits)
            .arg(code.protocol);
    };
    if (auto address = problem("address", code.address, widths->addressBits))
        return address;
    return problem("command", code.command, widths->commandBits);
}

std::optional<Fields> fieldsOfCode(const ParsedCode &code)
{
    const QString &p = code.protocol;
    const quint64 a = code.address;
    const quint64 c = code.command;
    if (p == QLatin1String("NEC"))
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), ~a & 0xFF}, {letter("F"), c & 0xFF}};
    if (p == QLatin1String("NECext")) {
        Fields fields{{letter("D"), a & 0xFF}, {letter("S"), (a >> 8) & 0xFF}, {letter("F"), c & 0xFF}};
        addSecondCommandByte(fields, c);
        return fields;
    }
    if (p == QLatin1String("NEC42"))
        return Fields{{letter("D"), a & 0x1FFF}, {letter("S"), ~a & 0x1FFF}, {letter("F"), c & 0xFF}};
    if (p == QLatin1String("NEC42ext")) {
        Fields fields{{letter("D"), a & 0x1FFF}, {letter("S"), (a >> 13) & 0x1FFF}, {letter("F"), c & 0xFF}};
        addSecondCommandByte(fields, c);
        return fields;
    }
    if (p == QLatin1String("Samsung32"))
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), a & 0xFF}, {letter("F"), c & 0xFF}};
    if (p == QLatin1String("RC5") || p == QLatin1String("RC6"))
        return Fields{{letter("D"), a}, {letter("F"), c}, {letter("T"), 0}};
    if (p == QLatin1String("RC5X"))
        return Fields{{letter("D"), a}, {letter("F"), c | 0x40}, {letter("T"), 0}};
    if (p == QLatin1String("SIRC") || p == QLatin1String("SIRC15"))
        return Fields{{letter("F"), c}, {letter("D"), a}};
    if (p == QLatin1String("SIRC20"))
        return Fields{{letter("F"), c}, {letter("D"), a & 0x1F}, {letter("S"), a >> 5}};
    // Flipper numbers Kaseikyo as a 2-bit id, the 16-bit vendor and two 4-bit genres in
    // the address, and a 10-bit command: the bytes after the vendor, taken apart.
    if (p == QLatin1String("Kaseikyo")) {
        const quint64 vendor = (a >> 8) & 0xFFFF;
        return Fields{{letter("M"), vendor & 0xFF},
                      {letter("N"), vendor >> 8},
                      {letter("D"), (a >> 4) & 0xF},
                      {letter("S"), (a & 0xF) | (c & 0xF) << 4},
                      {letter("F"), ((c >> 4) & 0x3F) | ((a >> 24) & 0x3) << 6}};
    }
    if (p == QLatin1String("RCA"))
        return Fields{{letter("D"), a & 0xF}, {letter("F"), c & 0xFF}};
    if (p == QLatin1String("Pioneer"))
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), ~a & 0xFF}, {letter("F"), c & 0xFF}};
    return std::nullopt;
}

std::vector<double> flipperSignalUs(const ParsedCode &code)
{
    const std::optional<Fields> fields = fieldsOfCode(code);
    if (!fields)
        return {};
    const std::vector<double> frame = IrDecode::encode(code.protocol, *fields);
    std::vector<double> us;
    for (int i = 0; i < framesSent(code.protocol) && !frame.empty(); ++i)
        us.insert(us.end(), frame.begin(), frame.end());
    return us;
}

std::optional<ParsedCode> flipperCodeOf(const std::vector<IrDecode::Frame> &frames, int carrierHz)
{
    if (frames.empty() || !frames.front().valid || frames.front().repeat)
        return std::nullopt;
    const IrDecode::Frame &first = frames.front();
    const ParsedCode code{flipperProtocolOf(first, carrierHz), first.address, first.command};
    if (flipperWidthProblem(code))
        return std::nullopt;
    if (carrierHz > 0 && !nearCarrier(carrierHz, IrDecode::nominalCarrierHz(code.protocol)))
        return std::nullopt;
    // What the Flipper would send must decode as the very frame captured.
    const std::vector<IrDecode::Frame> sent = IrDecode::decodeTrain(IrDecode::trainFromDurations(flipperSignalUs(code)));
    if (sent.empty() || !sameCode(sent.front(), first))
        return std::nullopt;
    int whole = 0;
    for (const IrDecode::Frame &frame : frames) {
        if (!frame.valid)
            return std::nullopt;
        if (repeatsFrame(frame, first))
            continue;
        if (frame.repeat || !sameCode(frame, first))
            return std::nullopt;
        ++whole;
    }
    if (whole < framesSent(code.protocol))
        return std::nullopt;
    return code;
}

} // namespace IrFormats
