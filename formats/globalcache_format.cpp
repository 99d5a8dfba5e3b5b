// Global Caché sendir commands.

#include "formats/format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

// Takes one signal from each line that is not blank and turns its cycle counts back into
// microseconds with the frequency on that same line. The first bad line ends the read with an
// error in place of the signals gathered so far.
ImportResult readGlobalCache(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::GlobalCache;
    for (const Line &line : linesOf(content)) {
        const QByteArrayView text = trimmed(line.text);
        if (text.isEmpty())
            continue;
        // Blanks separate fields as well as commas, so a space after a comma does no harm.
        const std::vector<QByteArrayView> fields = wordsOf(text, ',');
        if (fields.size() < 6 || fields[0] != "sendir")
            return failure(
                Format::GlobalCache, line.number,
                QStringLiteral("sendir,<module:port>,<id>,<frequency>,<repeat>,<offset>,<on>,<off>,..."));
        const auto frequency = positiveNumber(fields[3]);
        if (!frequency)
            return failure(Format::GlobalCache, line.number,
                           QStringLiteral("a frequency in Hz as the fourth field"));
        // Six fields come before the durations. What follows must be an even, nonzero count, since
        // each on needs its off.
        if ((fields.size() - 6) % 2 || fields.size() == 6)
            return failure(Format::GlobalCache, line.number,
                           QStringLiteral("on/off pairs of carrier cycles"));
        ImportedSignal signal;
        signal.line = line.number;
        // positiveNumber admits at most nine digits, so the value fits an int, and it is above 0,
        // so the division below is sound.
        signal.carrierHz = int(*frequency);
        for (size_t i = 6; i < fields.size(); ++i) {
            const auto cycles = positiveNumber(fields[i]);
            if (!cycles)
                return failure(Format::GlobalCache, line.number, QStringLiteral("carrier cycles above 0"));
            // 342 cycles at 38000 Hz come back as 9000 us.
            signal.us.push_back(double(*cycles) * 1e6 / double(*frequency));
        }
        result.signalList.push_back(signal);
    }
    if (result.signalList.empty())
        return failure(Format::GlobalCache, 1, QStringLiteral("a sendir line"));
    return result;
}

// Writes one sendir line for each signal. Broken limits only add warnings; the line is written
// regardless, so the caller decides what to do with it.
ExportResult writeGlobalCache(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    int id = 0;
    for (const ExportSignal &signal : signalList) {
        // cyclesOf returns an even count, which both the pair count below and the reader's check
        // on pairs rely on.
        const Values cycles = cyclesOf(signal.us, signal.carrierHz);
        // The limit counts pairs, not durations: 520 values are 260 pairs and draw the warning.
        if (cycles.size() / 2 >= 260)
            result.warnings +=
                named(signal,
                      QStringLiteral("%1 pairs: Global Caché accepts fewer than 260").arg(cycles.size() / 2));
        if (signal.carrierHz < 15000 || signal.carrierHz > 500000)
            result.warnings += named(
                signal,
                QStringLiteral("carrier %1 Hz: Global Caché sends 15000 to 500000 Hz").arg(signal.carrierHz));
        const auto tooLong = std::count_if(cycles.begin(), cycles.end(), [](qint64 c) { return c > 65535; });
        if (tooLong)
            result.warnings +=
                named(signal, QStringLiteral("%1 durations over 65535 carrier cycles: Global Caché "
                                             "counts at most 65535")
                                  .arg(tooLong));
        // Ids count up from 1 within the file. Module and port, the repeat and the offset are
        // fixed, and the reader passes over these fields.
        result.text += "sendir,1:1," + QByteArray::number(++id) + ',' + QByteArray::number(signal.carrierHz)
                       + ",1,1," + joined(cycles, ",") + '\n';
    }
    return result;
}

} // namespace IrFormats
