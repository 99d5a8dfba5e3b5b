// What lircd sends for a code of a remote that describes its protocol: header, lead,
// pre_data, the code's bits, post_data, trail and foot, then the gap, as lircd builds its
// send buffer (a pulse after a pulse, or a space after a space, merge into one).

#include "formats/lirc_remote.h"

#include <QtGlobal>

namespace IrFormats {

namespace {

struct LircFlagName {
    const char *name;
    unsigned flag;
};

constexpr LircFlagName FlagNames[] = {
    {"RAW_CODES", LircRawCodes},
    {"RC5", LircRc5},
    {"SHIFT_ENC", LircRc5},
    {"RC6", LircRc6},
    {"RCMM", LircRcmm},
    {"SPACE_ENC", LircSpaceEnc},
    {"SPACE_FIRST", LircSpaceFirst},
    {"GOLDSTAR", LircGoldstar},
    {"GRUNDIG", LircGrundig},
    {"BO", LircBo},
    {"SERIAL", LircSerial},
    {"XMP", LircXmp},
    {"REVERSE", LircReverse},
    {"NO_HEAD_REP", LircNoHeadRep},
    {"NO_FOOT_REP", LircNoFootRep},
    {"CONST_LENGTH", LircConstLength},
    {"REPEAT_HEADER", LircRepeatHeader},
    {"REPEAT_PRE", LircRepeatPre},
};

quint64 lowBits(int bits)
{
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

quint64 reversed(quint64 value, int bits)
{
    quint64 out = 0;
    for (int i = 0; i < bits; ++i, value >>= 1)
        out = (out << 1) | (value & 1);
    return out;
}

int bitsSet(quint64 value)
{
    int count = 0;
    for (; value; value &= value - 1)
        ++count;
    return count;
}

// lircd's send buffer: a space before the first pulse is dropped; the space after the
// last pulse of a frame is not sent, the gap takes its place.
class SendBuffer {
public:
    // A duration of 0 sends nothing: it neither ends the pending space nor the pulse.
    void pulse(qint64 us)
    {
        if (us <= 0)
            return;
        if (pendingSpace > 0) {
            put(pendingSpace);
            pendingSpace = 0;
        }
        pendingPulse += us;
    }
    void space(qint64 us)
    {
        if (us <= 0 || (durations.empty() && pendingPulse == 0))
            return;
        if (pendingPulse > 0) {
            put(pendingPulse);
            pendingPulse = 0;
        }
        pendingSpace += us;
    }
    // The frame's last pulse is in; returns the frame's length as lircd counts it.
    qint64 endFrame()
    {
        if (pendingPulse > 0)
            put(pendingPulse);
        pendingPulse = 0;
        pendingSpace = 0;
        const qint64 length = frameSum;
        frameSum = 0;
        return length;
    }
    void gap(qint64 us)
    {
        if (us > 0 && !durations.empty())
            durations.push_back(double(us));
    }
    // lircd counts the header out of a CONST_LENGTH frame that repeats without it.
    void uncount(qint64 us) { frameSum -= us; }
    std::vector<double> durations;

private:
    void put(qint64 us)
    {
        durations.push_back(double(us));
        frameSum += us;
    }
    qint64 pendingPulse = 0;
    qint64 pendingSpace = 0;
    qint64 frameSum = 0;
};

class Sender {
public:
    Sender(const LircRemote &remote, SendBuffer &buffer)
        : r(remote)
        , out(buffer)
    {
    }

    void code(quint64 code, bool repeat)
    {
        if (!repeat || !(r.flags & LircNoHeadRep))
            header();
        lead();
        if (r.preDataBits > 0) {
            data(r.preData, r.preDataBits, 0);
            if (r.pre.present())
                pair(r.pre);
        }
        data(code, r.bits, r.preDataBits);
        if (r.postDataBits > 0) {
            if (r.post.present())
                pair(r.post);
            data(r.postData, r.postDataBits, r.preDataBits + r.bits);
        }
        trail();
        if ((!repeat || !(r.flags & LircNoFootRep)) && r.foot.present()) {
            out.space(r.foot.space);
            out.pulse(r.foot.pulse);
        }
        if (!repeat && (r.flags & LircNoHeadRep) && (r.flags & LircConstLength))
            out.uncount(r.header.pulse + r.header.space);
    }

    void repeatCode()
    {
        if ((r.flags & LircRepeatHeader) && r.header.present())
            header();
        lead();
        pair(r.repeat);
        trail();
    }

private:
    void header()
    {
        if (r.header.present())
            pair(r.header);
    }
    void lead()
    {
        if (r.plead > 0)
            out.pulse(r.plead);
    }
    void trail()
    {
        if (r.ptrail > 0)
            out.pulse(r.ptrail);
    }
    void pair(const LircPair &p)
    {
        out.pulse(p.pulse);
        out.space(p.space);
    }

    // Bits go out first bit first; mask follows each bit's place among all the remote's
    // bits, where the toggle and RC6 masks point.
    void data(quint64 value, int bits, int done)
    {
        value = reversed(value, bits);
        const int toggleBits = bitsSet(r.toggleBitMask);
        quint64 mask = quint64(1) << (r.allBits() - 1 - done);
        for (int i = 0; i < bits; ++i, mask >>= 1, value >>= 1) {
            if (r.toggleBitMask && (mask & r.toggleBitMask)) {
                if (toggleBits == 1)
                    value = (value & ~quint64(1)) | ((r.toggleBitMaskState & mask) ? 1 : 0);
                else if (r.toggleBitMaskState & mask)
                    value ^= 1;
            }
            // RC6's trailer bit lasts twice as long.
            const bool doubled = mask & r.rc6Mask;
            if (value & 1) {
                if (r.isBiphase() || (r.flags & LircSpaceFirst)) {
                    const qint64 times = doubled && r.isBiphase() ? 2 : 1;
                    out.space(times * r.one.space);
                    out.pulse(times * r.one.pulse);
                } else {
                    out.pulse(r.one.pulse);
                    out.space(r.one.space);
                }
            } else if (doubled || !(r.flags & LircSpaceFirst)) {
                const qint64 times = doubled ? 2 : 1;
                out.pulse(times * r.zero.pulse);
                out.space(times * r.zero.space);
            } else {
                out.space(r.zero.space);
                out.pulse(r.zero.pulse);
            }
        }
    }

    const LircRemote &r;
    SendBuffer &out;
};

} // namespace

unsigned lircFlag(QByteArrayView name)
{
    for (const LircFlagName &flag : FlagNames) {
        if (name.compare(QByteArrayView(flag.name), Qt::CaseInsensitive) == 0)
            return flag.flag;
    }
    return 0;
}

void settleRemote(LircRemote &remote, std::vector<std::vector<quint64>> &codeLines)
{
    remote.preData &= lowBits(remote.preDataBits);
    remote.postData &= lowBits(remote.postDataBits);
    for (std::vector<quint64> &line : codeLines) {
        for (quint64 &code : line)
            code &= lowBits(remote.bits);
    }
    if (remote.flags & LircReverse) {
        remote.preData = reversed(remote.preData, remote.preDataBits);
        remote.postData = reversed(remote.postData, remote.postDataBits);
        for (std::vector<quint64> &line : codeLines) {
            if (!line.empty())
                line.front() = reversed(line.front(), remote.bits);
        }
    }
    const int all = remote.allBits();
    if (remote.toggleBit > 0 && remote.toggleBit <= all && all <= 64) {
        const quint64 bit = quint64(1) << (all - remote.toggleBit);
        if ((remote.flags & LircRc6) && remote.rc6Mask == 0)
            remote.rc6Mask = bit;
        if (remote.toggleBitMask == 0)
            remote.toggleBitMask = bit;
    }
    remote.toggleBitMaskState = 0;
    if (remote.toggleBitMask && !codeLines.empty() && !codeLines.front().empty()) {
        // lircd starts from the first code's toggle bits, turned to 0 when any is set.
        remote.toggleBitMaskState = codeLines.front().front() & remote.toggleBitMask;
        if (remote.toggleBitMaskState)
            remote.toggleBitMaskState ^= remote.toggleBitMask;
        // Each press turns the toggle bits over before it is sent, the first one too.
        remote.toggleBitMaskState ^= remote.toggleBitMask;
    }
}

QString unsendableReason(const LircRemote &remote)
{
    if (remote.flags & (LircGoldstar | LircGrundig | LircBo | LircSerial))
        return QStringLiteral("a protocol lircd cannot send (GOLDSTAR, GRUNDIG, BO or SERIAL)");
    if (remote.flags & (LircRcmm | LircXmp))
        return QStringLiteral("an RCMM or XMP remote, which this program does not read");
    if (remote.allBits() > 64)
        return QStringLiteral("more than 64 bits in pre_data_bits, bits and post_data_bits");
    if (remote.bits <= 0)
        return QStringLiteral("no bits: a remote with codes needs bits above 0");
    const bool oneSent = remote.one.pulse > 0 || remote.one.space > 0;
    const bool zeroSent = remote.zero.pulse > 0 || remote.zero.space > 0;
    if (!oneSent || !zeroSent)
        return QStringLiteral("no timings for one and zero: a key map for a kernel driver "
                              "(such as devinput), not a remote lircd can send");
    return {};
}

std::vector<double> lircPress(const LircRemote &remote, const std::vector<quint64> &codes)
{
    SendBuffer buffer;
    Sender sender(remote, buffer);
    const bool hasRepeat = remote.repeat.present();
    int repeatsLeft = remote.minRepeat;
    size_t next = 0;
    bool repeat = false;
    for (;;) {
        const bool repeatFrame = repeat && hasRepeat;
        if (repeatFrame)
            sender.repeatCode();
        else
            sender.code(codes[std::min(next, codes.size() - 1)], repeat);
        const qint64 length = buffer.endFrame();
        qint64 gap = remote.minGap();
        if (repeatFrame && remote.repeatGap > 0)
            gap = remote.repeatGap;
        else if ((remote.flags & LircConstLength) && remote.minGap() > length)
            gap = remote.minGap() - length;
        buffer.gap(gap);
        // lircd goes on through the line's further codes, then the repeats min_repeat asks for.
        ++next;
        const bool moreCodes = next < codes.size();
        if (!moreCodes && repeatsLeft <= 0)
            break;
        if (!moreCodes)
            --repeatsLeft;
        repeat = true;
    }
    return buffer.durations;
}

} // namespace IrFormats
