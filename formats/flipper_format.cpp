// Flipper Zero .ir files: raw timings, or codes by protocol.

#include "format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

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
            const std::vector<QByteArrayView> words = wordsOf(value);
            if (words.empty())
                return failure(Format::Flipper, line.number, QStringLiteral("durations in µs above 0"));
            for (QByteArrayView word : words) {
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

namespace {

struct FlipperWidths {
    const char *protocol;
    int addressBits;
    int commandBits;
};

constexpr FlipperWidths FlipperProtocols[] = {
    {"NEC", 8, 8},     {"NECext", 16, 16}, {"Samsung32", 8, 8}, {"RC5", 5, 6},
    {"RC5X", 5, 7},    {"RC6", 8, 8},      {"SIRC", 5, 7},      {"SIRC15", 8, 7},
    {"SIRC20", 13, 7}, {"Kaseikyo", 26, 10},
};

const FlipperWidths *flipperWidths(const QString &protocol)
{
    for (const FlipperWidths &widths : FlipperProtocols) {
        if (protocol == QLatin1String(widths.protocol))
            return &widths;
    }
    return nullptr;
}

QByteArray flipperBytes(quint64 value)
{
    QByteArrayList bytes;
    for (int i = 0; i < 4; ++i)
        bytes += QByteArray::number((value >> (8 * i)) & 0xFF, 16).toUpper().rightJustified(2, '0');
    return bytes.join(' ');
}

} // namespace

ExportResult writeFlipper(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    result.text = "Filetype: IR signals file\nVersion: 1\n";
    for (const ExportSignal &signal : signalList) {
        const QByteArray name = plainName(signal.name, QStringLiteral("Button")).toUtf8();
        result.text += "#\nname: " + name + '\n';
        const FlipperWidths *widths = signal.parsed ? flipperWidths(signal.parsed->protocol) : nullptr;
        if (widths) {
            quint64 address = signal.parsed->address;
            quint64 command = signal.parsed->command;
            const quint64 addressMask = (quint64(1) << widths->addressBits) - 1;
            const quint64 commandMask = (quint64(1) << widths->commandBits) - 1;
            const auto check = [&](quint64 &value, quint64 mask, int bits, const char *what) {
                if (value & ~mask)
                    result.warnings += named(signal, QStringLiteral("%1 0x%2: Flipper's %3 holds %4 bits (written as 0x%5)")
                                                         .arg(QLatin1String(what))
                                                         .arg(value, 0, 16)
                                                         .arg(signal.parsed->protocol)
                                                         .arg(bits)
                                                         .arg(value & mask, 0, 16));
                value &= mask;
            };
            check(address, addressMask, widths->addressBits, "address");
            check(command, commandMask, widths->commandBits, "command");
            result.text += "type: parsed\nprotocol: " + signal.parsed->protocol.toUtf8() + '\n';
            result.text += "address: " + flipperBytes(address) + '\n';
            result.text += "command: " + flipperBytes(command) + '\n';
            continue;
        }
        const Values values = pulsesToLastMark(signal.us);
        if (values.empty())
            result.warnings += named(signal, QStringLiteral("no values: a Flipper Zero needs 1 to 1024"));
        if (values.size() > 1024)
            result.warnings += named(signal, QStringLiteral("%1 values: a Flipper Zero accepts at most 1024")
                                                 .arg(values.size()));
        if (signal.carrierHz < 10000 || signal.carrierHz > 56000)
            result.warnings += named(signal, QStringLiteral("carrier %1 Hz: a Flipper Zero sends 10000 to 56000 Hz")
                                                 .arg(signal.carrierHz));
        result.text += "type: raw\nfrequency: " + QByteArray::number(signal.carrierHz) + '\n';
        result.text += "duty_cycle: 0.330000\n";
        result.text += "data: " + joined(values, " ") + '\n';
    }
    return result;
}

} // namespace IrFormats
