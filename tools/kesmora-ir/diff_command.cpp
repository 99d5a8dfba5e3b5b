#include "command_line.h"
#include "commands.h"
#include "json_writer.h"
#include "record_input.h"

#include "compare/record_compare.h"

#include <cstdio>

namespace KesmoraIr {

namespace {

constexpr int ExitDiffer = 1;
// diff keeps 1 for "the codes differ", so any failure is 2, as other diff tools do.
constexpr int ExitTrouble = 2;

// The first record of a file, decoded; nothing (reported on stderr) when the file
// cannot be read, holds no record, or its first record is not valid.
std::optional<IrDecode::Decoding> firstRecord(const QString &path, double unitUs)
{
    std::optional<InputRecord> first;
    const bool readable = forEachRecord({path}, [&](const InputRecord &input) {
        if (!first)
            first = input;
    });
    if (!readable)
        return std::nullopt;
    if (!first) {
        std::fprintf(stderr, "kesmora-ir: %s holds no record\n", path.toLocal8Bit().constData());
        return std::nullopt;
    }
    IrDecode::Decoding decoding = IrDecode::decodeRecord(first->record, unitUs);
    if (decoding.train.error) {
        reportBadLine(*first, *decoding.train.error);
        return std::nullopt;
    }
    return decoding;
}

QByteArray numberList(const std::vector<int> &numbers)
{
    QByteArrayList texts;
    for (int number : numbers)
        texts << QByteArray::number(number);
    return '[' + texts.join(", ") + ']';
}

QByteArray widthJson(const std::optional<double> &us)
{
    return us ? QByteArray::number(*us, 'f', 1) : QByteArray("null");
}

QByteArray comparisonJson(const RecordCompare::Comparison &c)
{
    QByteArray json = "{\"same_protocol\": " + QByteArray(c.sameLayout ? "true" : "false");
    json += ", \"same_code\": " + QByteArray(c.same ? "true" : "false");
    if (c.sameLayout) {
        json += ", \"protocol\": " + jsonString(IrDecode::protocolName(c.protocol))
                + ", \"bits\": " + QByteArray::number(c.bitCount);
        json += ", \"differing_bits\": " + numberList(c.differingBits);
        QByteArrayList fields;
        for (const RecordCompare::FieldDifference &field : c.differingFields)
            fields << jsonString(field.name) + ": [" + QByteArray::number(field.reference) + ", "
                          + QByteArray::number(field.other) + ']';
        json += ", \"differing_fields\": {" + fields.join(", ") + '}';
    } else {
        json += ", \"differing_bits\": []";
    }
    QByteArrayList pulses;
    for (const RecordCompare::PulseDifference &p : c.differingPulses)
        pulses << "{\"index\": " + QByteArray::number(p.index) + ", \"mark\": " + (p.mark ? "true" : "false")
                      + ", \"a_us\": " + widthJson(p.referenceUs) + ", \"b_us\": " + widthJson(p.otherUs)
                      + '}';
    json += ", \"differing_pulses\": [" + pulses.join(", ") + "]}";
    return json;
}

} // namespace

int runDiff(const QStringList &arguments)
{
    const ParsedCommandLine parsed = parseCommandLine("diff", {Option::Unit, Option::Json}, arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    const CommandLine &options = *parsed.commandLine;
    if (options.inputs.size() != 2)
        return usageError("diff", QStringLiteral("diff compares two files, A and B"));

    const std::optional<IrDecode::Decoding> a = firstRecord(options.inputs.at(0), options.unitUs);
    const std::optional<IrDecode::Decoding> b = firstRecord(options.inputs.at(1), options.unitUs);
    if (!a || !b)
        return ExitTrouble;
    const RecordCompare::Comparison comparison = RecordCompare::compare(*a, *b);
    if (options.json) {
        std::printf("%s\n", comparisonJson(comparison).constData());
    } else {
        for (const QString &line : RecordCompare::describe(comparison))
            std::printf("%s\n", line.toUtf8().constData());
    }
    return comparison.same ? 0 : ExitDiffer;
}

} // namespace KesmoraIr
