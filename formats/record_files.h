#pragma once

#include "ir_formats.h"
#include "signal_conversion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Files to records and records to files, as the window's Open and Export do them.
namespace IrFormats {

struct OpenFailure {
    QString file;
    int line = 0;
    // What was expected there, or why the file could not be read.
    QString reason;
    // "FILE: line N: expected ..." for a box.
    QString text() const;
};

struct OpenedRecords {
    QList<QByteArray> records;
    std::optional<OpenFailure> failure;
};

// Reads every file, each in the format its content shows, and gives their signals as
// records at unitUs: a raw file's lines as they stand. One file that cannot be read or
// parsed gives its failure and no records at all.
OpenedRecords openRecordFiles(const QStringList &paths, double unitUs);

// The records in one file of the format, the signals named baseName_1, baseName_2, ...
// A raw export holds the records' own text, one a line.
ExportResult exportRecords(Format format, const QList<QByteArray> &records, const QString &baseName,
                           const ConversionSettings &settings);

} // namespace IrFormats
