#include "record_input.h"

#include "ir_decode.h"

#include <QFile>

#include <cmath>
#include <cstdio>

namespace KesmoraIr {

namespace {

// A unit outside this range is a typing error, not a receiver.
constexpr double SmallestUnitUs = 0.01;
constexpr double LargestUnitUs = 100000;

std::optional<double> unitFrom(const QString &text)
{
    bool ok = false;
    const double unit = text.toDouble(&ok);
    if (!ok || !std::isfinite(unit) || unit < SmallestUnitUs || unit > LargestUnitUs)
        return std::nullopt;
    return unit;
}

bool isBlank(const QByteArray &line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

} // namespace

std::optional<Options> parseOptions(const QStringList &arguments, bool acceptJson, QString *error)
{
    Options options;
    options.unitUs = IrDecode::DefaultUnitUs;
    bool onlyFiles = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (onlyFiles || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            options.inputs << argument;
        } else if (argument == QLatin1String("--")) {
            onlyFiles = true;
        } else if (argument == QLatin1String("--json") && acceptJson) {
            options.json = true;
        } else if (argument == QLatin1String("--unit") || argument.startsWith(QLatin1String("--unit="))) {
            QString value;
            if (argument.contains(QLatin1Char('=')))
                value = argument.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else {
                *error = QStringLiteral("--unit needs a value in µs");
                return std::nullopt;
            }
            const std::optional<double> unit = unitFrom(value);
            if (!unit) {
                *error = QStringLiteral("'%1' is not a unit in µs (a number above 0)").arg(value);
                return std::nullopt;
            }
            options.unitUs = *unit;
        } else {
            *error = QStringLiteral("unknown option '%1'").arg(argument);
            return std::nullopt;
        }
    }
    if (options.inputs.isEmpty())
        options.inputs << QStringLiteral("-");
    return options;
}

bool forEachRecord(const QStringList &inputs, const std::function<void(const InputRecord &)> &handle)
{
    bool allRead = true;
    for (const QString &input : inputs) {
        QFile file;
        const bool standardInput = input == QLatin1String("-");
        const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                          : (file.setFileName(input), file.open(QIODevice::ReadOnly));
        if (!opened) {
            std::fprintf(stderr, "%s: %s\n", input.toLocal8Bit().constData(), file.errorString().toLocal8Bit().constData());
            allRead = false;
            continue;
        }
        InputRecord record;
        record.source = standardInput ? QStringLiteral("<stdin>") : input;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            ++record.line;
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (isBlank(line))
                continue;
            line.replace('\t', ' ');
            if (!line.endsWith(' '))
                line += ' ';
            record.record = line;
            handle(record);
        }
        if (file.error() != QFileDevice::NoError) {
            std::fprintf(stderr, "%s: %s\n", input.toLocal8Bit().constData(), file.errorString().toLocal8Bit().constData());
            allRead = false;
        }
    }
    return allRead;
}

void reportBadLine(const InputRecord &input, const QString &reason)
{
    std::fprintf(stderr, "%s:%d: %s\n", input.source.toLocal8Bit().constData(), input.line,
                 reason.toLocal8Bit().constData());
}

} // namespace KesmoraIr
