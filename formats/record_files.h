#pragma once

#include "formats/ir_formats.h"
#include "formats/signal_conversion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// A signal a file holds that could not become a record line.
struct SkippedOnOpen {
    QString file;
    SkippedSignal signal;
    // "FILE:LINE: NAME: REASON", the name left out when the signal has none.
    QString text() const;
};

struct OpenedRecords {
    QList<QByteArray> records;
    // Each record's name in its file, empty where it has none.
    QStringList names;
    std::optional<OpenFailure> failure;
    // The signals left out while the others became records.
    QList<SkippedOnOpen> skipped;
};

// One signal of an imported file as a record line, or why it cannot be one.
struct ImportedLine {
    int line = 0;
    QString name;
    int carrierHz = 0;
    QByteArray record;
    // Empty when record holds the signal.
    QString problem;
};

// Every signal read holds, those its reader skipped too, in the order the file holds them.
std::vector<ImportedLine> recordLinesOf(const ImportResult &read, double unitUs);

// Reads every file, each in the format its content shows, and gives their signals as
// records at unitUs: a raw file's lines as they stand. A signal the reader skipped, or
// that cannot become a record line, is named in skipped and the others are given. One
// file that cannot be read or parsed at all gives its failure and no records.
OpenedRecords openRecordFiles(const QStringList &paths, double unitUs);

// The records in one file of the format, each signal under its name in names or, where it
// has none, as baseName_N for its place N (1, 2, ...). A raw export holds the records' own
// text, one a line. measuredCarriersHz, where given, holds the carrier the receiver
// measured for each record (0 for none). keyNames, where given, holds the input key a
// keymap maps each record's code to, empty to take the key its name stands for.
ExportResult exportRecords(Format format, const QList<QByteArray> &records, const QString &baseName,
                           const ConversionSettings &settings, const QList<int> &measuredCarriersHz = {},
                           const QStringList &names = {}, const QStringList &keyNames = {});

// The name exportRecords gives the record at index: its own, else baseName_N.
QString exportedName(const QString &baseName, const QStringList &names, qsizetype index);

} // namespace IrFormats
