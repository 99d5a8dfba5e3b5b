#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Input shared by the subcommands: the signals of files of any import format, or of
// standard input, each as a record at the receiver's unit, as the window opens them.
namespace KesmoraIr {

struct InputRecord {
    // The file as named on the command line, "<stdin>" for standard input.
    QString source;
    // The line the record or signal starts on.
    int line = 0;
    // The signal as a record at the unit. Record text stays as its line stands: line end
    // dropped, tabs read as spaces, and a space added after the last value so that it
    // counts as a token (a saved record has it).
    QByteArray record;
    // Why the signal could not become a record; the record is empty then.
    std::optional<QString> problem;
    // The signal's name and carrier as the file gives them; empty and 0 when it does not.
    QString name;
    int carrierHz = 0;
};

// Calls handle for each signal of the inputs in order ("-" or no input at all is standard
// input), each file read in the format its content shows. Record text, and content of no
// known format, is read one record per non-blank line; standard input that opens with a
// record line is read as it comes. An input that cannot be read, or breaks its format,
// is reported on stderr; returns false when that happened.
bool forEachRecord(const QStringList &inputs, double unitUs,
                   const std::function<void(const InputRecord &)> &handle);

// "record N", or "record N (NAME)" for a named signal.
QByteArray recordTitle(int number, const InputRecord &input);

// "FILE:LINE: reason", or "FILE:LINE: NAME: reason" for a named signal, on stderr.
void reportBadLine(const InputRecord &input, const QString &reason);

} // namespace KesmoraIr
