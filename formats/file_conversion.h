#pragma once

#include "formats/ir_formats.h"
#include "formats/signal_conversion.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

// Reads files of any import format (told from their content) and writes them all in one
// format. A signal that cannot be taken is left out with "warning: FILE:LINE: NAME:
// REASON" and the others are written. Status: 0 written, 1 a file could not be read or
// parsed ("FILE:LINE: reason"), 3 a signal left out or a target limit broken under
// strict (nothing is written then).
namespace IrFormats {

struct ConvertRequest {
    Format format = Format::Raw;
    ConversionSettings settings;
    // Names signals BASE_N and the file's remote; empty keeps the names the files give.
    QString baseName;
    bool strict = false;
    // Read in order; "-" is standard input. Empty means standard input.
    QStringList files;
};

struct CommandOutcome {
    QByteArray out;
    QByteArray err;
    int status = 0;
};

// readStandardInput gives the bytes of "-".
CommandOutcome convertFiles(const ConvertRequest &request,
                            const std::function<QByteArray()> &readStandardInput);

} // namespace IrFormats
