#pragma once

#include "formats/file_conversion.h"

// A conversion to format of the given files (none: standard input), as the command line
// asks for it without further options.
inline IrFormats::ConvertRequest conversionTo(IrFormats::Format format, const QStringList &files = {},
                                              bool strict = false)
{
    IrFormats::ConvertRequest request;
    request.format = format;
    request.files = files;
    request.strict = strict;
    return request;
}
