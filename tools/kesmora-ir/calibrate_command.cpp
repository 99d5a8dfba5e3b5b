/*
 * Prints, for each input record that decodes, the unit in µs that fits it best according to the
 * decoder. Unreadable records are reported and make the exit status ExitBadInput, but the records
 * after them are still handled.
 */
#include "command_line.h"
#include "commands.h"
#include "record_input.h"

#include "decode/ir_decode.h"

#include <cstdio>

namespace KesmoraIr {

int runCalibrate(const QStringList &arguments)
{
    const ParsedCommandLine parsed = parseCommandLine("calibrate", {Option::Unit}, arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    const CommandLine &options = *parsed.commandLine;

    bool allGood = true;
    bool anyCalibrated = false;
    int number = 0;
    allGood &= forEachRecord(options.inputs, options.unitUs, [&](const InputRecord &input) {
        // Counted before any check, so bad records use up a number too and titles keep matching
        // the place in the input.
        ++number;
        if (input.problem) {
            reportBadLine(input, *input.problem);
            allGood = false;
            return;
        }
        const IrDecode::PulseTrain train = IrDecode::trainFromRecord(input.record, options.unitUs);
        if (train.error) {
            reportBadLine(input, *train.error);
            allGood = false;
            return;
        }
        const std::optional<double> unit = IrDecode::calibrateUnit(input.record, options.unitUs);
        // A sound record that yields no unit is passed over silently; it matters only if no record
        // yields one.
        if (!unit)
            return;
        anyCalibrated = true;
        std::printf("%s: %s µs per unit\n", recordTitle(number, input).constData(),
                    QByteArray::number(*unit, 'f', 2).constData());
    });
    // Said only when nothing else went wrong, as bad records have already had their own message.
    if (allGood && !anyCalibrated) {
        std::fprintf(stderr, "kesmora-ir: no record decodes as a known protocol at %s µs per unit\n",
                     QByteArray::number(options.unitUs, 'g', 10).constData());
        return ExitBadInput;
    }
    return allGood ? 0 : ExitBadInput;
}

} // namespace KesmoraIr
