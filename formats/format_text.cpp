/*
 * Supplies the small text and number helpers that the format readers and writers build on. On the
 * reading side, content is cut into numbered lines, lines into words, and words into checked
 * numbers, with an empty optional for a word that does not fit. The pieces are views into the
 * caller's bytes, so that buffer must outlive them. On the writing side, durations in microseconds
 * become whole microseconds or carrier cycles, which are then joined into text.
 */
#include "formats/format_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace IrFormats {

// Lines without their ends ("\n" or "\r\n").
std::vector<Line> linesOf(QByteArrayView content)
{
    std::vector<Line> lines;
    int number = 0;
    while (!content.isEmpty() || number == 0) {
        ++number;
        qsizetype end = content.indexOf('\n');
        QByteArrayView line = end < 0 ? content : content.first(end);
        content = end < 0 ? QByteArrayView() : content.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back({number, line});
        if (end < 0)
            break;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

std::vector<QByteArrayView> wordsOf(QByteArrayView text, char extraSeparator)
{
    std::vector<QByteArrayView> words;
    qsizetype start = -1;
    // The loop runs one step past the last character so that a word ending at the end of the text
    // is stored too; the size test comes first and keeps text[i] in range. Separators in a row
    // make no empty words: "a,,b" split at commas gives two words.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || isBlank(text[i]) || text[i] == extraSeparator;
        if (separator && start >= 0) {
            words.push_back(text.sliced(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return words;
}

// A decimal whole number of at most nine digits, so no sum of a file's values overflows.
std::optional<qint64> wholeNumber(QByteArrayView word)
{
    if (word.isEmpty() || word.size() > 9)
        return std::nullopt;
    qint64 value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> positiveNumber(QByteArrayView word)
{
    const auto value = wholeNumber(word);
    return value && *value > 0 ? value : std::nullopt;
}

std::optional<qint64> hexNumber(QByteArrayView word, int digits)
{
    if (word.size() != digits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = QByteArray(word.data(), word.size()).toLongLong(&ok, 16);
    // toLongLong in base 16 also takes forms such as "0x1F" or "+12F", which have four characters
    // as well, so each character must itself be a hex digit.
    for (char c : word) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ImportResult failure(Format format, int line, const QString &expected)
{
    ImportResult result;
    result.format = format;
    // The result starts out fresh, so signals read before the error are not handed on.
    result.error = ImportError{line, expected};
    return result;
}

QByteArrayView withoutComment(QByteArrayView text, char mark)
{
    const qsizetype at = text.indexOf(mark);
    return trimmed(at < 0 ? text : text.first(at));
}

int lineAt(QByteArrayView content, qsizetype offset)
{
    // The offset must lie within content. A newline at the offset itself is not counted, so it
    // belongs to the line it ends.
    return int(content.first(offset).count('\n')) + 1;
}

// Far beyond any real duration (about 31 years), yet rounding never overflows.
constexpr double LargestWritten = 1e15;

qint64 wholeUs(double us)
{
    // Capping before rounding keeps llround within range. The floor of 1 stops a short duration
    // such as 0.3 from becoming 0, which would leave a mark or space without length.
    return std::max<qint64>(1, std::llround(std::min(us, LargestWritten)));
}

// Whole microseconds, without the trailing gap: the formats that hold one signal as
// pulses and spaces between two pulses.
Values pulsesToLastMark(const std::vector<double> &us)
{
    Values values;
    for (double d : us)
        values.push_back(wholeUs(d));
    // Values alternate from a mark, so an even count ends on a space: 9000, 4500, 560, 40000 loses
    // the 40000. An odd count already ends on a mark and stays whole.
    if (values.size() % 2 == 0 && !values.empty())
        values.pop_back();
    return values;
}

Values cyclesOf(const std::vector<double> &us, double carrierHz)
{
    Values cycles;
    // Microseconds times Hz over a million gives carrier periods: 9000 us at 38000 Hz is 342
    // cycles, and 560 us is 21.28, rounded to 21.
    for (double d : us)
        cycles.push_back(std::max<qint64>(1, std::llround(std::min(d * carrierHz / 1e6, LargestWritten))));
    // Sequences of on/off pairs end with an off.
    if (cycles.size() % 2)
        cycles.push_back(1);
    return cycles;
}

QString named(const ExportSignal &signal, const QString &warning)
{
    return signal.name.isEmpty() ? warning : signal.name + QLatin1String(": ") + warning;
}

// A name made of the characters a C identifier, a LIRC key or a Flipper name can hold.
QString plainName(const QString &name, const QString &fallback)
{
    QString plain;
    for (const QChar c : name)
        plain += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
    // The fallback is used as given, without the character filter, and must not be empty because
    // front() is read next. A leading digit gets an underscore, so "1" becomes "_1" and "Vol+"
    // becomes "Vol_".
    if (plain.isEmpty())
        plain = fallback;
    if (plain.front().isDigit())
        plain.prepend(QLatin1Char('_'));
    return plain;
}

QByteArray joined(const Values &values, const char *separator, int perLine, const QByteArray &indent)
{
    QByteArray text;
    for (size_t i = 0; i < values.size(); ++i) {
        // At a line break the separator loses its blanks, so ", " leaves no space at the line's
        // end. With perLine 0 all values stay on one line.
        if (i > 0)
            text += perLine > 0 && i % perLine == 0 ? QByteArray(separator).trimmed() + "\n" + indent
                                                    : QByteArray(separator);
        text += QByteArray::number(values[i]);
    }
    return text;
}

QByteArray hexWord(qint64 value)
{
    // Pads to four digits but never cuts: 109 becomes "006D", while 65536 becomes the five digits
    // "10000".
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

} // namespace IrFormats
