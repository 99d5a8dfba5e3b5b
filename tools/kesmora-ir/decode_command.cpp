/*
 * Decodes each record of the inputs and prints it as text or as one JSON object a line.
 * forEachRecord calls the lambda record by record; a bad one is reported on stderr and the rest
 * still run. One flag gathers unreadable inputs and bad records alike and decides the exit status.
 */
#include "command_line.h"
#include "commands.h"
#include "json_writer.h"
#include "record_input.h"

#include "decode/ir_decode.h"

#include <cstdio>

namespace KesmoraIr {

namespace {

// Gives a title line such as "record 2 (Power): 67.5 ms, 34 marks, unit 23.2 µs", then the frames
// indented below it.
void printText(int number, double unitUs, const InputRecord &input, const IrDecode::Decoding &decoding)
{
    const QByteArray carrier =
        input.carrierHz > 0 ? ", carrier " + QByteArray::number(input.carrierHz) + " Hz" : QByteArray();
    std::printf("%s: %s ms, %d marks, unit %s µs%s\n", recordTitle(number, input).constData(),
                QByteArray::number(decoding.train.totalUs() / 1000, 'f', 1).constData(),
                decoding.train.markCount(), QByteArray::number(unitUs, 'g', 10).constData(),
                carrier.constData());
    for (const QString &line : IrDecode::describeFrames(decoding.frames))
        std::printf("  %s\n", line.toUtf8().constData());
}

} // namespace

int runDecode(const QStringList &arguments)
{
    const ParsedCommandLine parsed = parseCommandLine("decode", {Option::Unit, Option::Json}, arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    const CommandLine &options = *parsed.commandLine;

    bool allGood = true;
    int number = 0;
    // The right operand of &= is evaluated first, so a false set inside the lambda still counts
    // when the flag is combined.
    allGood &= forEachRecord(options.inputs, options.unitUs, [&](const InputRecord &input) {
        // Counted before the checks and across files, so a bad record 2 leaves the next good one
        // as record 3.
        ++number;
        if (input.problem) {
            reportBadLine(input, *input.problem);
            allGood = false;
            return;
        }
        const IrDecode::Decoding decoding = IrDecode::decodeRecord(input.record, options.unitUs);
        if (decoding.train.error) {
            reportBadLine(input, *decoding.train.error);
            allGood = false;
            return;
        }
        if (options.json)
            std::printf(
                "%s\n",
                recordJson(number, options.unitUs, decoding.frames, input.name, input.carrierHz).constData());
        else
            printText(number, options.unitUs, input, decoding);
    });
    return allGood ? 0 : ExitBadInput;
}

} // namespace KesmoraIr
