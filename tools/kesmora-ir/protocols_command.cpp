/*
 * Prints the table of known protocols as tab-separated lines under a header, one per entry, in the
 * order the decoder lists them.
 */
#include "command_line.h"
#include "commands.h"

#include "decode/ir_decode.h"

#include <cstdio>

namespace KesmoraIr {

int runProtocols(const QStringList &arguments)
{
    // An empty option list still leaves --help and "--", and inputs are collected all the same, so
    // they are checked separately.
    const ParsedCommandLine parsed = parseCommandLine("protocols", {}, arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    if (!parsed.commandLine->inputs.isEmpty())
        return usageError("protocols", QStringLiteral("protocols takes no files"));
    // Tab-separated, so the list sorts and filters with the usual tools.
    std::printf("protocol\tflipper\tkernel\tcheck bits\tchecks\n");
    for (const IrDecode::TableEntrySummary &entry : IrDecode::tableEntrySummaries()) {
        // The checks are joined by spaces, so a list of several stays in one column.
        const QString checks =
            entry.checks.isEmpty() ? QStringLiteral("none") : entry.checks.join(QLatin1Char(' '));
        std::printf("%s\t%s\t%s\t%d\t%s\n", qPrintable(entry.name), qPrintable(entry.flipper),
                    qPrintable(entry.kernel), entry.checkBits, qPrintable(checks));
    }
    return 0;
}

} // namespace KesmoraIr
