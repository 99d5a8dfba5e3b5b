// Pronto hex: learned codes in carrier cycles, and the short forms that name a code.

#include "formats/format_text.h"

#include "decode/protocol.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

// Reads the whole text as one run of hex words, so line breaks matter only for error messages.
// Codes follow each other without a separator: each one's kind and counts tell where the next
// begins. The first error gives up the whole import, including codes already read.
ImportResult readPronto(QByteArrayView content)
{
    std::vector<Word> words;
    int lastLine = 1;
    for (const Line &line : linesOf(content)) {
        for (QByteArrayView word : wordsOf(line.text))
            words.push_back({line.number, word});
        // Kept for codes that break off early: there is no word to point at, so the error names
        // the last line.
        lastLine = line.number;
    }
    ImportResult result;
    result.format = Format::Pronto;
    std::vector<qint64> values;
    for (const Word &word : words) {
        const auto value = hexNumber(word.text, 4);
        if (!value)
            return failure(Format::Pronto, word.line, QStringLiteral("a 4-digit hex word"));
        values.push_back(*value);
    }
    size_t at = 0;
    while (at < values.size()) {
        // words and values run in step, so one index finds both a number and the line it came
        // from.
        const int line = words[at].line;
        if (at + 4 > values.size())
            return failure(Format::Pronto, lastLine, QStringLiteral("the 4 header words of a Pronto code"));
        const qint64 kind = values[at];
        const qint64 frequencyWord = values[at + 1];
        // The one-time and the repeat sequence are counted separately but read as one, so the
        // signal holds both in a row and the border between them is not kept.
        const qint64 pairs = values[at + 2] + values[at + 3];
        // Has to come before the carrier is worked out from this word, as a word of 0 stands for
        // no frequency.
        if (frequencyWord == 0)
            return failure(Format::Pronto, words[at + 1].line, QStringLiteral("a frequency word above 0000"));
        if (pairs == 0)
            return failure(Format::Pronto, words[at + 2].line, QStringLiteral("at least one burst pair"));
        // For 0000 006D 0022 0002 there are 34 + 2 = 36 pairs, so 72 durations follow the 4 header
        // words and the next code starts 76 words on. The short forms below do not use this end.
        const size_t end = at + 4 + 2 * pairs;
        ImportedSignal signal;
        signal.line = line;
        signal.carrierHz = int(std::lround(prontoCarrierHz(int(frequencyWord))));
        if (kind == 0x0000) {
            if (end > values.size())
                return failure(
                    Format::Pronto, lastLine,
                    QStringLiteral("%1 duration words, as the code's pair counts say").arg(2 * pairs));
            // Uses the unrounded carrier, so the rounding in carrierHz does not add up in the
            // durations. Word 006D gives about 38029 Hz or 26.3 µs a cycle, and a duration word of
            // 0156 (342 cycles) is about 8993 µs.
            const double cycleUs = 1e6 / prontoCarrierHz(int(frequencyWord));
            for (size_t i = at + 4; i < end; ++i) {
                if (values[i] == 0)
                    return failure(Format::Pronto, words[i].line,
                                   QStringLiteral("a duration word above 0000"));
                signal.us.push_back(values[i] * cycleUs);
            }
        } else if (kind == 0x5000 || kind == 0x6000 || kind == 0x900A) {
            // Short forms name the code: device and function words after the counts.
            const size_t dataEnd = at + 6;
            if (dataEnd > values.size())
                return failure(Format::Pronto, lastLine, QStringLiteral("the device and function words"));
            const qint64 first = values[at + 4];
            const qint64 second = values[at + 5];
            ParsedCode code;
            if (kind == 0x900A) {
                // NEC1: the device and its second byte, the function and its complement.
                const quint64 d = quint64(first) >> 8, s = quint64(first) & 0xFF, f = quint64(second) >> 8;
                // 04FB has a second byte that is the complement of the first, so it is plain NEC
                // with address 04. 0408 has not, so it is extended NEC with address 0804, the
                // second byte on top.
                const bool plain = s == (~d & 0xFF);
                code.protocol =
                    IrDecode::protocolName(plain ? IrDecode::Protocol::Nec : IrDecode::Protocol::NecExt);
                code.address = plain ? d : (d | s << 8);
                code.command = f;
                signal.fields = {
                    {QStringLiteral("D"), d}, {QStringLiteral("S"), s}, {QStringLiteral("F"), f}};
            } else {
                if (first > 0xFF || second > 0xFF)
                    return failure(Format::Pronto, words[at + 4].line,
                                   QStringLiteral("device and function words of 00FF at most"));
                // RC5 commands have six bits, so a function above 63 needs RC5X: 0046 (70) gives
                // command 6, while the field F keeps 70.
                const bool rc5x = kind == 0x5000 && second > 63;
                code.protocol = IrDecode::protocolName(
                    kind == 0x5000 ? (rc5x ? IrDecode::Protocol::Rc5x : IrDecode::Protocol::Rc5)
                                   : IrDecode::Protocol::Rc6);
                code.address = quint64(first);
                // RC5X's seventh command bit is what makes it RC5X; the code holds the other six.
                code.command = rc5x ? quint64(second) & 0x3F : quint64(second);
                signal.fields = {{QStringLiteral("D"), quint64(first)},
                                 {QStringLiteral("F"), quint64(second)},
                                 {QStringLiteral("T"), 0}};
            }
            // A short form leaves signal.us empty: the code is carried by parsed and fields alone.
            signal.parsed = code;
            at = dataEnd;
            result.signalList.push_back(signal);
            continue;
        } else {
            return failure(Format::Pronto, line,
                           QStringLiteral("a Pronto code of kind 0000, 5000, 6000 or 900A"));
        }
        result.signalList.push_back(signal);
        at = end;
    }
    if (result.signalList.empty())
        return failure(Format::Pronto, 1, QStringLiteral("a Pronto code"));
    return result;
}

// Writes one line per signal, each in the learned form 0000. A carrier or duration that does not
// fit is brought to the nearest value that does and named in a warning, so the export itself does
// not fail.
ExportResult writePronto(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    for (const ExportSignal &signal : signalList) {
        // The word runs from 0001 (about 4.1 MHz) to FFFF (about 63 Hz).
        const int word = std::clamp(prontoFrequencyWord(signal.carrierHz), 1, 0xFFFF);
        // Durations are counted in cycles of the carrier the word stands for, not the one asked
        // for, since a reader only knows the word. 38000 Hz becomes word 006D, about 38029 Hz,
        // where 9000 µs are 342 cycles.
        const double carrier = prontoCarrierHz(word);
        // Differs only when the clamp had to act. The small shift from rounding to a whole word
        // gives no warning.
        if (word != prontoFrequencyWord(signal.carrierHz))
            result.warnings +=
                named(signal, QStringLiteral("carrier %1 Hz: Pronto hex holds 64 to 4145146 Hz "
                                             "(written as %2 Hz)")
                                  .arg(signal.carrierHz)
                                  .arg(std::lround(carrier)));
        // Once either sequence is set, signal.us is not used, and a missing one is written with a
        // count of 0000. Without them the whole signal goes out as the one-time sequence.
        const bool split = !signal.prontoOnce.empty() || !signal.prontoRepeat.empty();
        const Values once = cyclesOf(split ? signal.prontoOnce : signal.us, carrier);
        const Values repeat = split ? cyclesOf(signal.prontoRepeat, carrier) : Values();
        if (once.size() / 2 > 0xFFFF || repeat.size() / 2 > 0xFFFF)
            result.warnings +=
                named(signal, QStringLiteral("%1 burst pairs: a Pronto code counts at most 65535 "
                                             "in a sequence")
                                  .arg(std::max(once.size(), repeat.size()) / 2));
        // The counts are in pairs, so they agree with the words that follow only if each sequence
        // has an even number of values.
        Values words = {0, word, qint64(once.size() / 2), qint64(repeat.size() / 2)};
        words.insert(words.end(), once.begin(), once.end());
        words.insert(words.end(), repeat.begin(), repeat.end());
        int tooLong = 0;
        // Starts behind the four header words, which are not durations. At 38 kHz the limit of
        // FFFF cycles is about 1.7 seconds, so only very long gaps reach it.
        for (size_t i = 4; i < words.size(); ++i) {
            if (words[i] > 0xFFFF) {
                ++tooLong;
                words[i] = 0xFFFF;
            }
        }
        if (tooLong)
            result.warnings += named(signal, QStringLiteral("%1 durations over FFFF carrier cycles: "
                                                            "Pronto hex holds at most FFFF (written as FFFF)")
                                                 .arg(tooLong));
        QByteArrayList hex;
        for (qint64 w : words)
            hex += hexWord(w);
        result.text += hex.join(' ') + '\n';
    }
    return result;
}

} // namespace IrFormats
