#pragma once

// What the two lircd.conf writers share: names lircd takes, and codes parted into
// remotes by carrier, since a LIRC remote has one frequency. Internal to the formats.

#include "formats/format_text.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace IrFormats {

// lircd reads a line of at most 1024 bytes; a name stays well within it.
constexpr int LircNameBytes = 200;
// lircd's receive buffer: a longer code can be sent but is never recognised.
constexpr int LircReceiveDurations = 512;
// The longest duration lircd holds (its pulse mask).
constexpr qint64 LircLongestUs = 0xFFFFFF;

// Each signal's name as lircd reads it: whitespace, control characters and a leading '#'
// become '_', an empty name becomes KEY_<n>, and names stay unique. Each change is a
// warning.
std::vector<QByteArray> lircCodeNames(const std::vector<ExportSignal> &signalList, QStringList &warnings);
// The remote's name, made as a code's is.
QByteArray lircRemoteName(const QString &name);

struct LircGroup {
    QByteArray remoteName;
    int carrierHz = 38000;
    // Percent; 0 for LIRC's usual duty cycle.
    int dutyPercent = 0;
    std::vector<size_t> members;
};

// The signals with pulses, parted by carrier and duty cycle, the first group taking
// remoteName and the others remoteName_<carrier>Hz (and _<duty>pct when only the duty
// cycle differs). A duty cycle LIRC cannot hold exactly is a warning.
std::vector<LircGroup> lircGroups(const std::vector<ExportSignal> &signalList, const QByteArray &remoteName,
                                  QStringList &warnings);

// "  frequency 38000\n" and "  duty_cycle 33\n" when it has one.
QByteArray lircCarrierLines(const LircGroup &group);

// Writes raw codes; the normal writer falls back to it.
ExportResult writeLircRawCodes(const std::vector<ExportSignal> &signalList, const QString &remoteName);

} // namespace IrFormats
