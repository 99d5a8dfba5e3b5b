// LIRC's lircd.conf.

#include "format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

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

} // namespace IrFormats
