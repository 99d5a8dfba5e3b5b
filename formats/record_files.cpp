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

OpenedRecords openRecordFiles(const QStringList &paths, double unitUs)
{
    OpenedRecords opened;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            opened.records.clear();
            opened.failure = OpenFailure{path, 0, file.errorString()};
            return opened;
        }
        const ImportResult read = importContent(file.readAll());
        if (read.error) {
            opened.records.clear();
            opened.failure = OpenFailure{path, read.error->line, read.error->expected};
            return opened;
        }
        std::vector<SkippedSignal> skipped = read.skipped;
        for (const ImportedSignal &signal : read.signalList) {
            const QString problem = recordLineProblem(signal, unitUs);
            if (!problem.isEmpty()) {
                skipped.push_back(SkippedSignal{signal.line, signal.name, problem});
                continue;
            }
            if (const std::optional<QByteArray> record = recordOfImported(signal, unitUs))
                opened.records += *record;
        }
        // In the order the file holds them.
        std::stable_sort(skipped.begin(), skipped.end(),
                         [](const SkippedSignal &a, const SkippedSignal &b) { return a.line < b.line; });
        for (const SkippedSignal &signal : skipped)
            opened.skipped += SkippedOnOpen{path, signal};
    }
    return opened;
}

ExportResult exportRecords(Format format, const QList<QByteArray> &records, const QString &baseName,
                           const ConversionSettings &settings, const QList<int> &measuredCarriersHz)
{
    if (format == Format::Raw) {
        ExportResult result;
        for (const QByteArray &record : records)
            result.text += record + '\n';
        return result;
    }
    const QString base = baseName.isEmpty() ? QStringLiteral("Signal") : baseName;
    std::vector<ExportSignal> signalList;
    for (qsizetype i = 0; i < records.size(); ++i)
        signalList.push_back(exportSignalFromRecord(records[i], QStringLiteral("%1_%2").arg(base).arg(i + 1),
                                                    settings, measuredCarriersHz.value(i, 0)));
    return exportSignals(format, signalList, base);
}

} // namespace IrFormats
