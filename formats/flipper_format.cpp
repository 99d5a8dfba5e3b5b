// Flipper Zero .ir files: raw timings, or codes by protocol.

#include "formats/flipper_codes.h"
#include "formats/format_text.h"

#include <algorithm>

namespace IrFormats {

namespace {

// One signal as the reader meets its lines: kept when complete, else skipped with the
// first thing wrong in it.
class PendingSignal {
public:
    PendingSignal(int line, QByteArrayView name)
    {
        m_signal.line = line;
        m_signal.name = QString::fromUtf8(name.data(), name.size());
    }

    bool isSkipped() const { return m_skipped.has_value(); }
    void skip(int line, const QString &reason)
    {
        if (!m_skipped)
            m_skipped = SkippedSignal{line, m_signal.name, reason};
    }

    // The key's line, read into the signal; unknown keys are left for newer Flippers.
    void read(int line, QByteArrayView key, QByteArrayView value);
    // Into the signals, or with its reason into the skipped ones.
    void finishInto(ImportResult &result);

private:
    void readNumberWords(int line, QByteArrayView value);
    void readHexBytes(int line, QByteArrayView key, QByteArrayView value);

    ImportedSignal m_signal;
    QByteArray m_type;
    bool m_hasData = false;
    bool m_hasAddress = false;
    bool m_hasCommand = false;
    std::optional<SkippedSignal> m_skipped;
};

// What is wrong with a word that should be a whole number above 0.
QString notANumber(QByteArrayView word)
{
    const bool digits = std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && word.size() > 9)
        return QStringLiteral("a value of %1 digits").arg(word.size());
    if (digits)
        return QStringLiteral("%1").arg(QLatin1String(word.data(), word.size()));
    return QStringLiteral("'%1'").arg(QString::fromUtf8(word.data(), word.size()));
}

void PendingSignal::read(int line, QByteArrayView key, QByteArrayView value)
{
    if (key == "type") {
        if (value != "raw" && value != "parsed")
            return skip(line, QStringLiteral("expected type: raw or type: parsed"));
        m_type = value.toByteArray();
        if (m_type == "parsed")
            m_signal.parsed = ParsedCode();
    } else if (key == "frequency") {
        const auto number = positiveNumber(value);
        if (!number)
            return skip(line, QStringLiteral("expected a frequency in Hz, not %1").arg(notANumber(value)));
        m_signal.carrierHz = int(*number);
    } else if (key == "duty_cycle") {
        bool ok = false;
        const double duty = QByteArray(value.data(), value.size()).toDouble(&ok);
        if (!ok || !(duty > 0 && duty <= 1))
            return skip(line, QStringLiteral("expected a duty cycle above 0 and at most 1"));
        m_signal.dutyCycle = duty;
    } else if (key == "data") {
        if (m_type != "raw")
            return skip(line, QStringLiteral("expected type: raw before data"));
        readNumberWords(line, value);
    } else if (key == "protocol" || key == "address" || key == "command") {
        if (m_type != "parsed")
            return skip(line, QStringLiteral("expected type: parsed before %1").arg(QLatin1String(key)));
        if (key != "protocol")
            return readHexBytes(line, key, value);
        if (!isFlipperProtocol(value))
            return skip(line, QStringLiteral("expected a protocol Flipper Zero knows, not %1")
                                  .arg(QString::fromUtf8(value.data(), value.size())));
        m_signal.parsed->protocol = QString::fromLatin1(value.data(), value.size());
    }
}

void PendingSignal::readNumberWords(int line, QByteArrayView value)
{
    const std::vector<QByteArrayView> words = wordsOf(value);
    if (words.empty())
        return skip(line, QStringLiteral("expected durations in µs above 0"));
    for (QByteArrayView word : words) {
        const auto number = positiveNumber(word);
        if (!number)
            return skip(line,
                        QStringLiteral("expected durations in µs above 0, not %1").arg(notANumber(word)));
        m_signal.us.push_back(double(*number));
    }
    m_hasData = true;
}

void PendingSignal::readHexBytes(int line, QByteArrayView key, QByteArrayView value)
{
    const std::vector<QByteArrayView> bytes = wordsOf(value);
    quint64 number = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = hexNumber(bytes[i], 2);
        if (!byte || bytes.size() != 4)
            return skip(line, QStringLiteral("expected 4 hex bytes after %1:").arg(QLatin1String(key)));
        number |= quint64(*byte) << (8 * i);
    }
    if (bytes.empty())
        return skip(line, QStringLiteral("expected 4 hex bytes after %1:").arg(QLatin1String(key)));
    (key == "address" ? m_signal.parsed->address : m_signal.parsed->command) = number;
    (key == "address" ? m_hasAddress : m_hasCommand) = true;
}

void PendingSignal::finishInto(ImportResult &result)
{
    const int line = m_signal.line;
    if (m_type.isEmpty())
        skip(line, QStringLiteral("expected type: raw or type: parsed"));
    else if (m_type == "raw" && !m_hasData)
        skip(line, QStringLiteral("expected a data line"));
    else if (m_type == "parsed" && (m_signal.parsed->protocol.isEmpty() || !m_hasAddress || !m_hasCommand))
        skip(line, QStringLiteral("expected protocol, address and command"));
    else if (m_type == "parsed") {
        if (const auto problem = flipperWidthProblem(*m_signal.parsed))
            skip(line, *problem);
    }
    if (m_skipped)
        result.skipped.push_back(*m_skipped);
    else
        result.signalList.push_back(std::move(m_signal));
}

} // namespace

// A signal that breaks the format is skipped with its reason and the others are read;
// only a file that is no Flipper file, or holds no signal at all, is refused whole.
ImportResult readFlipper(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::Flipper;
    // Windows editors put a byte-order mark before the header.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    const std::vector<Line> lines = linesOf(content);
    bool header = false;
    std::optional<PendingSignal> signal;
    for (const Line &line : lines) {
        const QByteArrayView text = trimmed(line.text);
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        const qsizetype colon = text.indexOf(':');
        if (colon < 0) {
            if (!signal)
                return failure(Format::Flipper, line.number, QStringLiteral("a 'key: value' line"));
            signal->skip(line.number, QStringLiteral("expected a 'key: value' line"));
            continue;
        }
        const QByteArrayView key = trimmed(text.first(colon));
        const QByteArrayView value = trimmed(text.sliced(colon + 1));
        if (!header) {
            if (key != "Filetype" || !value.startsWith("IR "))
                return failure(Format::Flipper, line.number, QStringLiteral("Filetype: IR signals file"));
            header = true;
            continue;
        }
        if (key == "name") {
            if (signal)
                signal->finishInto(result);
            signal.emplace(line.number, value);
        } else if (signal) {
            if (!signal->isSkipped())
                signal->read(line.number, key, value);
        } else if (key != "Version") {
            return failure(Format::Flipper, line.number, QStringLiteral("name: before the signal's keys"));
        }
    }
    if (!header)
        return failure(Format::Flipper, 1, QStringLiteral("Filetype: IR signals file"));
    if (signal)
        signal->finishInto(result);
    if (result.signalList.empty() && result.skipped.empty())
        return failure(Format::Flipper, lines.back().number, QStringLiteral("at least one signal"));
    return result;
}

namespace {

QByteArray flipperBytes(quint64 value)
{
    QByteArrayList bytes;
    for (int i = 0; i < 4; ++i)
        bytes += QByteArray::number((value >> (8 * i)) & 0xFF, 16).toUpper().rightJustified(2, '0');
    return bytes.join(' ');
}

// A name a Flipper reads back as it was: any text on one line. A character that would
// end or break the line becomes '_', blanks at either end (which readers trim) go, and
// an empty name becomes "Signal".
QString oneLineName(const QString &name)
{
    QString line = name;
    for (QChar &c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char('_');
    }
    while (!line.isEmpty() && line.front() == QLatin1Char(' '))
        line.remove(0, 1);
    while (!line.isEmpty() && line.back() == QLatin1Char(' '))
        line.chop(1);
    return line.isEmpty() ? QStringLiteral("Signal") : line;
}

// A name as a one-line warning shows it: control characters as escapes.
QString shownName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("a signal without a name");
    QString shown;
    for (const QChar c : name) {
        if (c == QLatin1Char('\n'))
            shown += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The signals' names as written: each kept where a Flipper can hold it, and never two
// alike, since a Flipper finds a button by its name. Each change is named in a warning.
QStringList flipperNames(const std::vector<ExportSignal> &signalList, QStringList &warnings)
{
    QStringList names;
    for (const ExportSignal &signal : signalList) {
        const QString line = oneLineName(signal.name);
        QString unique = line;
        for (int n = 2; names.contains(unique); ++n)
            unique = QStringLiteral("%1_%2").arg(line).arg(n);
        if (unique != signal.name) {
            const QString why = line != signal.name ? QStringLiteral("a Flipper name is one line of text")
                                                    : QStringLiteral("an earlier signal has that name");
            warnings +=
                QStringLiteral("%1 is written as \"%2\": %3").arg(shownName(signal.name), unique, why);
        }
        names += unique;
    }
    return names;
}

// A duty cycle as Flipper writes it, with more digits only where six would change it.
QByteArray dutyText(double duty)
{
    const QByteArray fixed = QByteArray::number(duty, 'f', 6);
    return fixed.toDouble() == duty ? fixed : QByteArray::number(duty, 'g', 17);
}

void writeRaw(const ExportSignal &signal, ExportResult &result)
{
    // Every duration, the trailing gap too: a Flipper waits it out before it sends the
    // signal again.
    Values values;
    for (double us : signal.us)
        values.push_back(wholeUs(us));
    // A Flipper ends its own captures on a mark: such a signal is written as it came.
    if (signal.gapAdded && values.size() % 2 == 0)
        values.pop_back();
    if (values.empty())
        result.warnings += named(signal, QStringLiteral("no values: a Flipper Zero needs 1 to 1024"));
    if (values.size() > 1024)
        result.warnings += named(
            signal, QStringLiteral("%1 values: a Flipper Zero accepts at most 1024").arg(values.size()));
    // Nine digits are over 16 minutes, far beyond any signal; longer values are refused
    // when the file is read.
    const auto tooLong = std::count_if(values.begin(), values.end(), [](qint64 v) { return v > 999999999; });
    if (tooLong)
        result.warnings +=
            named(signal, QStringLiteral("%1 durations over 999999999 µs: a Flipper file's values "
                                         "have at most 9 digits")
                              .arg(tooLong));
    if (signal.carrierHz < 10000 || signal.carrierHz > 56000)
        result.warnings += named(
            signal,
            QStringLiteral("carrier %1 Hz: a Flipper Zero sends 10000 to 56000 Hz").arg(signal.carrierHz));
    result.text += "type: raw\nfrequency: " + QByteArray::number(signal.carrierHz) + '\n';
    result.text += "duty_cycle: " + dutyText(signal.dutyCycle > 0 ? signal.dutyCycle : 0.33) + '\n';
    result.text += "data: " + joined(values, " ") + '\n';
}

} // namespace

ExportResult writeFlipper(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    result.text = "Filetype: IR signals file\nVersion: 1\n";
    const QStringList names = flipperNames(signalList, result.warnings);
    for (size_t i = 0; i < signalList.size(); ++i) {
        // Warnings name the signal as the file does.
        ExportSignal signal = signalList[i];
        signal.name = names[qsizetype(i)];
        result.text += "#\nname: " + signal.name.toUtf8() + '\n';
        if (signal.parsed) {
            // A code the Flipper cannot hold is not cut to fit: its timings go instead.
            if (const auto problem = flipperWidthProblem(*signal.parsed)) {
                result.warnings += named(signal, *problem + QStringLiteral(": written as raw timings"));
            } else {
                result.text += "type: parsed\nprotocol: " + signal.parsed->protocol.toUtf8() + '\n';
                result.text += "address: " + flipperBytes(signal.parsed->address) + '\n';
                result.text += "command: " + flipperBytes(signal.parsed->command) + '\n';
                continue;
            }
        }
        writeRaw(signal, result);
    }
    return result;
}

} // namespace IrFormats
