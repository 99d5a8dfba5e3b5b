// mode2 text and ir-ctl send files: pulses and spaces in microseconds.

#include "format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

// mode2 lines and ir-ctl's +N -N values in one reader: ir-ctl accepts both.
ImportResult readPulses(QByteArrayView content, Format format)
{
    ImportResult result;
    result.format = format;
    ImportedSignal signal;
    int carrier = 0;
    const auto finish = [&]() {
        if (!signal.us.empty()) {
            signal.carrierHz = carrier;
            result.signalList.push_back(signal);
        }
        signal = ImportedSignal();
    };
    const auto add = [&](bool pulse, double us, int line) {
        if (us <= 0)
            return; // "pulse 0" or "timeout 0" takes no time and changes nothing
        if (signal.us.empty()) {
            if (!pulse)
                return; // a leading space is only the time before the signal
            signal.line = line;
        }
        if ((signal.us.size() % 2 == 0) == pulse)
            signal.us.push_back(us);
        else
            signal.us.back() += us; // two pulses or two spaces in a row are one
    };
    for (const Line &line : linesOf(content)) {
        const QByteArrayView text = withoutComment(line.text);
        if (text.isEmpty())
            continue;
        const std::vector<QByteArrayView> words = wordsOf(text);
        const QByteArrayView key = words.front();
        if (key == "pulse" || key == "space" || key == "timeout" || key == "carrier") {
            const auto number = words.size() == 2 ? wholeNumber(words[1]) : std::nullopt;
            if (!number)
                return failure(format, line.number, QStringLiteral("one whole number after %1").arg(QLatin1String(key)));
            if (key == "carrier") {
                carrier = int(*number);
            } else if (key == "timeout") {
                if (!signal.us.empty()) {
                    add(false, double(*number), line.number);
                    finish();
                }
            } else {
                add(key == "pulse", double(*number), line.number);
            }
            continue;
        }
        for (QByteArrayView word : words) {
            bool pulse = signal.us.size() % 2 == 0;
            if (word.startsWith('+') || word.startsWith('-')) {
                pulse = word.front() == '+';
                word = word.sliced(1);
            }
            const auto number = positiveNumber(word);
            if (!number)
                return failure(format, line.number, QStringLiteral("a duration in µs above 0 (+N for a pulse, -N for a space)"));
            add(pulse, double(*number), line.number);
        }
    }
    finish();
    if (result.signalList.empty())
        return failure(format, 1, QStringLiteral("at least one pulse"));
    return result;
}

ExportResult writeMode2(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    for (const ExportSignal &signal : signalList) {
        if (!signal.name.isEmpty())
            result.text += "# " + signal.name.toUtf8() + '\n';
        result.text += "carrier " + QByteArray::number(signal.carrierHz) + '\n';
        for (size_t i = 0; i < signal.us.size(); ++i) {
            const bool last = i + 1 == signal.us.size();
            const char *keyword = i % 2 == 0 ? "pulse " : last ? "timeout " : "space ";
            result.text += keyword + QByteArray::number(wholeUs(signal.us[i])) + '\n';
        }
    }
    return result;
}

// ir-ctl sends a file as one signal; several signals are written one after another, each
// followed by its trailing gap except the last, which the kernel wants to end with a pulse.
ExportResult writeIrCtl(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    Values all;
    for (size_t s = 0; s < signalList.size(); ++s) {
        const ExportSignal &signal = signalList[s];
        Values values;
        for (double d : signal.us)
            values.push_back(std::llround(d));
        if (s + 1 == signalList.size() && values.size() % 2 == 0 && !values.empty())
            values.pop_back();
        if (!signal.name.isEmpty())
            result.text += "# " + signal.name.toUtf8() + '\n';
        QByteArrayList signedValues;
        for (size_t i = 0; i < values.size(); ++i)
            signedValues += (i % 2 ? "-" : "+") + QByteArray::number(values[i]);
        for (qsizetype i = 0; i < signedValues.size(); i += 8)
            result.text += signedValues.mid(i, 8).join(' ') + '\n';
        all.insert(all.end(), values.begin(), values.end());
    }
    if (all.size() > 1024)
        result.warnings += QStringLiteral("%1 values: ir-ctl accepts at most 1024").arg(all.size());
    const auto outside = std::count_if(all.begin(), all.end(),
                                       [](qint64 v) { return v < 1 || v > 0xFFFFFE; });
    if (outside)
        result.warnings += QStringLiteral("%1 values outside 1..16777214: ir-ctl accepts only values in that range").arg(outside);
    qint64 total = 0;
    for (qint64 v : all)
        total += v;
    if (total > 500000)
        result.warnings += QStringLiteral("%1 ms in total: the kernel sends at most 500 ms")
                               .arg(QString::number(total / 1000.0, 'f', 1));
    return result;
}

} // namespace IrFormats
