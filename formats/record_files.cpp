/*
 * Turns signal files into record lines, and records back into the text of one file. For opening,
 * each file is read whole and parsed by importContent, then recordLinesOf converts its signals or
 * says why one cannot be a record. For export, raw records are joined as they stand, while other
 * formats get one ExportSignal a record, handed together to exportSignals. Names, measured
 * carriers and key names are matched to records by index alone.
 */
#include "formats/record_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace IrFormats {

QString OpenFailure::text() const
{
    const QString shown = QDir::toNativeSeparators(file);
    if (line <= 0)
        return QStringLiteral("%1: %2").arg(shown, reason);
    return QStringLiteral("%1: line %2: expected %3").arg(shown).arg(line).arg(reason);
}

QString SkippedOnOpen::text() const
{
    const QString place = QStringLiteral("%1:%2").arg(QDir::toNativeSeparators(file)).arg(signal.line);
    if (signal.name.isEmpty())
        return QStringLiteral("%1: %2").arg(place, signal.reason);
    return QStringLiteral("%1: %2: %3").arg(place, signal.name, signal.reason);
}

std::vector<ImportedLine> recordLinesOf(const ImportResult &read, double unitUs)
{
    std::vector<ImportedLine> lines;
    for (const SkippedSignal &skipped : read.skipped)
        lines.push_back({skipped.line, skipped.name, 0, {}, skipped.reason});
    for (const ImportedSignal &signal : read.signalList) {
        // A signal with a problem still becomes a line, its record left empty, so that the caller
        // can report it.
        ImportedLine line{signal.line, signal.name, signal.carrierHz, {}, recordLineProblem(signal, unitUs)};
        if (line.problem.isEmpty()) {
            const std::optional<QByteArray> record = recordOfImported(signal, unitUs);
            if (!record)
                continue;
            line.record = *record;
        }
        lines.push_back(line);
    }
    // Skipped signals went in ahead of the others, so sorting by line restores the file's order.
    // Being stable, it keeps signals of one line as they were added.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ImportedLine &a, const ImportedLine &b) { return a.line < b.line; });
    return lines;
}

OpenedRecords openRecordFiles(const QStringList &paths, double unitUs)
{
    OpenedRecords opened;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Records of the files before this one go too: a failure at the third path leaves none
            // from the first two.
            opened.records.clear();
            opened.names.clear();
            opened.failure = OpenFailure{path, 0, file.errorString()};
            return opened;
        }
        const ImportResult read = importContent(file.readAll());
        if (read.error) {
            opened.records.clear();
            opened.names.clear();
            opened.failure = OpenFailure{path, read.error->line, read.error->expected};
            return opened;
        }
        for (const ImportedLine &imported : recordLinesOf(read, unitUs)) {
            if (imported.problem.isEmpty()) {
                opened.records += imported.record;
                // Added even when empty, or later names would shift onto the wrong records.
                opened.names += imported.name;
            } else
                opened.skipped +=
                    SkippedOnOpen{path, SkippedSignal{imported.line, imported.name, imported.problem}};
        }
    }
    return opened;
}

QString exportedName(const QString &baseName, const QStringList &names, qsizetype index)
{
    // An index past the end gives an empty name, so names may be shorter than the records.
    const QString name = names.value(index);
    if (!name.isEmpty())
        return name;
    // Index 2 with base TV gives TV_3; index 0 with no base gives Signal_1.
    return QStringLiteral("%1_%2")
        .arg(baseName.isEmpty() ? QStringLiteral("Signal") : baseName)
        .arg(index + 1);
}

ExportResult exportRecords(Format format, const QList<QByteArray> &records, const QString &baseName,
                           const ConversionSettings &settings, const QList<int> &measuredCarriersHz,
                           const QStringList &names, const QStringList &keyNames)
{
    if (format == Format::Raw) {
        ExportResult result;
        for (const QByteArray &record : records)
            result.text += record + '\n';
        return result;
    }
    const QString base = baseName.isEmpty() ? QStringLiteral("Signal") : baseName;
    std::vector<ExportSignal> signalList;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // A missing carrier counts as 0, which leaves the choice to the settings, then the decoded
        // protocol, then 38000 Hz.
        signalList.push_back(exportSignalFromRecord(records[i], exportedName(base, names, i), settings,
                                                    measuredCarriersHz.value(i, 0)));
        signalList.back().keyName = keyNames.value(i);
    }
    return exportSignals(format, signalList, base);
}

} // namespace IrFormats
