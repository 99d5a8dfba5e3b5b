/*
 * Decodes the first signal of each of two files, has RecordCompare compare the decodings, and
 * prints the result as text or as one JSON object. firstSignal does the reading and reports its
 * own failures, so runDiff needs only to see whether both came back. Exit status 1 is kept for a
 * real difference, which is why a failure on the way ends in 2.
 */
#include "command_line.h"
#include "commands.h"
#include "json_writer.h"
#include "record_input.h"

#include "compare/record_compare.h"

#include <cstdio>

namespace KesmoraIr {

namespace {

// Has the same value as ExitBadInput, which therefore must not be returned for a failure here.
constexpr int ExitDiffer = 1;
// diff keeps 1 for "the codes differ", so any failure is 2, as other diff tools do.
constexpr int ExitTrouble = 2;

struct FirstSignal {
    IrDecode::Decoding decoding;
    // As the file names it; empty when it does not.
    QString name;
};

// The first signal of a file, decoded; nothing (reported on stderr) when the file
// cannot be read, holds no signal, or its first signal is not valid.
std::optional<FirstSignal> firstSignal(const QString &path, double unitUs)
{
    // forEachRecord offers the handler no way to stop, so later records are still read and are
    // ignored here.
    std::optional<InputRecord> first;
    const bool readable = forEachRecord({path}, unitUs, [&](const InputRecord &input) {
        if (!first)
            first = input;
    });
    // A read failure counts even when a first record was already handed over; forEachRecord has
    // reported it on stderr.
    if (!readable)
        return std::nullopt;
    if (!first) {
        std::fprintf(stderr, "kesmora-ir: %s holds no record\n", path.toLocal8Bit().constData());
        return std::nullopt;
    }
    // When the first record is bad, a good one after it is not taken in its place.
    if (first->problem) {
        reportBadLine(*first, *first->problem);
        return std::nullopt;
    }
    IrDecode::Decoding decoding = IrDecode::decodeRecord(first->record, unitUs);
    if (decoding.train.error) {
        reportBadLine(*first, *decoding.train.error);
        return std::nullopt;
    }
    return FirstSignal{decoding, first->name};
}

QByteArray numberList(const std::vector<int> &numbers)
{
    QByteArrayList texts;
    for (int number : numbers)
        texts << QByteArray::number(number);
    return '[' + texts.join(", ") + ']';
}

// One decimal place, so 562.54 is written as 562.5; a side without a width becomes null rather
// than 0.
QByteArray widthJson(const std::optional<double> &us)
{
    return us ? QByteArray::number(*us, 'f', 1) : QByteArray("null");
}

// The keys differing_bits and differing_pulses are there in both cases, while protocol, bits and
// differing_fields need the same layout.
QByteArray comparisonJson(const RecordCompare::Comparison &c)
{
    QByteArray json = "{\"same_protocol\": " + QByteArray(c.sameLayout ? "true" : "false");
    json += ", \"same_code\": " + QByteArray(c.same ? "true" : "false");
    if (c.sameLayout) {
        json +=
            ", \"protocol\": " + jsonString(c.protocolName) + ", \"bits\": " + QByteArray::number(c.bitCount);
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

    // Both files are read before either result is checked, so problems in both are reported in one
    // run.
    const std::optional<FirstSignal> a = firstSignal(options.inputs.at(0), options.unitUs);
    const std::optional<FirstSignal> b = firstSignal(options.inputs.at(1), options.unitUs);
    if (!a || !b)
        return ExitTrouble;
    const RecordCompare::Comparison comparison = RecordCompare::compare(a->decoding, b->decoding);
    if (options.json) {
        // comparisonJson returns a closed object; its last brace is chopped off and put back by
        // the printf, after any names.
        QByteArray json = comparisonJson(comparison);
        // The signals' names, where their files give them, after the fields that are always there.
        json.chop(1);
        if (!a->name.isEmpty())
            json += ", \"a_name\": " + jsonString(a->name);
        if (!b->name.isEmpty())
            json += ", \"b_name\": " + jsonString(b->name);
        std::printf("%s}\n", json.constData());
    } else {
        for (const QString &line : RecordCompare::describe(comparison))
            std::printf("%s\n", line.toUtf8().constData());
    }
    return comparison.same ? 0 : ExitDiffer;
}

} // namespace KesmoraIr
