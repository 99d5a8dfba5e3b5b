// Readers for each format. A reader stops at the first line that breaks its format and
// says what it expected there; nothing it read before counts.

#include "ir_formats.h"

#include <QRegularExpression>

#include <cctype>
#include <cmath>

namespace IrFormats {

namespace {

struct Line {
    int number;
    QByteArrayView text;
};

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

std::vector<QByteArrayView> wordsOf(QByteArrayView text, char extraSeparator = ' ')
{
    std::vector<QByteArrayView> words;
    qsizetype start = -1;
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
    result.error = ImportError{line, expected};
    return result;
}

QByteArrayView withoutComment(QByteArrayView text, char mark = '#')
{
    const qsizetype at = text.indexOf(mark);
    return trimmed(at < 0 ? text : text.first(at));
}

// Record text: decimal numbers between spaces, the framing letters allowed.
bool isRecordWord(QByteArrayView word)
{
    return word == "s" || word == "e" || (wholeNumber(word) && *wholeNumber(word) <= 65535);
}

ImportResult readRaw(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::Raw;
    for (const Line &line : linesOf(content)) {
        if (trimmed(line.text).isEmpty())
            continue;
        for (QByteArrayView word : wordsOf(line.text)) {
            if (!isRecordWord(word))
                return failure(Format::Raw, line.number,
                               QStringLiteral("record numbers from 0 to 65535 between spaces"));
        }
        ImportedSignal signal;
        signal.line = line.number;
        signal.record = line.text.toByteArray();
        result.signalList.push_back(signal);
    }
    if (result.signalList.empty())
        return failure(Format::Raw, 1, QStringLiteral("a record"));
    return result;
}

struct Word {
    int line;
    QByteArrayView text;
};

ImportResult readPronto(QByteArrayView content)
{
    std::vector<Word> words;
    int lastLine = 1;
    for (const Line &line : linesOf(content)) {
        for (QByteArrayView word : wordsOf(line.text))
            words.push_back({line.number, word});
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
        const int line = words[at].line;
        if (at + 4 > values.size())
            return failure(Format::Pronto, lastLine, QStringLiteral("the 4 header words of a Pronto code"));
        const qint64 kind = values[at];
        const qint64 frequencyWord = values[at + 1];
        const qint64 pairs = values[at + 2] + values[at + 3];
        if (frequencyWord == 0)
            return failure(Format::Pronto, words[at + 1].line, QStringLiteral("a frequency word above 0000"));
        if (pairs == 0)
            return failure(Format::Pronto, words[at + 2].line, QStringLiteral("at least one burst pair"));
        const size_t end = at + 4 + 2 * pairs;
        ImportedSignal signal;
        signal.line = line;
        signal.carrierHz = int(std::lround(prontoCarrierHz(int(frequencyWord))));
        if (kind == 0x0000) {
            if (end > values.size())
                return failure(Format::Pronto, lastLine,
                               QStringLiteral("%1 duration words, as the code's pair counts say").arg(2 * pairs));
            const double cycleUs = 1e6 / prontoCarrierHz(int(frequencyWord));
            for (size_t i = at + 4; i < end; ++i) {
                if (values[i] == 0)
                    return failure(Format::Pronto, words[i].line, QStringLiteral("a duration word above 0000"));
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
                code.protocol = s == (~d & 0xFF) ? QStringLiteral("NEC") : QStringLiteral("NECext");
                code.address = code.protocol == QLatin1String("NEC") ? d : (d | s << 8);
                code.command = f;
                signal.fields = {{QStringLiteral("D"), d}, {QStringLiteral("S"), s}, {QStringLiteral("F"), f}};
            } else {
                if (first > 0xFF || second > 0xFF)
                    return failure(Format::Pronto, words[at + 4].line,
                                   QStringLiteral("device and function words of 00FF at most"));
                code.protocol = kind == 0x5000 ? (second > 63 ? QStringLiteral("RC5X") : QStringLiteral("RC5"))
                                               : QStringLiteral("RC6");
                code.address = quint64(first);
                code.command = quint64(second);
                signal.fields = {{QStringLiteral("D"), quint64(first)}, {QStringLiteral("F"), quint64(second)},
                                 {QStringLiteral("T"), 0}};
            }
            signal.parsed = code;
            at = dataEnd;
            result.signalList.push_back(signal);
            continue;
        } else {
            return failure(Format::Pronto, line, QStringLiteral("a Pronto code of kind 0000, 5000, 6000 or 900A"));
        }
        result.signalList.push_back(signal);
        at = end;
    }
    if (result.signalList.empty())
        return failure(Format::Pronto, 1, QStringLiteral("a Pronto code"));
    return result;
}

ImportResult readLirc(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::Lirc;
    enum class Place { Outside, Remote, RawCodes, OtherCodes } place = Place::Outside;
    int carrier = 38000;
    double gap = 0;
    bool remoteNamed = false;
    ImportedSignal *code = nullptr;
    int lastLine = 1;
    const auto finishCode = [&]() -> std::optional<ImportError> {
        if (!code)
            return std::nullopt;
        if (code->us.size() % 2 == 0)
            return ImportError{code->line, QStringLiteral("an odd number of durations for %1, starting and ending with a pulse").arg(code->name)};
        if (gap > 0)
            code->us.push_back(gap);
        code = nullptr;
        return std::nullopt;
    };
    for (const Line &line : linesOf(content)) {
        lastLine = line.number;
        const QByteArrayView text = withoutComment(line.text);
        if (text.isEmpty())
            continue;
        const std::vector<QByteArrayView> words = wordsOf(text);
        const QByteArrayView key = words.front();
        const QByteArrayView value = words.size() > 1 ? words[1] : QByteArrayView();
        switch (place) {
        case Place::Outside:
            if (key != "begin" || value != "remote")
                return failure(Format::Lirc, line.number, QStringLiteral("begin remote"));
            place = Place::Remote;
            carrier = 38000;
            gap = 0;
            remoteNamed = false;
            break;
        case Place::Remote:
            if (key == "begin" && value == "raw_codes") {
                place = Place::RawCodes;
            } else if (key == "begin" && value == "codes") {
                place = Place::OtherCodes;
            } else if (key == "end" && value == "remote") {
                if (!remoteNamed)
                    return failure(Format::Lirc, line.number, QStringLiteral("a name for the remote before end remote"));
                place = Place::Outside;
            } else if (key == "name") {
                remoteNamed = words.size() > 1;
            } else if (key == "frequency" || key == "gap") {
                const auto number = words.size() > 1 ? wholeNumber(value) : std::nullopt;
                if (!number)
                    return failure(Format::Lirc, line.number, QStringLiteral("a whole number after %1").arg(QLatin1String(key)));
                if (key == "frequency")
                    carrier = int(*number);
                else
                    gap = double(*number);
            }
            break;
        case Place::OtherCodes:
            if (key == "end" && value == "codes")
                place = Place::Remote;
            break;
        case Place::RawCodes:
            if (key == "end" && value == "raw_codes") {
                if (const auto error = finishCode())
                    return failure(Format::Lirc, error->line, error->expected);
                place = Place::Remote;
            } else if (key == "name") {
                if (const auto error = finishCode())
                    return failure(Format::Lirc, error->line, error->expected);
                ImportedSignal signal;
                signal.line = line.number;
                signal.name = QString::fromUtf8(value.data(), value.size());
                signal.carrierHz = carrier;
                result.signalList.push_back(signal);
                code = &result.signalList.back();
            } else {
                if (!code)
                    return failure(Format::Lirc, line.number, QStringLiteral("name before the durations"));
                for (QByteArrayView word : words) {
                    const auto number = positiveNumber(word);
                    if (!number)
                        return failure(Format::Lirc, line.number, QStringLiteral("durations in µs above 0"));
                    code->us.push_back(double(*number));
                }
            }
            break;
        }
    }
    if (place != Place::Outside)
        return failure(Format::Lirc, lastLine, QStringLiteral("end raw_codes and end remote"));
    if (result.signalList.empty())
        return failure(Format::Lirc, lastLine, QStringLiteral("a raw_codes section with at least one code"));
    return result;
}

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

constexpr const char *FlipperProtocolNames[] = {"NEC", "NECext", "NEC42", "NEC42ext", "Samsung32", "RC5", "RC5X",
                                                "RC6", "SIRC", "SIRC15", "SIRC20", "Kaseikyo", "RCA",
                                                "Pioneer"};

ImportResult readFlipper(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::Flipper;
    const std::vector<Line> lines = linesOf(content);
    bool header = false;
    ImportedSignal *signal = nullptr;
    QByteArray type;
    bool hasData = false;
    const auto finish = [&]() -> std::optional<ImportError> {
        if (!signal)
            return std::nullopt;
        if (type.isEmpty())
            return ImportError{signal->line, QStringLiteral("type: raw or type: parsed for %1").arg(signal->name)};
        if (type == "raw" && !hasData)
            return ImportError{signal->line, QStringLiteral("a data line for %1").arg(signal->name)};
        if (type == "parsed" && !signal->parsed)
            return ImportError{signal->line, QStringLiteral("protocol, address and command for %1").arg(signal->name)};
        return std::nullopt;
    };
    for (const Line &line : lines) {
        const QByteArrayView text = trimmed(line.text);
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        const qsizetype colon = text.indexOf(':');
        if (colon < 0)
            return failure(Format::Flipper, line.number, QStringLiteral("a 'key: value' line"));
        const QByteArrayView key = trimmed(text.first(colon));
        const QByteArrayView value = trimmed(text.sliced(colon + 1));
        if (!header) {
            if (key != "Filetype" || !value.startsWith("IR "))
                return failure(Format::Flipper, line.number, QStringLiteral("Filetype: IR signals file"));
            header = true;
            continue;
        }
        if (key == "Version")
            continue;
        if (key == "name") {
            if (const auto error = finish())
                return failure(Format::Flipper, error->line, error->expected);
            ImportedSignal fresh;
            fresh.line = line.number;
            fresh.name = QString::fromUtf8(value.data(), value.size());
            result.signalList.push_back(fresh);
            signal = &result.signalList.back();
            type.clear();
            hasData = false;
            continue;
        }
        if (!signal)
            return failure(Format::Flipper, line.number, QStringLiteral("name: before the signal's keys"));
        if (key == "type") {
            if (value != "raw" && value != "parsed")
                return failure(Format::Flipper, line.number, QStringLiteral("type: raw or type: parsed"));
            type = value.toByteArray();
            if (type == "parsed")
                signal->parsed = ParsedCode();
        } else if (key == "frequency") {
            const auto number = positiveNumber(value);
            if (!number)
                return failure(Format::Flipper, line.number, QStringLiteral("a frequency in Hz"));
            signal->carrierHz = int(*number);
        } else if (key == "duty_cycle") {
            bool ok = false;
            const double duty = QByteArray(value.data(), value.size()).toDouble(&ok);
            if (!ok || !(duty > 0 && duty <= 1))
                return failure(Format::Flipper, line.number, QStringLiteral("a duty cycle above 0 and at most 1"));
        } else if (key == "data") {
            if (type != "raw")
                return failure(Format::Flipper, line.number, QStringLiteral("type: raw before data"));
            for (QByteArrayView word : wordsOf(value)) {
                const auto number = positiveNumber(word);
                if (!number)
                    return failure(Format::Flipper, line.number, QStringLiteral("durations in µs above 0"));
                signal->us.push_back(double(*number));
            }
            hasData = true;
        } else if (key == "protocol" || key == "address" || key == "command") {
            if (type != "parsed")
                return failure(Format::Flipper, line.number, QStringLiteral("type: parsed before %1").arg(QLatin1String(key)));
            if (key == "protocol") {
                bool known = false;
                for (const char *name : FlipperProtocolNames)
                    known = known || value == name;
                if (!known)
                    return failure(Format::Flipper, line.number, QStringLiteral("a protocol Flipper Zero knows"));
                signal->parsed->protocol = QString::fromLatin1(value.data(), value.size());
                continue;
            }
            const std::vector<QByteArrayView> bytes = wordsOf(value);
            quint64 number = 0;
            for (size_t i = 0; i < bytes.size(); ++i) {
                const auto byte = hexNumber(bytes[i], 2);
                if (!byte || bytes.size() != 4)
                    return failure(Format::Flipper, line.number, QStringLiteral("4 hex bytes after %1:").arg(QLatin1String(key)));
                number |= quint64(*byte) << (8 * i);
            }
            (key == "address" ? signal->parsed->address : signal->parsed->command) = number;
        }
    }
    if (!header)
        return failure(Format::Flipper, 1, QStringLiteral("Filetype: IR signals file"));
    if (const auto error = finish())
        return failure(Format::Flipper, error->line, error->expected);
    if (result.signalList.empty())
        return failure(Format::Flipper, lines.back().number, QStringLiteral("at least one signal"));
    for (const ImportedSignal &s : result.signalList) {
        if (s.parsed && s.parsed->protocol.isEmpty())
            return failure(Format::Flipper, s.line, QStringLiteral("protocol: for %1").arg(s.name));
    }
    return result;
}

int lineAt(QByteArrayView content, qsizetype offset)
{
    return int(content.first(offset).count('\n')) + 1;
}

ImportResult readIrRemote(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::IrRemote;
    const QString text = QString::fromLatin1(content.data(), content.size());
    static const QRegularExpression array(
        QStringLiteral(R"(\b(uint16_t|uint8_t|uint32_t|unsigned\s+int|int|unsigned\s+short)\s+)"
                       R"((?:const\s+)?([A-Za-z_]\w*)\s*\[\s*(\w*)\s*\]\s*(?:PROGMEM\s*)?=\s*\{([^}]*)\})"));
    static const QRegularExpression sendRaw(
        QStringLiteral(R"(sendRaw(?:_P)?\s*\(\s*([A-Za-z_]\w*)\s*,.*,\s*(\d+)\s*\)\s*;)"));
    for (auto match = array.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const int line = lineAt(content, m.capturedStart());
        const QString name = m.captured(2);
        const bool ticks = m.captured(1) == QLatin1String("uint8_t") || name.contains(QLatin1String("Ticks"));
        ImportedSignal signal;
        signal.name = name;
        signal.line = line;
        const QStringList values = m.captured(4).split(QLatin1Char(','));
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString value = values[i].trimmed();
            if (value.isEmpty() && i + 1 == values.size() && i > 0)
                break; // a trailing comma
            const QByteArray latin = value.toLatin1();
            const auto number = positiveNumber(latin);
            if (!number)
                return failure(Format::IrRemote, lineAt(content, m.capturedStart(4)),
                               QStringLiteral("whole numbers above 0 in %1").arg(name));
            signal.us.push_back(double(*number) * (ticks ? 50 : 1));
        }
        bool sized = false;
        const int size = m.captured(3).toInt(&sized);
        if (sized && size != int(signal.us.size()))
            return failure(Format::IrRemote, line, QStringLiteral("%1 values, as %2[%1] says").arg(size).arg(name));
        result.signalList.push_back(signal);
    }
    for (auto match = sendRaw.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        for (ImportedSignal &signal : result.signalList) {
            if (signal.name == m.captured(1))
                signal.carrierHz = m.captured(2).toInt() * 1000;
        }
    }
    if (result.signalList.empty())
        return failure(Format::IrRemote, 1, QStringLiteral("an array of durations such as uint16_t rawIRTimings[N] = {...};"));
    return result;
}

ImportResult readGlobalCache(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::GlobalCache;
    for (const Line &line : linesOf(content)) {
        const QByteArrayView text = trimmed(line.text);
        if (text.isEmpty())
            continue;
        const std::vector<QByteArrayView> fields = wordsOf(text, ',');
        if (fields.size() < 6 || fields[0] != "sendir")
            return failure(Format::GlobalCache, line.number,
                           QStringLiteral("sendir,<module:port>,<id>,<frequency>,<repeat>,<offset>,<on>,<off>,..."));
        const auto frequency = positiveNumber(fields[3]);
        if (!frequency)
            return failure(Format::GlobalCache, line.number, QStringLiteral("a frequency in Hz as the fourth field"));
        if ((fields.size() - 6) % 2 || fields.size() == 6)
            return failure(Format::GlobalCache, line.number, QStringLiteral("on/off pairs of carrier cycles"));
        ImportedSignal signal;
        signal.line = line.number;
        signal.carrierHz = int(*frequency);
        for (size_t i = 6; i < fields.size(); ++i) {
            const auto cycles = positiveNumber(fields[i]);
            if (!cycles)
                return failure(Format::GlobalCache, line.number, QStringLiteral("carrier cycles above 0"));
            signal.us.push_back(double(*cycles) * 1e6 / double(*frequency));
        }
        result.signalList.push_back(signal);
    }
    if (result.signalList.empty())
        return failure(Format::GlobalCache, 1, QStringLiteral("a sendir line"));
    return result;
}

ImportResult readIrScrutinizer(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::IrScrutinizer;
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
        text = text.sliced(m.capturedLength());
        // The intro, repeat and ending sequences, each in brackets, are sent in turn.
        while (!text.isEmpty()) {
            const qsizetype close = text.indexOf(']');
            if (!text.startsWith('[') || close < 0)
                return failure(Format::IrScrutinizer, line.number, expected);
            for (QByteArrayView word : wordsOf(text.sliced(1, close - 1), ',')) {
                const bool pulse = signal.us.size() % 2 == 0;
                if (!word.startsWith(pulse ? '+' : '-'))
                    return failure(Format::IrScrutinizer, line.number,
                                   QStringLiteral("durations alternating +N and -N from a +N"));
                const auto number = positiveNumber(word.sliced(1));
                if (!number)
                    return failure(Format::IrScrutinizer, line.number, QStringLiteral("durations in µs above 0"));
                signal.us.push_back(double(*number));
            }
            text = trimmed(text.sliced(close + 1));
        }
        if (signal.us.empty())
            return failure(Format::IrScrutinizer, line.number, QStringLiteral("at least one duration"));
        result.signalList.push_back(signal);
    }
    if (result.signalList.empty())
        return failure(Format::IrScrutinizer, 1, QStringLiteral("a Freq= line"));
    return result;
}

QByteArrayView firstMeaningfulLine(QByteArrayView content)
{
    for (const Line &line : linesOf(content)) {
        const QByteArrayView text = withoutComment(line.text);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

std::optional<Format> detectFormat(QByteArrayView content)
{
    const QByteArrayView start = trimmed(content);
    if (start.startsWith("Filetype:"))
        return Format::Flipper;
    if (start.startsWith("sendir,"))
        return Format::GlobalCache;
    if (start.startsWith("Freq="))
        return Format::IrScrutinizer;
    const QByteArrayView first = firstMeaningfulLine(content);
    const std::vector<QByteArrayView> words = wordsOf(first);
    if (words.empty())
        return std::nullopt;
    if (words.front() == "begin" && words.size() > 1 && words[1] == "remote")
        return Format::Lirc;
    static const QRegularExpression array(QStringLiteral(R"(\[\s*\w*\s*\]\s*(PROGMEM\s*)?=\s*\{)"));
    if (array.match(QString::fromLatin1(content.data(), content.size())).hasMatch())
        return Format::IrRemote;
    const QByteArrayView key = words.front();
    if (key == "pulse" || key == "space" || key == "timeout" || key == "carrier")
        return Format::Mode2;
    if (hexNumber(key, 4) && (key == "0000" || key == "5000" || key == "6000" || key.compare("900A", Qt::CaseInsensitive) == 0) &&
        words.size() >= 4)
        return Format::Pronto;
    if (key.startsWith('+') || key.startsWith('-'))
        return Format::IrCtl;
    // The receiver's records open with a mark, which carries bit 15 (or with the framing
    // letters); a file of plain microseconds does not.
    for (QByteArrayView word : words) {
        if (word == "s" || word == "e")
            continue;
        const auto value = wholeNumber(word);
        if (value && *value >= 32767 && *value <= 65535)
            return Format::Raw;
        break;
    }
    if (wholeNumber(key))
        return Format::IrCtl;
    return std::nullopt;
}

ImportResult importAs(Format format, QByteArrayView content)
{
    switch (format) {
    case Format::Raw:
        return readRaw(content);
    case Format::Pronto:
        return readPronto(content);
    case Format::Lirc:
        return readLirc(content);
    case Format::Mode2:
    case Format::IrCtl:
        return readPulses(content, format);
    case Format::Flipper:
        return readFlipper(content);
    case Format::IrRemote:
        return readIrRemote(content);
    case Format::GlobalCache:
        return readGlobalCache(content);
    case Format::IrScrutinizer:
        return readIrScrutinizer(content);
    }
    return failure(format, 1, QString());
}

ImportResult importContent(QByteArrayView content)
{
    const std::optional<Format> format = detectFormat(content);
    if (!format)
        return failure(Format::Raw, 1,
                       QStringLiteral("an IR file: record text, Pronto hex, LIRC, mode2, ir-ctl, Flipper Zero, "
                                      "Arduino-IRremote, Global Caché or IrScrutinizer"));
    return importAs(*format, content);
}

} // namespace IrFormats
