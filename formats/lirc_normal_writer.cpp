// Writes decoded codes as the normal lircd.conf irrecord writes: the protocol's timings
// once (header, one, zero, trail, gap), the address as pre_data and each code as a hex
// number. Used when every signal is one frame of the same pulse-coded protocol; otherwise
// the codes are written raw.

#include "lirc_remote.h"
#include "lirc_writing.h"

#include "ir_decode.h"

#include <cmath>
#include <optional>

namespace IrFormats {

namespace {

// A protocol's bits as LIRC sends them: each bit a pulse and a space.
struct PairLayout {
    const char *family;
    QStringList protocols;
    LircPair header, one, zero;
    qint64 ptrail;
    // Leading bits that name the device, written as pre_data when all codes share them.
    int addressBits;
    // The NEC repeat code lircd sends while a key is held.
    LircPair repeat;
};

const std::vector<PairLayout> &layouts()
{
    static const std::vector<PairLayout> all = {
        {"NEC", {QStringLiteral("NEC"), QStringLiteral("NECext")}, {8960, 4480}, {560, 1680}, {560, 560}, 560, 16,
         {8960, 2240}},
        {"Samsung32", {QStringLiteral("Samsung32")}, {4480, 4480}, {560, 1680}, {560, 560}, 560, 16, {}},
        {"JVC", {QStringLiteral("JVC")}, {8432, 4216}, {527, 1581}, {527, 527}, 527, 8, {}},
        {"SIRC", {QStringLiteral("SIRC"), QStringLiteral("SIRC15"), QStringLiteral("SIRC20")}, {2400, 600},
         {1200, 600}, {600, 600}, 0, 0, {}},
        {"Kaseikyo", {QStringLiteral("Kaseikyo"), QStringLiteral("Panasonic")}, {3456, 1728}, {432, 1296}, {432, 432},
         432, 24, {}},
    };
    return all;
}

const PairLayout *layoutOf(const QString &protocol)
{
    for (const PairLayout &layout : layouts()) {
        if (layout.protocols.contains(protocol))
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

// A code in a layout: its bits in the order they are sent, and the frame's whole length.
struct LaidCode {
    const PairLayout *layout = nullptr;
    std::vector<bool> bits;
    qint64 lengthUs = 0;
};

// The protocol's own frame for the signal's one decoded frame, read back as bits.
std::optional<LaidCode> laidCode(const ExportSignal &signal)
{
    IrDecode::PulseTrain train;
    for (size_t i = 0; i < signal.us.size(); ++i)
        train.pulses.push_back({i % 2 == 0, signal.us[i], int(i)});
    const std::vector<IrDecode::Frame> frames = IrDecode::decodeTrain(train);
    if (frames.size() != 1 || !frames.front().valid || frames.front().repeat)
        return std::nullopt;
    const PairLayout *layout = layoutOf(frames.front().protocol);
    if (!layout)
        return std::nullopt;
    const std::vector<double> ideal = IrDecode::encode(frames.front().protocol, frames.front().fields);
    const size_t pairsStart = 2;
    const size_t end = ideal.size() - (layout->ptrail > 0 ? 2 : 0);
    if (ideal.size() < 4 || ideal.size() % 2 || !near(ideal[0], layout->header.pulse) ||
        !near(ideal[1], layout->header.space) || end <= pairsStart)
        return std::nullopt;
    LaidCode code;
    code.layout = layout;
    for (size_t i = pairsStart; i < end; i += 2) {
        // Without a trail the last bit's space runs into the gap: its pulse tells it.
        const bool spaceCounts = layout->ptrail > 0 || i + 2 < end;
        const auto matches = [&](const LircPair &pair) {
            return near(ideal[i], pair.pulse) && (!spaceCounts || near(ideal[i + 1], pair.space));
        };
        if (matches(layout->one))
            code.bits.push_back(true);
        else if (matches(layout->zero))
            code.bits.push_back(false);
        else
            return std::nullopt;
    }
    if (layout->ptrail > 0 && !near(ideal[end], layout->ptrail))
        return std::nullopt;
    double length = 0;
    for (double d : ideal)
        length += d;
    code.lengthUs = std::llround(length);
    // What lircd will send must be the protocol's frame, to the microsecond.
    LircRemote remote;
    remote.flags = LircSpaceEnc | LircConstLength;
    remote.bits = int(code.bits.size());
    remote.header = layout->header;
    remote.one = layout->one;
    remote.zero = layout->zero;
    remote.ptrail = layout->ptrail;
    remote.gap = code.lengthUs;
    const std::vector<double> sent = lircPress(remote, {valueOf(code.bits, 0, code.bits.size())});
    if (sent.size() != ideal.size())
        return std::nullopt;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (std::abs(sent[i] - ideal[i]) > 1)
            return std::nullopt;
    }
    return code;
}

QByteArray hexOf(quint64 value, int bits)
{
    return "0x" + QByteArray::number(value, 16).toUpper().rightJustified(std::max(1, (bits + 3) / 4), '0');
}

QByteArray pairLine(const char *key, const LircPair &pair)
{
    return QByteArray("  ") + QByteArray(key).leftJustified(13) + QByteArray::number(pair.pulse).rightJustified(6) + ' ' +
           QByteArray::number(pair.space).rightJustified(6) + '\n';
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
        if (!code || code->layout != (laid.empty() ? code->layout : laid.front().layout) ||
            code->bits.size() != (laid.empty() ? code->bits.size() : laid.front().bits.size()) ||
            code->lengthUs != (laid.empty() ? code->lengthUs : laid.front().lengthUs))
            return writeLircRawCodes(signalList, remoteName);
        laid.push_back(*code);
    }
    if (laid.empty())
        return writeLircRawCodes(signalList, remoteName);

    ExportResult result;
    const std::vector<QByteArray> names = lircCodeNames(signalList, result.warnings);
    const std::vector<LircGroup> groups = lircGroups(signalList, lircRemoteName(remoteName), result.warnings);
    const PairLayout &layout = *laid.front().layout;
    const int allBits = int(laid.front().bits.size());
    QByteArray &t = result.text;
    for (const LircGroup &group : groups) {
        // The address goes in pre_data when the remote's codes share it.
        int preBits = layout.addressBits;
        for (size_t index : group.members) {
            if (valueOf(laid[index].bits, 0, preBits) != valueOf(laid[group.members.front()].bits, 0, preBits))
                preBits = 0;
        }
        const int bits = allBits - preBits;
        if (!t.isEmpty())
            t += '\n';
        t += "begin remote\n";
        t += valueLine("name", group.remoteName);
        t += valueLine("bits", QByteArray::number(bits));
        t += valueLine("flags", "SPACE_ENC|CONST_LENGTH");
        t += valueLine("eps", "30");
        t += valueLine("aeps", "100");
        t += '\n';
        t += pairLine("header", layout.header);
        t += pairLine("one", layout.one);
        t += pairLine("zero", layout.zero);
        if (layout.ptrail > 0)
            t += valueLine("ptrail", QByteArray::number(layout.ptrail));
        if (layout.repeat.present())
            t += pairLine("repeat", layout.repeat);
        if (preBits > 0) {
            t += valueLine("pre_data_bits", QByteArray::number(preBits));
            t += valueLine("pre_data", hexOf(valueOf(laid[group.members.front()].bits, 0, preBits), preBits));
        }
        t += valueLine("gap", QByteArray::number(laid.front().lengthUs));
        t += valueLine("toggle_bit_mask", "0x0");
        t += lircCarrierLines(group);
        t += "\n  begin codes\n";
        for (size_t index : group.members) {
            t += "    " + names[index].leftJustified(24) + ' ' +
                 hexOf(valueOf(laid[index].bits, size_t(preBits), size_t(bits)), bits) + '\n';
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
