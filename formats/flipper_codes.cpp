#include "formats/flipper_codes.h"

#include <algorithm>
#include <cstdlib>

namespace IrFormats {

namespace {

using Fields = std::vector<std::pair<QString, quint64>>;
using IrDecode::Protocol;

struct FlipperWidths {
    Protocol protocol;
    int addressBits;
    int commandBits;
};

// As Flipper Zero checks a parsed signal before it sends it. RC5X's command is RC5's
// six bits: the seventh, set, is what makes the frame RC5X.
constexpr FlipperWidths FlipperProtocols[] = {
    {Protocol::Nec, 8, 8},        {Protocol::NecExt, 16, 16},  {Protocol::Nec42, 13, 8},
    {Protocol::Nec42Ext, 26, 16}, {Protocol::Samsung32, 8, 8}, {Protocol::Rc5, 5, 6},
    {Protocol::Rc5x, 5, 6},       {Protocol::Rc6, 8, 8},       {Protocol::Sirc, 5, 7},
    {Protocol::Sirc15, 8, 7},     {Protocol::Sirc20, 13, 7},   {Protocol::Kaseikyo, 26, 10},
    {Protocol::Rca, 4, 8},        {Protocol::Pioneer, 8, 8},
};

// A name from a file: any text, of which only the names of Flipper's protocols have widths.
const FlipperWidths *widthsOf(const QString &name)
{
    const std::optional<Protocol> protocol = IrDecode::protocolFromName(name);
    for (const FlipperWidths &widths : FlipperProtocols) {
        if (protocol == widths.protocol)
            return &widths;
    }
    return nullptr;
}

// A Flipper Zero sends a SIRC code three times, as Sony's receivers want it.
int framesSent(Protocol protocol)
{
    return protocol == Protocol::Sirc || protocol == Protocol::Sirc15 || protocol == Protocol::Sirc20 ? 3 : 1;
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
    if (repeat.protocol == Protocol::NecRepeat)
        return IrDecode::isNecFamily(first.protocol);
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

Protocol flipperProtocolOf(const IrDecode::Frame &frame, int carrierHz)
{
    if (frame.protocol == Protocol::Panasonic)
        return Protocol::Kaseikyo;
    // Pioneer's frames are NEC's, told apart only by their carrier.
    if (frame.protocol == Protocol::Nec && carrierHz > 0
        && nearCarrier(carrierHz, IrDecode::nominalCarrierHz(Protocol::Pioneer)))
        return Protocol::Pioneer;
    return frame.protocol;
}

} // namespace

bool isFlipperProtocol(QByteArrayView protocol)
{
    return widthsOf(QString::fromLatin1(protocol)) != nullptr;
}

std::optional<QString> flipperWidthProblem(const ParsedCode &code)
{
    const FlipperWidths *widths = widthsOf(code.protocol);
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
    const FlipperWidths *widths = widthsOf(code.protocol);
    if (!widths)
        return std::nullopt;
    const Protocol p = widths->protocol;
    const quint64 a = code.address;
    const quint64 c = code.command;
    if (p == Protocol::Nec)
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), ~a & 0xFF}, {letter("F"), c & 0xFF}};
    if (p == Protocol::NecExt) {
        Fields fields{{letter("D"), a & 0xFF}, {letter("S"), (a >> 8) & 0xFF}, {letter("F"), c & 0xFF}};
        addSecondCommandByte(fields, c);
        return fields;
    }
    if (p == Protocol::Nec42)
        return Fields{{letter("D"), a & 0x1FFF}, {letter("S"), ~a & 0x1FFF}, {letter("F"), c & 0xFF}};
    if (p == Protocol::Nec42Ext) {
        Fields fields{{letter("D"), a & 0x1FFF}, {letter("S"), (a >> 13) & 0x1FFF}, {letter("F"), c & 0xFF}};
        addSecondCommandByte(fields, c);
        return fields;
    }
    if (p == Protocol::Samsung32)
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), a & 0xFF}, {letter("F"), c & 0xFF}};
    if (p == Protocol::Rc5 || p == Protocol::Rc6)
        return Fields{{letter("D"), a}, {letter("F"), c}, {letter("T"), 0}};
    if (p == Protocol::Rc5x)
        return Fields{{letter("D"), a}, {letter("F"), c | 0x40}, {letter("T"), 0}};
    if (p == Protocol::Sirc || p == Protocol::Sirc15)
        return Fields{{letter("F"), c}, {letter("D"), a}};
    if (p == Protocol::Sirc20)
        return Fields{{letter("F"), c}, {letter("D"), a & 0x1F}, {letter("S"), a >> 5}};
    // Flipper numbers Kaseikyo as a 2-bit id, the 16-bit vendor and two 4-bit genres in
    // the address, and a 10-bit command: the bytes after the vendor, taken apart.
    if (p == Protocol::Kaseikyo) {
        const quint64 vendor = (a >> 8) & 0xFFFF;
        return Fields{{letter("M"), vendor & 0xFF},
                      {letter("N"), vendor >> 8},
                      {letter("D"), (a >> 4) & 0xF},
                      {letter("S"), (a & 0xF) | (c & 0xF) << 4},
                      {letter("F"), ((c >> 4) & 0x3F) | ((a >> 24) & 0x3) << 6}};
    }
    if (p == Protocol::Rca)
        return Fields{{letter("D"), a & 0xF}, {letter("F"), c & 0xFF}};
    if (p == Protocol::Pioneer)
        return Fields{{letter("D"), a & 0xFF}, {letter("S"), ~a & 0xFF}, {letter("F"), c & 0xFF}};
    return std::nullopt;
}

std::vector<double> flipperSignalUs(const ParsedCode &code)
{
    const std::optional<Fields> fields = fieldsOfCode(code);
    if (!fields)
        return {};
    const Protocol protocol = widthsOf(code.protocol)->protocol;
    const std::vector<double> frame = IrDecode::encode(protocol, *fields);
    std::vector<double> us;
    for (int i = 0; i < framesSent(protocol) && !frame.empty(); ++i)
        us.insert(us.end(), frame.begin(), frame.end());
    return us;
}

std::optional<ParsedCode> flipperCodeOf(const std::vector<IrDecode::Frame> &frames, int carrierHz)
{
    if (frames.empty() || !frames.front().valid || frames.front().repeat)
        return std::nullopt;
    const IrDecode::Frame &first = frames.front();
    const Protocol protocol = flipperProtocolOf(first, carrierHz);
    const ParsedCode code{IrDecode::protocolName(protocol), first.address, first.command};
    if (flipperWidthProblem(code))
        return std::nullopt;
    if (carrierHz > 0 && !nearCarrier(carrierHz, IrDecode::nominalCarrierHz(protocol)))
        return std::nullopt;
    // What the Flipper would send must decode as the very frame captured.
    const std::vector<IrDecode::Frame> sent =
        IrDecode::decodeTrain(IrDecode::trainFromDurations(flipperSignalUs(code)));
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
    if (whole < framesSent(protocol))
        return std::nullopt;
    return code;
}

} // namespace IrFormats
