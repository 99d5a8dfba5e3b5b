// Arduino-IRremote arrays for sendRaw.

#include "formats/format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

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
            return failure(Format::IrRemote, line,
                           QStringLiteral("%1 values, as %2[%1] says").arg(size).arg(name));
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
        return failure(Format::IrRemote, 1,
                       QStringLiteral("an array of durations such as uint16_t rawIRTimings[N] = {...};"));
    return result;
}

ExportResult writeIrRemote(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    int index = 0;
    for (const ExportSignal &signal : signalList) {
        ++index;
        Values values = pulsesToLastMark(signal.us);
        const QByteArray array =
            signalList.size() == 1 ? QByteArray("rawIRTimings") : "rawIRTimings_" + QByteArray::number(index);
        const auto over = std::count_if(values.begin(), values.end(), [](qint64 v) { return v > 65535; });
        if (over)
            result.warnings += named(
                signal, QStringLiteral(
                            "%1 durations over 65535 µs: a uint16_t holds at most 65535 (written as 65535)")
                            .arg(over));
        for (qint64 &v : values)
            v = std::min<qint64>(v, 65535);
        // The receive buffer RAW_BUFFER_LENGTH is 100 on small boards and 200 on others;
        // air-conditioner codes need 750.
        for (int buffer : {100, 200, 750}) {
            if (int(values.size()) > buffer)
                result.warnings += named(
                    signal,
                    QStringLiteral("%1 values: an Arduino with RAW_BUFFER_LENGTH %2 receives at most %2")
                        .arg(values.size())
                        .arg(buffer));
        }
        const QByteArray count = QByteArray::number(qint64(values.size()));
        const QByteArray kHz = QByteArray::number(std::lround(signal.carrierHz / 1000.0));
        if (!signal.name.isEmpty())
            result.text += "// " + signal.name.toUtf8() + '\n';
        result.text += "uint16_t " + array + '[' + count + "] = {" + joined(values, ", ", 10, "    ")
                       + "}; // in microseconds\n";
        result.text += "IrSender.sendRaw(" + array + ", " + count + ", " + kHz + "); // " + kHz + " kHz\n";
    }
    return result;
}

} // namespace IrFormats
