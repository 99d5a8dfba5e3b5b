/*
 * Turns the arguments of a convert command into a conversion and runs it, handing back output
 * bytes, messages and an exit status instead of printing or exiting. The arguments are read in
 * full first, so a bad one ends the run before any input is opened. Input content then goes
 * through importContent, and its signals are gathered over all files: as record lines for Raw,
 * otherwise as entries for a single exportSignals call. Output is filled in only at the end, so an
 * early return carries none.
 */
#include "convert_command.h"

#include "ir_formats.h"
#include "signal_conversion.h"

#include <QFile>

#include <cmath>

namespace IrFormats {

namespace {

struct Options {
    Format format = Format::Raw;
    ConversionSettings settings;
    QString baseName;
    bool strict = false;
    QStringList files;
};

CommandOutcome usageError(const QString &why)
{
    return {{}, "kesmora-ir: " + why.toUtf8() + '\n' + convertUsage(), 2};
}

// Text such as "inf" can parse as a number, so finiteness is tested besides the sign; NaN already
// fails value > 0.
std::optional<double> positiveValue(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0 && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

} // namespace

QByteArray convertUsage()
{
    // Built from allFormats(), so the usage text follows that list without being edited.
    QByteArrayList names;
    for (Format format : allFormats())
        names += formatName(format).toLatin1();
    return "usage: kesmora-ir convert --to FORMAT [--unit US] [--carrier HZ] [--gap MS] [--name BASE] "
           "[--strict] [FILE|-]...\n"
           "FORMAT: " + names.join(", ") + "\n";
}

CommandOutcome runConvert(const QStringList &arguments, const std::function<QByteArray()> &readStandardInput)
{
    Options options;
    // Options starts out as Raw, so the format alone cannot tell a chosen Raw from a missing --to.
    bool formatGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool takesValue = argument == QLatin1String("--to") || argument == QLatin1String("--unit") ||
                                argument == QLatin1String("--carrier") || argument == QLatin1String("--gap") ||
                                argument == QLatin1String("--name");
        // Must come before the ++i below, which would read past the end when the option stands
        // last.
        if (takesValue && i + 1 >= arguments.size())
            return usageError(argument + QLatin1String(" needs a value"));
        // The next argument is taken whatever it looks like: "--name --strict" sets the name to
        // "--strict" and leaves strict off.
        const QString value = takesValue ? arguments[++i] : QString();
        if (argument == QLatin1String("--to")) {
            const auto format = formatFromName(value);
            if (!format)
                return usageError(QStringLiteral("no format named '%1'").arg(value));
            options.format = *format;
            formatGiven = true;
        } else if (argument == QLatin1String("--unit") || argument == QLatin1String("--carrier") ||
                   argument == QLatin1String("--gap")) {
            const auto number = positiveValue(value);
            if (!number)
                return usageError(argument + QLatin1String(" needs a number above 0"));
            // The carrier is kept in whole hertz, so 37917.6 becomes 37918. The gap is given in
            // milliseconds and kept in microseconds, so 40 becomes 40000.
            if (argument == QLatin1String("--unit"))
                options.settings.unitUs = *number;
            else if (argument == QLatin1String("--carrier"))
                options.settings.carrierHz = int(std::lround(*number));
            else
                options.settings.defaultGapUs = *number * 1000;
        } else if (argument == QLatin1String("--name")) {
            options.baseName = value;
        } else if (argument == QLatin1String("--strict")) {
            options.strict = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option '%1'").arg(argument));
        } else {
            // A lone "-" lands here too, since it takes a double dash to mark an option.
            options.files += argument;
        }
    }
    if (!formatGiven)
        return usageError(QStringLiteral("--to FORMAT is needed"));
    if (options.files.isEmpty())
        options.files += QStringLiteral("-");

    CommandOutcome outcome;
    std::vector<ExportSignal> exportList;
    QByteArrayList records;
    // Each signal left out, named where it stands; the others are still written.
    QByteArrayList skipped;
    int number = 0;
    for (const QString &file : options.files) {
        QByteArray content;
        const QByteArray shownName = file == QLatin1String("-") ? QByteArray("-") : QFile::encodeName(file);
        if (file == QLatin1String("-")) {
            content = readStandardInput();
        } else {
            QFile input(file);
            // A file that cannot be opened or parsed ends the whole run: the return drops the
            // signals and warnings gathered from earlier files.
            if (!input.open(QIODevice::ReadOnly))
                return {{}, shownName + ": " + input.errorString().toUtf8() + '\n', 1};
            content = input.readAll();
        }
        const ImportResult read = importContent(content);
        if (read.error)
            return {{}, shownName + ':' + QByteArray::number(read.error->line) + ": expected " +
                            read.error->expected.toUtf8() + '\n',
                    1};
        const auto skip = [&](const SkippedSignal &signal) {
            skipped += shownName + ':' + QByteArray::number(signal.line) + ": " +
                       (signal.name.isEmpty() ? QByteArray() : signal.name.toUtf8() + ": ") + signal.reason.toUtf8();
        };
        for (const SkippedSignal &signal : read.skipped)
            skip(signal);
        for (const ImportedSignal &signal : read.signalList) {
            // Runs on across files and also counts signals skipped further down, but not those in
            // read.skipped. With base name TV and the second of three signals skipped here, the
            // names are TV_1 and TV_3.
            ++number;
            const QString name = options.baseName.isEmpty() && !signal.name.isEmpty()
                                     ? signal.name
                                     : QStringLiteral("%1_%2").arg(options.baseName.isEmpty() ? QStringLiteral("Signal")
                                                                                               : options.baseName)
                                           .arg(number);
            const auto train = trainOfImported(signal, options.settings.unitUs);
            // An empty problem is what permits the dereferences below: for Raw it stands for a
            // record that can be made, for other formats it means train holds a value.
            const QString problem = options.format == Format::Raw ? recordLineProblem(signal, options.settings.unitUs)
                                    : train ? QString()
                                            : QStringLiteral("expected ") + unknownCodeText(signal);
            if (!problem.isEmpty()) {
                skip(SkippedSignal{signal.line, signal.name, problem});
                continue;
            }
            if (options.format == Format::Raw) {
                records += *recordOfImported(signal, options.settings.unitUs);
                continue;
            }
            ExportSignal exported = exportSignalFromTrain(*train, name, options.settings, signal.carrierHz);
            exported.dutyCycle = signal.dutyCycle;
            exportList.push_back(std::move(exported));
        }
    }
    // Added before the strict checks, so a run that ends with status 3 still says which signals
    // were left out.
    for (const QByteArray &line : skipped)
        outcome.err += "warning: " + line + '\n';
    // Raw has to finish here: exportSignals has no writer for it and exportList is empty.
    if (options.format == Format::Raw) {
        if (options.strict && !skipped.isEmpty()) {
            outcome.status = 3;
            return outcome;
        }
        for (const QByteArray &record : records)
            outcome.out += record + '\n';
        return outcome;
    }
    const ExportResult exported = exportSignals(options.format, exportList,
                                                options.baseName.isEmpty() ? QStringLiteral("kesmora") : options.baseName);
    for (const QString &warning : exported.warnings)
        outcome.err += "warning: " + warning.toUtf8() + '\n';
    // Warnings from the writers count as much as skipped signals, so this test can only follow the
    // export.
    if (options.strict && (!exported.warnings.isEmpty() || !skipped.isEmpty())) {
        outcome.status = 3;
        return outcome;
    }
    outcome.out = exported.text;
    return outcome;
}

} // namespace IrFormats
