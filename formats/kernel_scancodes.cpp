/*
 * Turns a kernel protocol name and scancode into mark and space timings, and a decoded frame back
 * into such a pair. Text goes through parseKernelScancode, which checks its form only;
 * timingsOfScancode then decides whether the protocol can be made. NEC scancodes are laid out as
 * four bytes and encoded by trial, each attempt decoded again and compared, while the other
 * protocols go through a table of masks and field mappings. A failure travels as text in the
 * result's error, with the timings empty. The reverse direction leaves the work to
 * IrDecode::kernelCode.
 */
#include "formats/kernel_scancodes.h"

#include "decode/kernel_code.h"

#include <algorithm>
#include <array>

namespace IrFormats {

namespace {

using Fields = std::vector<std::pair<QString, quint64>>;

// A kernel protocol our encoders make: the scancode bits it sends, and our protocol and
// fields for a scancode within them.
struct Layout {
    const char *name;
    // A scancode with a bit outside the mask is refused, not cut down to fit.
    quint64 mask;
    // Takes the scancode because one kernel name can cover two of our protocols, as rc5 does.
    IrDecode::Protocol (*protocol)(quint64 scancode);
    Fields (*fields)(quint64 scancode);
};

Fields addressAndCommand(quint64 scancode, quint64 addressMask)
{
    // The shift binds before the &, so 0x04fb gives D = 0x04 and F = 0xfb.
    return {{QStringLiteral("D"), scancode >> 8 & addressMask}, {QStringLiteral("F"), scancode & 0xff}};
}

Fields sonyFields(quint64 scancode, bool extended)
{
    // Bits 0 to 6 are F, bits 16 to 23 are D and, for sony20 only, bits 8 to 15 are S: 0x10015
    // gives F = 21 and D = 1.
    Fields fields{{QStringLiteral("F"), scancode & 0x7f}, {QStringLiteral("D"), scancode >> 16 & 0xff}};
    if (extended)
        fields.push_back({QStringLiteral("S"), scancode >> 8 & 0xff});
    return fields;
}

// The NEC family is made from its four bytes in sending order (below), so these are only
// for the protocols whose fields map one to one.
const std::array<Layout, 7> Layouts{{
    {"rc5", 0x1f7f, [](quint64 sc) { return sc & 0x40 ? IrDecode::Protocol::Rc5x : IrDecode::Protocol::Rc5; },
     [](quint64 sc) {
         // Bit 0x40 stays in F as well as choosing Rc5x: 0x0541 gives Rc5x, D = 5 and F = 65. T is
         // fixed at 0, as the mask leaves no bit for it.
         return Fields{{QStringLiteral("T"), 0},
                       {QStringLiteral("D"), sc >> 8 & 0x1f},
                       {QStringLiteral("F"), sc & 0x7f}};
     }},
    {"rc6_0", 0xffff, [](quint64) { return IrDecode::Protocol::Rc6; },
     [](quint64 sc) {
         Fields f = addressAndCommand(sc, 0xff);
         f.push_back({QStringLiteral("T"), 0});
         return f;
     }},
    {"jvc", 0xffff, [](quint64) { return IrDecode::Protocol::Jvc; },
     [](quint64 sc) { return addressAndCommand(sc, 0xff); }},
    {"sharp", 0x1fff, [](quint64) { return IrDecode::Protocol::Sharp; },
     [](quint64 sc) { return addressAndCommand(sc, 0x1f); }},
    {"sony12", 0x1f007f, [](quint64) { return IrDecode::Protocol::Sirc; },
     [](quint64 sc) { return sonyFields(sc, false); }},
    {"sony15", 0xff007f, [](quint64) { return IrDecode::Protocol::Sirc15; },
     [](quint64 sc) { return sonyFields(sc, false); }},
    {"sony20", 0x1fff7f, [](quint64) { return IrDecode::Protocol::Sirc20; },
     [](quint64 sc) { return sonyFields(sc, true); }},
}};

// The kernel protocols ir-ctl sends that our encoders cannot make.
const char *const Unencodable[] = {"rc5x_20", "rc5_sz", "sanyo",    "rc6_6a_20", "rc6_6a_24", "rc6_6a_32",
                                   "rc6_mce", "imon",   "rc_mm_12", "rc_mm_24",  "rc_mm_32"};

const Layout *layoutOf(QByteArrayView protocol)
{
    for (const Layout &layout : Layouts) {
        if (protocol == layout.name)
            return &layout;
    }
    return nullptr;
}

// A NEC frame's four bytes in sending order, from its payload bits read as one number
// whose least significant bit was sent first, so they do not depend on how the decoder
// splits them into fields.
std::optional<std::array<quint8, 4>> necBytes(const IrDecode::Frame &frame)
{
    if (frame.bits != 32)
        return std::nullopt;
    bool ok = false;
    const quint64 bits = frame.hexLsb.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Bytes 04 fb 08 f7 in sending order are the number 0xf708fb04, so the lowest byte comes
    // first.
    return std::array<quint8, 4>{quint8(bits), quint8(bits >> 8), quint8(bits >> 16), quint8(bits >> 24)};
}

quint8 inverted(quint8 byte)
{
    return quint8(~byte);
}

std::optional<std::array<quint8, 4>> firstNecBytes(const std::vector<double> &us)
{
    // The first NEC frame that is not a repeat decides: if it is not 32 bits long the answer is
    // nothing, and later frames are not tried.
    for (const IrDecode::Frame &frame : IrDecode::decodeTrain(IrDecode::trainFromDurations(us))) {
        if (!frame.repeat && IrDecode::isNecFamily(frame.protocol))
            return necBytes(frame);
    }
    return std::nullopt;
}

// The bytes as our encoders take them. Which fields NECext holds has changed before, so
// each way of naming them is tried and the one whose frame decodes to the same bytes
// is taken.
std::vector<double> necTimings(const std::array<quint8, 4> &bytes)
{
    const auto [d, s, f, g] = bytes;
    std::vector<std::pair<IrDecode::Protocol, Fields>> candidates;
    // This form passes on D and F only, so both other bytes have to be their inverses.
    if (s == inverted(d) && g == inverted(f))
        candidates.push_back({IrDecode::Protocol::Nec, {{QStringLiteral("D"), d}, {QStringLiteral("F"), f}}});
    const Fields address{{QStringLiteral("D"), d}, {QStringLiteral("S"), s}};
    Fields split = address;
    split.push_back({QStringLiteral("F"), f});
    Fields withCheck = split;
    withCheck.push_back({QStringLiteral("G"), g});
    Fields wide = address;
    // Here F holds both of the last two bytes, the one sent first in the low half: 0x08 and 0xf7
    // give 0xf708.
    wide.push_back({QStringLiteral("F"), quint64(f) | quint64(g) << 8});
    if (g == inverted(f))
        candidates.push_back({IrDecode::Protocol::NecExt, split});
    candidates.push_back({IrDecode::Protocol::NecExt, withCheck});
    candidates.push_back({IrDecode::Protocol::NecExt, wide});
    for (const auto &[protocol, fields] : candidates) {
        const std::vector<double> us = IrDecode::encode(protocol, fields);
        // Getting timings is not enough; they have to decode to the bytes asked for. An empty
        // optional never equals them, so timings that do not decode pass on to the next candidate.
        if (!us.empty() && firstNecBytes(us) == bytes)
            return us;
    }
    return {};
}

ScancodeTimings failed(const QString &error)
{
    ScancodeTimings timings;
    timings.error = error;
    return timings;
}

QString hexScancode(quint64 scancode)
{
    return QStringLiteral("0x") + QString::number(scancode, 16);
}

} // namespace

std::optional<KernelScancode> parseKernelScancode(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    const QByteArray protocol = text.first(colon).toByteArray().toLower();
    QByteArrayView number = text.sliced(colon + 1);
    int base = 10;
    if (number.startsWith("0x") || number.startsWith("0X")) {
        base = 16;
        number = number.sliced(2);
    } else if (number.size() > 1 && number.startsWith('0')) {
        // A lone 0 stays decimal; a longer number with a leading 0 is octal, so 010 is 8 and 09 is
        // refused.
        base = 8;
        number = number.sliced(1);
    }
    if (number.isEmpty() || number.size() > 20)
        return std::nullopt;
    bool ok = false;
    const quint64 scancode = number.toByteArray().toULongLong(&ok, base);
    if (!ok || scancode > 0xffffffff)
        return std::nullopt;
    for (char c : protocol) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return std::nullopt;
    }
    return KernelScancode{protocol, scancode};
}

ScancodeTimings timingsOfScancode(const KernelScancode &code)
{
    const quint64 sc = code.scancode;
    QByteArray protocol = code.protocol;
    // The two tests run in this order so that a nec scancode above 24 bits passes through necx to
    // nec32 in one go.
    if (protocol == "nec" && sc > 0xffff)
        protocol = "necx";
    if (protocol == "necx" && sc > 0xffffff)
        protocol = "nec32";
    std::vector<double> us;
    IrDecode::Protocol ours = IrDecode::Protocol::Nec;
    if (protocol == "nec" || protocol == "necx" || protocol == "nec32") {
        // Filled in sending order, with the inverses the shorter forms leave out put back: nec
        // 0x04fb gives 04 fb fb 04, and nec32 0x12345678 gives 34 12 78 56.
        std::array<quint8, 4> bytes{};
        if (protocol == "nec")
            bytes = {quint8(sc >> 8), inverted(quint8(sc >> 8)), quint8(sc), inverted(quint8(sc))};
        else if (protocol == "necx")
            bytes = {quint8(sc >> 16), quint8(sc >> 8), quint8(sc), inverted(quint8(sc))};
        else
            bytes = {quint8(sc >> 16), quint8(sc >> 24), quint8(sc), quint8(sc >> 8)};
        us = necTimings(bytes);
    } else if (const Layout *layout = layoutOf(protocol)) {
        // sony12 0x10095 has bit 0x80 outside the mask 0x1f007f, and the message offers 0x10015
        // instead.
        if (sc & ~layout->mask)
            return failed(QStringLiteral("%1:%2 has bits %1 does not send (ir-ctl sends %1:%3)")
                              .arg(QLatin1String(protocol), hexScancode(sc), hexScancode(sc & layout->mask)));
        ours = layout->protocol(sc);
        us = IrDecode::encode(ours, layout->fields(sc));
    } else if (std::find(std::begin(Unencodable), std::end(Unencodable), protocol) != std::end(Unencodable)) {
        return failed(QStringLiteral("Kesmora has no encoder for the kernel's %1 protocol")
                          .arg(QLatin1String(protocol)));
    } else {
        return failed(QStringLiteral("%1 is not a protocol ir-ctl sends").arg(QLatin1String(protocol)));
    }
    if (us.empty())
        return failed(
            QStringLiteral("%1:%2 could not be encoded").arg(QLatin1String(protocol), hexScancode(sc)));
    ScancodeTimings timings;
    timings.us = std::move(us);
    // For the NEC names ours is still Nec, whichever candidate necTimings chose.
    timings.carrierHz = IrDecode::nominalCarrierHz(ours);
    return timings;
}

std::optional<KernelScancode> kernelScancodeOf(const IrDecode::Frame &frame)
{
    // The protocol table's kernel layouts, which the decoders' frames are read through.
    const std::optional<IrDecode::KernelCode> code = IrDecode::kernelCode(frame);
    if (!code)
        return std::nullopt;
    return KernelScancode{code->protocol.toLatin1(), code->scancode};
}

} // namespace IrFormats
