// Writes signals as raw codes of lircd.conf: each code's pulses and spaces as they are.

#include "formats/lirc_writing.h"

#include <algorithm>

namespace IrFormats {

namespace {

// lircd ends a code at a space of about 70 % of the remote's gap or more, so the gap is
// the shortest trailing gap among the remote's codes: every code then ends where it does.
qint64 remoteGap(const std::vector<ExportSignal> &signalList, const LircGroup &group)
{
    // Zero stands for no trailing gap found yet.
    qint64 gap = 0;
    for (size_t index : group.members) {
        const std::vector<double> &us = signalList[index].us;
        // Durations alternate from a pulse, so an even count ends in a space and an odd one has no
        // trailing gap to offer. With gaps of 40000 and 25000 the remote gets 25000.
        if (us.size() % 2 == 0 && !us.empty()) {
            const qint64 trailing = std::min(wholeUs(us.back()), LircLongestUs);
            gap = gap == 0 ? trailing : std::min(gap, trailing);
        }
    }
    // When no code ends in a space, the remote still gets a gap, of 100000 µs.
    return gap > 0 ? gap : 100000;
}

} // namespace

// Writes one remote for each group. Group members are indexes into signalList, and names uses the
// same indexes, so neither list may be reordered or filtered in between.
ExportResult writeLircRawCodes(const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    ExportResult result;
    const std::vector<QByteArray> names = lircCodeNames(signalList, result.warnings);
    const std::vector<LircGroup> groups = lircGroups(signalList, lircRemoteName(remoteName), result.warnings);
    // Without a group the text stays empty and the warning tells why.
    if (groups.empty()) {
        result.warnings +=
            QStringLiteral("no code to write: a LIRC remote needs at least one code with pulses");
        return result;
    }
    QByteArray &t = result.text;
    for (const LircGroup &group : groups) {
        if (!t.isEmpty())
            t += '\n';
        t += "begin remote\n";
        t += "  name  " + group.remoteName + '\n';
        t += "  flags RAW_CODES\n";
        t += "  eps            30\n";
        t += "  aeps          100\n";
        t += "  gap          " + QByteArray::number(remoteGap(signalList, group)) + '\n';
        t += lircCarrierLines(group);
        t += "\n  begin raw_codes\n";
        for (size_t index : group.members) {
            const ExportSignal &signal = signalList[index];
            Values values = pulsesToLastMark(signal.us);
            // Counted before the values are cut, since afterwards none would be over the limit and
            // the warning would be lost.
            const auto tooLong =
                std::count_if(values.begin(), values.end(), [](qint64 v) { return v > LircLongestUs; });
            if (tooLong > 0) {
                result.warnings +=
                    named(signal, QStringLiteral("%1 durations over %2 µs: lircd holds at most %2 "
                                                 "(written as %2)")
                                      .arg(tooLong)
                                      .arg(LircLongestUs));
                // Only the written copy is shortened; the caller's signal keeps its durations.
                for (qint64 &value : values)
                    value = std::min(value, LircLongestUs);
            }
            // This only warns: the code is still written in full, because sending it works.
            if (values.size() > size_t(LircReceiveDurations))
                result.warnings +=
                    named(signal, QStringLiteral("%1 durations: lircd can send it but receives at most %2")
                                      .arg(values.size())
                                      .arg(LircReceiveDurations));
            t += "\n    name " + names[index] + '\n';
            t += "      " + joined(values, " ", 8, "      ") + '\n';
        }
        t += "\n  end raw_codes\n";
        t += "end remote\n";
    }
    return result;
}

} // namespace IrFormats
