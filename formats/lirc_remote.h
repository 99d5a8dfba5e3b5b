#pragma once

// A remote of a lircd.conf as lircd holds it once read, and the pulses lircd sends for
// one of its codes. Internal to the formats.

#include "formats/format_text.h"

#include <QByteArray>

#include <vector>

namespace IrFormats {

// The flags of lircd.conf that change what is sent; SHIFT_ENC is LIRC's older name for RC5.
enum LircFlag : unsigned {
    LircRawCodes = 1u << 0,
    LircRc5 = 1u << 1,
    LircRc6 = 1u << 2,
    LircRcmm = 1u << 3,
    LircSpaceEnc = 1u << 4,
    LircSpaceFirst = 1u << 5,
    LircGoldstar = 1u << 6,
    LircGrundig = 1u << 7,
    LircBo = 1u << 8,
    LircSerial = 1u << 9,
    LircXmp = 1u << 10,
    LircReverse = 1u << 11,
    LircNoHeadRep = 1u << 12,
    LircNoFootRep = 1u << 13,
    LircConstLength = 1u << 14,
    LircRepeatHeader = 1u << 15,
    LircRepeatPre = 1u << 16,
};

// The flag a name in a flags line stands for, case-insensitive; 0 when LIRC has none.
unsigned lircFlag(QByteArrayView name);

struct LircPair {
    qint64 pulse = 0;
    qint64 space = 0;
    // LIRC uses a pair only when both halves are above 0.
    bool present() const { return pulse > 0 && space > 0; }
};

struct LircRemote {
    QByteArray name;
    unsigned flags = 0;
    int bits = 0;
    LircPair header, one, zero, foot, repeat, pre, post;
    qint64 plead = 0;
    qint64 ptrail = 0;
    int preDataBits = 0;
    quint64 preData = 0;
    int postDataBits = 0;
    quint64 postData = 0;
    qint64 gap = 0;
    // A second gap ("gap MIN MAX"); 0 when the file gives one.
    qint64 gap2 = 0;
    qint64 repeatGap = 0;
    int minRepeat = 0;
    quint64 toggleBitMask = 0;
    // LIRC's older form of the mask: the bit's place counted from the first bit sent, from 1.
    int toggleBit = 0;
    quint64 rc6Mask = 0;
    // Which toggle bits lircd sends set on the first press.
    quint64 toggleBitMaskState = 0;
    int frequency = 38000;
    // Percent; 0 when the file names none.
    int dutyCycle = 0;

    int allBits() const { return preDataBits + bits + postDataBits; }
    qint64 minGap() const { return gap2 > 0 ? std::min(gap, gap2) : gap; }
    bool isBiphase() const { return flags & (LircRc5 | LircRc6); }
};

// Brings a remote and its code lines to the state lircd gives them once the file is read:
// codes, pre_data and post_data cut to their bit counts, REVERSE applied (to each line's
// first code, as lircd does), toggle_bit made a mask, the toggle bits' start taken from
// the first code.
void settleRemote(LircRemote &remote, std::vector<std::vector<quint64>> &codeLines);

// Why lircd cannot send codes of this remote, or an empty string when it can.
QString unsendableReason(const LircRemote &remote);

// The durations lircd sends for one press of a code, from a pulse, each frame followed by
// the gap lircd waits after it: the code, then each further code of its line, then the
// min_repeat repeats. codes holds the line's codes as settleRemote leaves them.
std::vector<double> lircPress(const LircRemote &remote, const std::vector<quint64> &codes);

} // namespace IrFormats
