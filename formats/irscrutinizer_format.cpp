// IrScrutinizer's text: Freq=...Hz[+mark,-space,...].

#include "formats/format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

// Each line that is not blank gives one signal, and the first malformed line fails the whole
// import rather than being skipped.
ImportResult readIrScrutinizer(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::IrScrutinizer;
    // Nine digits at most keep the frequency within an int, whose largest value has ten.
    static const QRegularExpression frequency(QStringLiteral(R"(^Freq=(\d{1,9})Hz)"));
    for (const Line &line : linesOf(content)) {
        QByteArrayView text = trimmed(line.text);
        if (text.isEmpty())
            continue;
        const QString latin = QString::fromLatin1(text.data(), text.size());
        const QRegularExpressionMatch m = frequency.match(latin);
        const QString expected = QStringLiteral("Freq=<Hz>Hz[+N,-N,...]");
        if (!m.hasMatch())
            return failure(Format::IrScrutinizer, line.number, expected);
        ImportedSignal signal;
        signal.line = line.number;
        signal.carrierHz = m.captured(1).toInt();
        // The match starts at 0 and latin has one character a byte, so its length is also the
        // number of bytes to drop.
        text = text.sliced(m.capturedLength());
        // The intro, repeat and ending sequences, each in brackets, are sent in turn.
        while (!text.isEmpty()) {
            const qsizetype close = text.indexOf(']');
            if (!text.startsWith('[') || close < 0)
                return failure(Format::IrScrutinizer, line.number, expected);
            // close - 1 is the length between the brackets: in [+9000,-4500] close is 12, and the
            // 11 characters after the [ are split at commas.
            for (QByteArrayView word : wordsOf(text.sliced(1, close - 1), ',')) {
                // The sign expected comes from the whole signal, not from the bracket, so the
                // alternation runs on across brackets: [+9000,-4500][+560] is taken, [+9000][+560]
                // is not.
                const bool pulse = signal.us.size() % 2 == 0;
                // An empty word fails here as well, so sliced(1) below has a sign to drop.
                if (!word.startsWith(pulse ? '+' : '-'))
                    return failure(Format::IrScrutinizer, line.number,
                                   QStringLiteral("durations alternating +N and -N from a +N"));
                const auto number = positiveNumber(word.sliced(1));
                if (!number)
                    return failure(Format::IrScrutinizer, line.number,
                                   QStringLiteral("durations in µs above 0"));
                signal.us.push_back(double(*number));
            }
            text = trimmed(text.sliced(close + 1));
        }
        // A line with nothing after the frequency skips the loop and is refused here.
        if (signal.us.empty())
            return failure(Format::IrScrutinizer, line.number, QStringLiteral("at least one duration"));
        result.signalList.push_back(signal);
    }
    if (result.signalList.empty())
        return failure(Format::IrScrutinizer, 1, QStringLiteral("a Freq= line"));
    return result;
}

namespace {

// The longest number of 9 digits, as readers of the text take them.
constexpr qint64 LongestTextUs = 999999999;

} // namespace

ExportResult writeIrScrutinizer(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    for (const ExportSignal &signal : signalList) {
        QByteArrayList values;
        int tooLong = 0;
        for (size_t i = 0; i < signal.us.size(); ++i) {
            const qint64 us = wholeUs(signal.us[i]);
            tooLong += us > LongestTextUs;
            values += (i % 2 ? "-" : "+") + QByteArray::number(us);
        }
        // The warnings do not hold the signal back: it is still written, with its numbers as they
        // are.
        if (tooLong)
            result.warnings +=
                named(signal, QStringLiteral("%1 durations over %2 µs: readers of this text take "
                                             "at most 9 digits")
                                  .arg(tooLong)
                                  .arg(LongestTextUs));
        if (signal.carrierHz <= 0 || signal.carrierHz > LongestTextUs)
            result.warnings +=
                named(signal, QStringLiteral("carrier %1 Hz: the text holds a carrier above 0 Hz "
                                             "of at most 9 digits")
                                  .arg(signal.carrierHz));
        // The durations go into one bracket pair, with the signs the reader expects: 9000, 4500,
        // 560 becomes [+9000,-4500,+560].
        result.text += "Freq=" + QByteArray::number(signal.carrierHz) + "Hz[" + values.join(',') + "]\n";
    }
    return result;
}

} // namespace IrFormats
