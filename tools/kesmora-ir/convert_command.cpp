/*
 * Fills one conversion request from the command line, hands it to the formats library together
 * with a callback that reads standard input, and passes on the bytes and the status it gets back.
 */
#include "command_line.h"
#include "commands.h"

#include "formats/file_conversion.h"

#include <QFile>

#include <cstdio>

namespace KesmoraIr {

int runConvert(const QStringList &arguments)
{
    const ParsedCommandLine parsed = parseCommandLine(
        "convert", {Option::To, Option::Unit, Option::Carrier, Option::Gap, Option::Name, Option::Strict},
        arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    const CommandLine &options = *parsed.commandLine;
    // convert has no default format, unlike encode, which falls back to raw.
    if (!options.format)
        return usageError("convert", QStringLiteral("--to FORMAT is needed"));

    IrFormats::ConvertRequest request;
    request.format = *options.format;
    request.settings.unitUs = options.unitUs;
    request.settings.carrierHz = options.carrierHz;
    // The option is in milliseconds, the setting in microseconds: 40 becomes 40000. Without the
    // option the setting keeps its own default.
    if (options.gapMs)
        request.settings.defaultGapUs = *options.gapMs * 1000;
    request.baseName = options.baseName;
    request.strict = options.strict;
    request.files = options.inputs;
    const IrFormats::CommandOutcome outcome = IrFormats::convertFiles(request, [] {
        QFile input;
        return input.open(stdin, QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    });
    // Bytes as they are: a raw record may hold any byte.
    std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout);
    std::fwrite(outcome.err.constData(), 1, size_t(outcome.err.size()), stderr);
    return outcome.status;
}

} // namespace KesmoraIr
