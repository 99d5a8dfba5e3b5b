#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Input shared by the subcommands: records one per line from files or stdin.
namespace KesmoraIr {

struct InputRecord {
    // The file as named on the command line, "<stdin>" for standard input.
    QString source;
    int line = 0;
    // The line's bytes as a record: line end dropped, tabs read as spaces, and a space
    // added after the last value so that it counts as a token (a saved record has it).
    QByteArray record;
};

// Calls handle for each non-blank line of the inputs in order ("-" or no input at all is
// standard input). An input that cannot be read is reported on stderr; returns false
// when that happened.
bool forEachRecord(const QStringList &inputs, const std::function<void(const InputRecord &)> &handle);

// "FILE:LINE: reason" on stderr.
void reportBadLine(const InputRecord &input, const QString &reason);

} // namespace KesmoraIr
