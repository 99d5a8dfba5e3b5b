// Writers for each format, each checking the target's limits on what it writes.

#include "ir_formats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace IrFormats {

namespace {

using Values = std::vector<qint64>;

qint64 wholeUs(double us)
{
    return std::max<qint64>(1, std::llround(us));
}

// Whole microseconds, without the trailing gap: the formats that hold one signal as
// pulses and spaces between two pulses.
Values pulsesToLastMark(const std::vector<double> &us)
{
    Values values;
    for (double d : us)
        values.push_back(wholeUs(d));
    if (values.size() % 2 == 0 && !values.empty())
        values.pop_back();
    return values;
}

Values cyclesOf(const std::vector<double> &us, double carrierHz)
{
    Values cycles;
    for (double d : us)
        cycles.push_back(std::max<qint64>(1, std::llround(d * carrierHz / 1e6)));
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
        plain += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c
                                                                                      : QLatin1Char('_');
    if (plain.isEmpty())
        plain = fallback;
    if (plain.front().isDigit())
        plain.prepend(QLatin1Char('_'));
    return plain;
}

QByteArray joined(const Values &values, const char *separator, int perLine = 0,
                  const QByteArray &indent = {})
{
    QByteArray text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += perLine > 0 && i % perLine == 0 ? QByteArray(separator).trimmed() + "\n" + indent
                                                    : QByteArray(separator);
        text += QByteArray::number(values[i]);
    }
    return text;
}

QByteArray hexWord(qint64 value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

ExportResult writePronto(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    for (const ExportSignal &signal : signalList) {
        const int word = prontoFrequencyWord(signal.carrierHz);
        const double carrier = prontoCarrierHz(word);
        const bool split = !signal.prontoOnce.empty() || !signal.prontoRepeat.empty();
        const Values once = cyclesOf(split ? signal.prontoOnce : signal.us, carrier);
        const Values repeat = split ? cyclesOf(signal.prontoRepeat, carrier) : Values();
        Values words = {0, word, qint64(once.size() / 2), qint64(repeat.size() / 2)};
        words.insert(words.end(), once.begin(), once.end());
        words.insert(words.end(), repeat.begin(), repeat.end());
        int tooLong = 0;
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

ExportResult writeLirc(const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    ExportResult result;
    const ExportSignal *first = signalList.empty() ? nullptr : &signalList.front();
    const qint64 gap = first && first->us.size() % 2 == 0 ? wholeUs(first->us.back()) : 100000;
    QByteArray &t = result.text;
    t += "begin remote\n";
    t += "  name  " + plainName(remoteName, QStringLiteral("kesmora")).toUtf8() + '\n';
    t += "  flags RAW_CODES\n";
    t += "  eps            30\n";
    t += "  aeps          100\n";
    t += "  gap          " + QByteArray::number(gap) + '\n';
    t += "  frequency    " + QByteArray::number(first ? first->carrierHz : 38000) + '\n';
    t += "\n  begin raw_codes\n";
    for (const ExportSignal &signal : signalList) {
        const Values values = pulsesToLastMark(signal.us);
        // lircd refuses a code that does not start and end with a pulse ("bad signal length").
        if (values.empty())
            result.warnings += named(signal, QStringLiteral("no durations: LIRC needs a code that starts and ends with a pulse"));
        t += "\n    name " + plainName(signal.name, QStringLiteral("KEY")).toUtf8() + '\n';
        t += "      " + joined(values, " ", 8, "      ") + '\n';
        if (signal.carrierHz != (first ? first->carrierHz : 0))
            result.warnings += named(signal, QStringLiteral("carrier %1 Hz: a LIRC remote has one frequency, %2 Hz")
                                                 .arg(signal.carrierHz)
                                                 .arg(first->carrierHz));
    }
    t += "\n  end raw_codes\n";
    t += "end remote\n";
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

ExportResult writeIrRemote(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    int index = 0;
    for (const ExportSignal &signal : signalList) {
        ++index;
        Values values = pulsesToLastMark(signal.us);
        const QByteArray array = signalList.size() == 1
                                     ? QByteArray("rawIRTimings")
                                     : "rawIRTimings_" + QByteArray::number(index);
        const auto over = std::count_if(values.begin(), values.end(), [](qint64 v) { return v > 65535; });
        if (over)
            result.warnings += named(signal, QStringLiteral("%1 durations over 65535 µs: a uint16_t holds at most 65535 (written as 65535)")
                                                 .arg(over));
        for (qint64 &v : values)
            v = std::min<qint64>(v, 65535);
        // The receive buffer RAW_BUFFER_LENGTH is 100 on small boards and 200 on others;
        // air-conditioner codes need 750.
        for (int buffer : {100, 200, 750}) {
            if (int(values.size()) > buffer)
                result.warnings += named(signal, QStringLiteral("%1 values: an Arduino with RAW_BUFFER_LENGTH %2 receives at most %2")
                                                     .arg(values.size())
                                                     .arg(buffer));
        }
        const QByteArray count = QByteArray::number(qint64(values.size()));
        const QByteArray kHz = QByteArray::number(std::lround(signal.carrierHz / 1000.0));
        if (!signal.name.isEmpty())
            result.text += "// " + signal.name.toUtf8() + '\n';
        result.text += "uint16_t " + array + '[' + count + "] = {" + joined(values, ", ", 10, "    ") +
                       "}; // in microseconds\n";
        result.text += "IrSender.sendRaw(" + array + ", " + count + ", " + kHz + "); // " + kHz + " kHz\n";
    }
    return result;
}

ExportResult writeGlobalCache(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    int id = 0;
    for (const ExportSignal &signal : signalList) {
        const Values cycles = cyclesOf(signal.us, signal.carrierHz);
        if (cycles.size() / 2 >= 260)
            result.warnings += named(signal, QStringLiteral("%1 pairs: Global Caché accepts fewer than 260")
                                                 .arg(cycles.size() / 2));
        if (signal.carrierHz < 15000 || signal.carrierHz > 500000)
            result.warnings += named(signal, QStringLiteral("carrier %1 Hz: Global Caché sends 15000 to 500000 Hz")
                                                 .arg(signal.carrierHz));
        result.text += "sendir,1:1," + QByteArray::number(++id) + ',' +
                       QByteArray::number(signal.carrierHz) + ",1,1," + joined(cycles, ",") + '\n';
    }
    return result;
}

ExportResult writeIrScrutinizer(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    for (const ExportSignal &signal : signalList) {
        QByteArrayList values;
        for (size_t i = 0; i < signal.us.size(); ++i)
            values += (i % 2 ? "-" : "+") + QByteArray::number(wholeUs(signal.us[i]));
        result.text += "Freq=" + QByteArray::number(signal.carrierHz) + "Hz[" + values.join(',') + "]\n";
    }
    return result;
}

} // namespace

ExportResult exportSignals(Format format, const std::vector<ExportSignal> &signalList,
                           const QString &remoteName)
{
    switch (format) {
    case Format::Raw:
        break;
    case Format::Pronto:
        return writePronto(signalList);
    case Format::Lirc:
        return writeLirc(signalList, remoteName);
    case Format::Mode2:
        return writeMode2(signalList);
    case Format::IrCtl:
        return writeIrCtl(signalList);
    case Format::Flipper:
        return writeFlipper(signalList);
    case Format::IrRemote:
        return writeIrRemote(signalList);
    case Format::GlobalCache:
        return writeGlobalCache(signalList);
    case Format::IrScrutinizer:
        return writeIrScrutinizer(signalList);
    }
    return {};
}

} // namespace IrFormats
