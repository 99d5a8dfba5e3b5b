// Writes decoded codes as the normal lircd.conf irrecord writes: the protocol's timings
// once (header, one, zero, trail, gap), the address as pre_data and each code as a hex
// number. Used when every signal is one frame of the same pulse-coded protocol; otherwise
// the codes are written raw.

#include "formats/lirc_remote.h"
#include "formats/lirc_writing.h"

#include "decode/ir_decode.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace IrFormats {

namespace {

// How LIRC holds a protocol's bits: a pulse and a space each (SPACE_ENC), or two
// halves of opposite kinds (RC5, RC6; a one is a space then a pulse).
enum class Coding { Pairs, Rc5, Rc6 };

struct Layout {
    const char *family;
    std::vector<IrDecode::Protocol> protocols;
    Coding coding;
    LircPair header, one, zero;
    qint64 plead;
    qint64 ptrail;
    // Leading bits that name the device, written as pre_data when all codes share them.
    int addressBits;
    // The NEC repeat code lircd sends while a key is held.
    LircPair repeat;
};

// RC6's fourth bit after the start bit, the trailer, lasts twice as long.
constexpr int Rc6TrailerIndex = 4;

const std::vector<Layout> &layouts()
{
    using IrDecode::Protocol;
    // One protocol a row: clang-format would give each field a line of its own.
    // clang-format off
    static const std::vector<Layout> all = {
        {"NEC", {Protocol::Nec, Protocol::NecExt}, Coding::Pairs, {8960, 4480}, {560, 1680},
         {560, 560}, 0, 560, 16, {8960, 2240}},
        {"Samsung32", {Protocol::Samsung32}, Coding::Pairs, {4480, 4480}, {560, 1680}, {560, 560}, 0, 560,
         16, {}},
        {"JVC", {Protocol::Jvc}, Coding::Pairs, {8432, 4216}, {527, 1581}, {527, 527}, 0, 527, 8, {}},
        {"SIRC", {Protocol::Sirc, Protocol::Sirc15, Protocol::Sirc20}, Coding::Pairs,
         {2400, 600}, {1200, 600}, {600, 600}, 0, 0, 0, {}},
        {"Kaseikyo", {Protocol::Kaseikyo, Protocol::Panasonic}, Coding::Pairs, {3456, 1728},
         {432, 1296}, {432, 432}, 0, 432, 24, {}},
        // RC5's first start bit is always a one: its pulse is the lead.
        {"RC5", {Protocol::Rc5, Protocol::Rc5x}, Coding::Rc5, {}, {889, 889}, {889, 889}, 889, 0, 7, {}},
        // Start bit, mode and trailer go with the address into pre_data.
        {"RC6", {Protocol::Rc6}, Coding::Rc6, {2664, 888}, {444, 444}, {444, 444}, 0, 0, 13, {}},
    };
    // clang-format on
    return all;
}

const Layout *layoutOf(IrDecode::Protocol protocol)
{
    for (const Layout &layout : layouts()) {
        if (std::find(layout.protocols.begin(), layout.protocols.end(), protocol) != layout.protocols.end())
            return &layout;
    }
    return nullptr;
}

bool near(double a, qint64 b)
{
    return std::abs(a - double(b)) < 0.5;
}

quint64 valueOf(const std::vector<bool> &bits, size_t from, size_t count)
{
    quint64 value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value << 1 | (bits[i] ? 1 : 0);
    return value;
}

// A code in a layout: its bits in the order they are sent, and the protocol's frame for it.
struct LaidCode {
    const Layout *layout = nullptr;
    std::vector<bool> bits;
    std::vector<double> ideal;
    qint64 lengthUs = 0;
    qint64 trailingUs = 0;
};

// How the remote's gap is counted: from each frame's start (CONST_LENGTH, when all frames
// last as long) or from its end (when all trailing gaps are equal).
struct Timing {
    bool constLength = true;
    qint64 gap = 0;
};

// The bits of a pulse-and-space frame: header, a pair a bit, then the trail.
std::optional<std::vector<bool>> pairBits(const std::vector<double> &ideal, const Layout &layout)
{
    const size_t pairsStart = 2;
    const size_t end = ideal.size() - (layout.ptrail > 0 ? 2 : 0);
    if (ideal.size() < 4 || ideal.size() % 2 || !near(ideal[0], layout.header.pulse)
        || !near(ideal[1], layout.header.space) || end <= pairsStart)
        return std::nullopt;
    std::vector<bool> bits;
    for (size_t i = pairsStart; i < end; i += 2) {
        // Without a trail the last bit's space runs into the gap: its pulse tells it.
        const bool spaceCounts = layout.ptrail > 0 || i + 2 < end;
        const auto matches = [&](const LircPair &pair) {
            return near(ideal[i], pair.pulse) && (!spaceCounts || near(ideal[i + 1], pair.space));
        };
        if (matches(layout.one))
            bits.push_back(true);
        else if (matches(layout.zero))
            bits.push_back(false);
        else
            return std::nullopt;
    }
    return bits;
}

// Whether the frame is on (a pulse) at the time, from its start; after its last pulse it is off.
bool pulseAt(const std::vector<double> &ideal, double us)
{
    double start = 0;
    for (size_t i = 0; i < ideal.size(); ++i) {
        if (us >= start && us < start + ideal[i])
            return i % 2 == 0;
        start += ideal[i];
    }
    return false;
}

// The bits of an RC5 or RC6 frame, each read at the middle of its two halves: a space then
// a pulse is a one to LIRC. RC5's first half (a space) comes before the frame starts.
std::optional<std::vector<bool>> halfBits(const std::vector<double> &ideal, const Layout &layout)
{
    const bool rc6 = layout.coding == Coding::Rc6;
    double at = rc6 ? double(layout.header.pulse + layout.header.space) : -double(layout.one.space);
    const int count = rc6 ? 21 : 14;
    std::vector<bool> bits;
    for (int i = 0; i < count; ++i) {
        const double half = double(layout.one.pulse) * (rc6 && i == Rc6TrailerIndex ? 2 : 1);
        const bool first = pulseAt(ideal, at + half / 2);
        const bool second = pulseAt(ideal, at + half * 1.5);
        if (first == second)
            return std::nullopt;
        bits.push_back(second);
        at += 2 * half;
    }
    // RC5's first bit is the lead pulse.
    if (!rc6) {
        if (!bits.front())
            return std::nullopt;
        bits.erase(bits.begin());
    }
    return bits;
}

LircRemote remoteOf(const Layout &layout, int bits, const Timing &timing)
{
    LircRemote remote;
    remote.flags = (timing.constLength ? LircConstLength : 0u)
                   | (layout.coding == Coding::Rc5   ? LircRc5
                      : layout.coding == Coding::Rc6 ? LircRc6
                                                     : LircSpaceEnc);
    remote.bits = bits;
    remote.header = layout.header;
    remote.one = layout.one;
    remote.zero = layout.zero;
    remote.plead = layout.plead;
    remote.ptrail = layout.ptrail;
    remote.gap = timing.gap;
    if (layout.coding == Coding::Rc6)
        remote.rc6Mask = quint64(1) << (bits - 1 - Rc6TrailerIndex);
    return remote;
}

// The protocol's own frame for the signal's one decoded frame, read back as bits.
std::optional<LaidCode> laidCode(const ExportSignal &signal)
{
    const std::vector<IrDecode::Frame> frames =
        IrDecode::decodeTrain(IrDecode::trainFromDurations(signal.us));
    if (frames.size() != 1 || !frames.front().valid || frames.front().repeat)
        return std::nullopt;
    const Layout *layout = layoutOf(frames.front().protocol);
    if (!layout)
        return std::nullopt;
    const std::vector<double> ideal = IrDecode::encode(frames.front().protocol, frames.front().fields);
    if (ideal.size() < 2 || ideal.size() % 2)
        return std::nullopt;
    const auto bits = layout->coding == Coding::Pairs ? pairBits(ideal, *layout) : halfBits(ideal, *layout);
    if (!bits || bits->empty() || bits->size() > 64)
        return std::nullopt;
    LaidCode code;
    code.layout = layout;
    code.bits = *bits;
    double length = 0;
    for (double d : ideal)
        length += d;
    code.lengthUs = std::llround(length);
    code.trailingUs = std::llround(ideal.back());
    code.ideal = ideal;
    return code;
}

// What lircd will send must be the protocol's frame, to the microsecond.
bool sentAsIdeal(const LaidCode &code, const Timing &timing)
{
    const std::vector<double> sent = lircPress(remoteOf(*code.layout, int(code.bits.size()), timing),
                                               {valueOf(code.bits, 0, code.bits.size())});
    if (sent.size() != code.ideal.size())
        return false;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (std::abs(sent[i] - code.ideal[i]) > 1)
            return false;
    }
    return true;
}

// The one timing all codes can share, if there is one.
std::optional<Timing> sharedTiming(const std::vector<LaidCode> &laid)
{
    const auto all = [&](auto same) { return std::all_of(laid.begin(), laid.end(), same); };
    std::optional<Timing> timing;
    if (all([&](const LaidCode &c) { return c.lengthUs == laid.front().lengthUs; }))
        timing = Timing{true, laid.front().lengthUs};
    else if (all([&](const LaidCode &c) { return c.trailingUs == laid.front().trailingUs; }))
        timing = Timing{false, laid.front().trailingUs};
    if (timing && all([&](const LaidCode &c) { return sentAsIdeal(c, *timing); }))
        return timing;
    return std::nullopt;
}

QByteArray hexOf(quint64 value, int bits)
{
    return "0x" + QByteArray::number(value, 16).toUpper().rightJustified(std::max(1, (bits + 3) / 4), '0');
}

QByteArray pairLine(const char *key, const LircPair &pair)
{
    return QByteArray("  ") + QByteArray(key).leftJustified(13)
           + QByteArray::number(pair.pulse).rightJustified(6) + ' '
           + QByteArray::number(pair.space).rightJustified(6) + '\n';
}

QByteArray valueLine(const char *key, const QByteArray &value)
{
    return QByteArray("  ") + QByteArray(key).leftJustified(16) + value + '\n';
}

} // namespace

ExportResult writeLirc(const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    std::vector<LaidCode> laid;
    for (const ExportSignal &signal : signalList) {
        const std::optional<LaidCode> code = laidCode(signal);
        if (!code || code->layout != (laid.empty() ? code->layout : laid.front().layout)
            || code->bits.size() != (laid.empty() ? code->bits.size() : laid.front().bits.size()))
            return writeLircRawCodes(signalList, remoteName);
        laid.push_back(*code);
    }
    const std::optional<Timing> timing = laid.empty() ? std::nullopt : sharedTiming(laid);
    if (!timing)
        return writeLircRawCodes(signalList, remoteName);

    ExportResult result;
    const std::vector<QByteArray> names = lircCodeNames(signalList, result.warnings);
    const std::vector<LircGroup> groups = lircGroups(signalList, lircRemoteName(remoteName), result.warnings);
    const Layout &layout = *laid.front().layout;
    const int allBits = int(laid.front().bits.size());
    QByteArray &t = result.text;
    for (const LircGroup &group : groups) {
        // The address goes in pre_data when the remote's codes share it.
        int preBits = layout.addressBits;
        for (size_t index : group.members) {
            if (valueOf(laid[index].bits, 0, preBits)
                != valueOf(laid[group.members.front()].bits, 0, preBits))
                preBits = 0;
        }
        const int bits = allBits - preBits;
        if (!t.isEmpty())
            t += '\n';
        const LircRemote remote = remoteOf(layout, bits + preBits, *timing);
        t += "begin remote\n";
        t += valueLine("name", group.remoteName);
        t += valueLine("bits", QByteArray::number(bits));
        t += valueLine("flags", QByteArray(layout.coding == Coding::Rc5   ? "RC5"
                                           : layout.coding == Coding::Rc6 ? "RC6"
                                                                          : "SPACE_ENC")
                                    + (timing->constLength ? "|CONST_LENGTH" : ""));
        t += valueLine("eps", "30");
        t += valueLine("aeps", "100");
        t += '\n';
        if (layout.header.present())
            t += pairLine("header", layout.header);
        t += pairLine("one", layout.one);
        t += pairLine("zero", layout.zero);
        if (layout.plead > 0)
            t += valueLine("plead", QByteArray::number(layout.plead));
        if (layout.ptrail > 0)
            t += valueLine("ptrail", QByteArray::number(layout.ptrail));
        if (layout.repeat.present())
            t += pairLine("repeat", layout.repeat);
        if (preBits > 0) {
            t += valueLine("pre_data_bits", QByteArray::number(preBits));
            t += valueLine("pre_data", hexOf(valueOf(laid[group.members.front()].bits, 0, preBits), preBits));
        }
        if (remote.rc6Mask)
            t += valueLine("rc6_mask", hexOf(remote.rc6Mask, allBits));
        t += valueLine("gap", QByteArray::number(timing->gap));
        t += valueLine("toggle_bit_mask", "0x0");
        t += lircCarrierLines(group);
        t += "\n  begin codes\n";
        for (size_t index : group.members) {
            t += "    " + names[index].leftJustified(24) + ' '
                 + hexOf(valueOf(laid[index].bits, size_t(preBits), size_t(bits)), bits) + '\n';
        }
        t += "  end codes\n";
        t += "end remote\n";
    }
    return result;
}

ExportResult writeLircRaw(const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    return writeLircRawCodes(signalList, remoteName);
}

} // namespace IrFormats
