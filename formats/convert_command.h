#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

// kesmora-ir convert --to FORMAT [--unit US] [--carrier HZ] [--gap MS] [--name BASE]
//                    [--strict] [FILE|-]...
// Reads files of any import format (told from their content) and writes them all in one
// FORMAT. A signal that cannot be taken is left out with "warning: FILE:LINE: NAME:
// REASON" and the others are written. Exit status: 0 written, 1 a file could not be read
// or parsed ("FILE:LINE: reason"), 2 a wrong command line, 3 a signal left out or a
// target limit broken under --strict (nothing is written then).
namespace IrFormats {

struct CommandOutcome {
    QByteArray out;
    QByteArray err;
    int status = 0;
};

// arguments are those after "convert"; readStandardInput gives the bytes of "-".
CommandOutcome runConvert(const QStringList &arguments, const std::function<QByteArray()> &readStandardInput);

QByteArray convertUsage();

} // namespace IrFormats
