/*
 * Carries out a conversion whose options are already set in a ConvertRequest, and returns output,
 * messages and status to the caller. Signals from all files are collected before anything is
 * written, because the target format gets one exportSignals call for the whole list; Raw bypasses
 * it and joins record lines. Skipped signals become warnings, while a file that fails to open or
 * parse stops the run with its message alone.
 */
#include "formats/file_conversion.h"

#include "formats/ir_formats.h"
#include "formats/signal_conversion.h"

#include <QFile>

namespace IrFormats {

CommandOutcome convertFiles(const ConvertRequest &options,
                            const std::function<QByteArray()> &readStandardInput)
{
    // Copied because the request is const and an empty list needs "-" put in.
    QStringList files = options.files;
    if (files.isEmpty())
        files += QStringLiteral("-");

    CommandOutcome outcome;
    std::vector<ExportSignal> exportList;
    QByteArrayList records;
    // Each signal left out, named where it stands; the others are still written.
    QByteArrayList skipped;
    int number = 0;
    for (const QString &file : files) {
        QByteArray content;
        // Messages are bytes, so the name is shown in the encoding the file system uses for it.
        const QByteArray shownName = file == QLatin1String("-") ? QByteArray("-") : QFile::encodeName(file);
        if (file == QLatin1String("-")) {
            content = readStandardInput();
        } else {
            QFile input(file);
            if (!input.open(QIODevice::ReadOnly))
                return {{}, shownName + ": " + input.errorString().toUtf8() + '\n', 1};
            content = input.readAll();
        }
        const ImportResult read = importContent(content);
        if (read.error)
            return {{},
                    shownName + ':' + QByteArray::number(read.error->line) + ": expected "
                        + read.error->expected.toUtf8() + '\n',
                    1};
        // Captures shownName, so it belongs to the current file; both the importer's skips and
        // those found below go through it and read alike.
        const auto skip = [&](const SkippedSignal &signal) {
            skipped += shownName + ':' + QByteArray::number(signal.line) + ": "
                       + (signal.name.isEmpty() ? QByteArray() : signal.name.toUtf8() + ": ")
                       + signal.reason.toUtf8();
        };
        for (const SkippedSignal &signal : read.skipped)
            skip(signal);
        for (const ImportedSignal &signal : read.signalList) {
            ++number;
            // A base name overrides the names in the file; without one, an unnamed signal that is
            // third in the count becomes Signal_3.
            const QString name =
                options.baseName.isEmpty() && !signal.name.isEmpty()
                    ? signal.name
                    : QStringLiteral("%1_%2")
                          .arg(options.baseName.isEmpty() ? QStringLiteral("Signal") : options.baseName)
                          .arg(number);
            const auto train = trainOfImported(signal, options.settings.unitUs);
            // Raw is judged by whether a record line can be made, not by train, which it leaves
            // unused.
            const QString problem = options.format == Format::Raw
                                        ? recordLineProblem(signal, options.settings.unitUs)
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
            // Set separately, since exportSignalFromTrain is handed the signal's carrier but not
            // its duty cycle.
            exported.dutyCycle = signal.dutyCycle;
            exportList.push_back(std::move(exported));
        }
    }
    for (const QByteArray &line : skipped)
        outcome.err += "warning: " + line + '\n';
    if (options.format == Format::Raw) {
        // Returns with out still empty, so strict gives either every record or none.
        if (options.strict && !skipped.isEmpty()) {
            outcome.status = 3;
            return outcome;
        }
        for (const QByteArray &record : records)
            outcome.out += record + '\n';
        return outcome;
    }
    const ExportResult exported =
        exportSignals(options.format, exportList,
                      options.baseName.isEmpty() ? QStringLiteral("kesmora") : options.baseName);
    for (const QString &warning : exported.warnings)
        outcome.err += "warning: " + warning.toUtf8() + '\n';
    // One writer warning, such as a carrier outside a Flipper's range, is enough to withhold the
    // text under strict; otherwise the status stays 0.
    if (options.strict && (!exported.warnings.isEmpty() || !skipped.isEmpty())) {
        outcome.status = 3;
        return outcome;
    }
    outcome.out = exported.text;
    return outcome;
}

} // namespace IrFormats
