/*
 * Turns signal names into words lircd can read and sorts signals into remotes that each have one
 * carrier and one duty cycle. Names come back as one entry per signal, the ones without pulses
 * included, while groups hold indexes into the same signal list, so both must be made from the
 * same unchanged list to match up. Changed names, skipped signals and rounded duty cycles do not
 * stop the work: they are added to the caller's warnings.
 */
#include "formats/lirc_writing.h"

#include <QSet>

#include <cmath>

namespace IrFormats {

namespace {

// lircd splits its lines at spaces and tabs and ends a code line at a word starting with
// '#'; anything else, UTF-8 included, is part of a name.
QByteArray lircWord(const QString &name)
{
    QByteArray word = name.toUtf8();
    for (qsizetype i = 0; i < word.size(); ++i) {
        // Without the cast, a signed char would make UTF-8 bytes negative, and they would count as
        // below the space and turn into '_'.
        const auto c = static_cast<unsigned char>(word[i]);
        if (c <= ' ' || c == 0x7F || (i == 0 && c == '#'))
            word[i] = '_';
    }
    if (word.size() > LircNameBytes) {
        word.truncate(LircNameBytes);
        // Not to end in the middle of a UTF-8 character.
        while (!word.isEmpty() && (static_cast<unsigned char>(word.back()) & 0xC0) == 0x80)
            word.chop(1);
        if (!word.isEmpty() && static_cast<unsigned char>(word.back()) >= 0xC0)
            word.chop(1);
    }
    return word;
}

} // namespace

std::vector<QByteArray> lircCodeNames(const std::vector<ExportSignal> &signalList, QStringList &warnings)
{
    std::vector<QByteArray> names;
    QSet<QByteArray> taken;
    for (size_t i = 0; i < signalList.size(); ++i) {
        const ExportSignal &signal = signalList[i];
        QByteArray name = lircWord(signal.name);
        // The number is the signal's place in the list, so an unnamed third signal becomes KEY_3.
        // No warning follows, since there was no name to change.
        if (name.isEmpty())
            name = "KEY_" + QByteArray::number(qulonglong(i + 1));
        const QByteArray wanted = name;
        // Suffixes are tried on the wanted name, not on the last attempt: three codes called Power
        // become Power, Power_2 and Power_3.
        for (int n = 2; taken.contains(name); ++n)
            name = wanted + '_' + QByteArray::number(n);
        taken.insert(name);
        if (!signal.name.isEmpty() && name != signal.name.toUtf8())
            warnings += named(
                signal,
                QStringLiteral("written as %1: %2")
                    .arg(QString::fromUtf8(name),
                         name != wanted ? QStringLiteral("another code has the same name")
                         : wanted.size() == LircNameBytes
                             ? QStringLiteral("lircd reads names of at most %1 bytes").arg(LircNameBytes)
                             : QStringLiteral("LIRC names hold no spaces, control characters "
                                              "or leading '#'")));
        names.push_back(name);
    }
    return names;
}

QByteArray lircRemoteName(const QString &name)
{
    const QByteArray word = lircWord(name);
    return word.isEmpty() ? QByteArray("kesmora") : word;
}

std::vector<LircGroup> lircGroups(const std::vector<ExportSignal> &signalList, const QByteArray &remoteName,
                                  QStringList &warnings)
{
    std::vector<LircGroup> groups;
    for (size_t i = 0; i < signalList.size(); ++i) {
        const ExportSignal &signal = signalList[i];
        if (signal.us.empty()) {
            warnings += named(
                signal, QStringLiteral("no pulses: not written, a LIRC code starts and ends with a pulse"));
            continue;
        }
        const double percent = signal.dutyCycle * 100;
        // A set duty cycle stays at 1 or more, because 0 means none: 0.004 is 0.4 %, rounds to 0
        // and is written as 1.
        const int dutyPercent = signal.dutyCycle > 0 ? std::clamp(int(std::lround(percent)), 1, 100) : 0;
        if (signal.dutyCycle > 0 && std::abs(percent - dutyPercent) > 1e-6)
            warnings +=
                named(signal, QStringLiteral("duty cycle %1 %: LIRC holds whole percent (written as %2 %)")
                                  .arg(percent, 0, 'g', 6)
                                  .arg(dutyPercent));
        auto group = std::find_if(groups.begin(), groups.end(), [&](const LircGroup &g) {
            return g.carrierHz == signal.carrierHz && g.dutyPercent == dutyPercent;
        });
        if (group == groups.end()) {
            LircGroup fresh;
            fresh.carrierHz = signal.carrierHz;
            fresh.dutyPercent = dutyPercent;
            fresh.remoteName = remoteName;
            if (!groups.empty()) {
                // Looked up before the new group is added, or it would find itself. After a first
                // group of 38000 Hz at 33 %, one of 40000 Hz gets _40000Hz and one of 38000 Hz at
                // 50 % gets _38000Hz_50pct.
                const bool sameCarrier = std::any_of(groups.begin(), groups.end(), [&](const LircGroup &g) {
                    return g.carrierHz == signal.carrierHz;
                });
                fresh.remoteName += '_' + QByteArray::number(signal.carrierHz) + "Hz";
                if (sameCarrier)
                    fresh.remoteName += '_' + QByteArray::number(dutyPercent) + "pct";
            }
            groups.push_back(fresh);
            // Adding to the vector may move its elements, so the iterator is taken afresh.
            group = groups.end() - 1;
        }
        group->members.push_back(i);
    }
    return groups;
}

QByteArray lircCarrierLines(const LircGroup &group)
{
    QByteArray lines = "  frequency    " + QByteArray::number(group.carrierHz) + '\n';
    if (group.dutyPercent > 0)
        lines += "  duty_cycle   " + QByteArray::number(group.dutyPercent) + '\n';
    return lines;
}

} // namespace IrFormats
