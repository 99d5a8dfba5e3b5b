/*
 * Parses a subcommand's arguments into a CommandLine, driven by one table that gives each option's
 * spelling, value, help text and number range. parseCommandLine() registers only the options the
 * subcommand accepts, lets Qt split the arguments, then passes each value to take() for checking
 * and storing. The same table feeds the help and the error messages, so the limits shown are the
 * limits enforced. Errors and help come back as an exit status without a command line, and the
 * caller ends with that status.
 */
#include "command_line.h"

#include "commands.h"

#include "decode/ir_decode.h"

#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <vector>

namespace KesmoraIr {

namespace {

// Both ends belong to the range: numberIn() refuses only what lies outside them.
struct NumberRange {
    // "a unit in µs": what the value is, for messages.
    const char *what;
    double smallest;
    double largest;
};

// One row of the table. The strings may be empty but not null, since the code tests their first
// character.
struct OptionDefinition {
    Option option;
    const char *name;
    // Empty when the option has no one-letter form.
    const char *shortName;
    // Empty for a flag.
    const char *valueName;
    const char *description;
    // Set for a number; a value outside it is a typing error, not a setting.
    std::optional<NumberRange> range;
};

// Rows are found by their Option, not by position, so their order is free. The range also decides
// how take() treats a value: the options it stores as numbers must have one.
const OptionDefinition Definitions[] = {
    {Option::Unit, "unit", "", "US", "the receiver's unit in µs (default 23.2)",
     NumberRange{"a unit in µs", 0.01, 100000}},
    {Option::Json, "json", "", "", "print JSON, one object per line", std::nullopt},
    {Option::To, "to", "", "FORMAT", "the format to write", std::nullopt},
    {Option::Carrier, "carrier", "", "HZ", "the carrier of every signal, over the files' own",
     NumberRange{"a carrier in Hz", 1000, 1000000}},
    {Option::Gap, "gap", "", "MS", "the trailing gap of a signal with no protocol period (default 100)",
     NumberRange{"a gap in ms", 0.1, 10000}},
    {Option::Name, "name", "", "BASE", "name the signals BASE_1, BASE_2, ... and the remote BASE",
     std::nullopt},
    {Option::Strict, "strict", "", "", "write nothing and exit 3 on any warning", std::nullopt},
    {Option::Repeat, "repeat", "", "N",
     "encode: the held key's repeat frames N times more; send: each signal N times",
     NumberRange{"a count", 0, 1000}},
    {Option::Device, "device", "", "PATH",
     "a kernel IR transmitter (/dev/lircN) or the receiver's serial port", std::nullopt},
    {Option::Help, "help", "h", "", "print the usage and exit", std::nullopt},
    {Option::Version, "version", "", "", "print the program's version and exit", std::nullopt},
};

const OptionDefinition &definitionOf(Option option)
{
    for (const OptionDefinition &definition : Definitions) {
        if (definition.option == option)
            return definition;
    }
    // Reaching this is undefined behaviour, so a new Option needs its row in Definitions before it
    // is used.
    Q_UNREACHABLE();
}

// "h" becomes "-h" and "unit" becomes "--unit".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString formatNames()
{
    QStringList names;
    for (IrFormats::Format format : IrFormats::allFormats())
        names << IrFormats::formatName(format);
    return names.join(QLatin1String(", "));
}

// "a unit in µs from 0.01 to 100000", "one of raw, pronto, ...", "a value".
QString expectedValue(const OptionDefinition &definition)
{
    // Ten significant digits keep 1000000 as it is; the default of six would print 1e+06.
    if (definition.range)
        return QStringLiteral("%1 from %2 to %3")
            .arg(QString::fromUtf8(definition.range->what),
                 QString::number(definition.range->smallest, 'g', 10),
                 QString::number(definition.range->largest, 'g', 10));
    if (definition.option == Option::To)
        return QStringLiteral("one of ") + formatNames();
    return QStringLiteral("a value");
}

QString needsValue(const OptionDefinition &definition)
{
    return QStringLiteral("--%1 needs %2").arg(QLatin1String(definition.name), expectedValue(definition));
}

QString badValue(const OptionDefinition &definition, const QString &value)
{
    return needsValue(definition) + QStringLiteral(", not '%1'").arg(value);
}

std::optional<double> numberIn(const NumberRange &range, const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < range.smallest || value > range.largest)
        return std::nullopt;
    return value;
}

// Takes one option's value into the command line; the message when it is not valid.
std::optional<QString> take(const OptionDefinition &definition, const QString &value, CommandLine &line)
{
    std::optional<double> number;
    // Checked ahead of the switch, so the cases that read *number can count on it being set.
    if (definition.range) {
        number = numberIn(*definition.range, value);
        if (!number)
            return badValue(definition, value);
    }
    switch (definition.option) {
    case Option::Unit:
        line.unitUs = *number;
        break;
    case Option::Carrier:
        // Rounds to the nearest whole number: 37999.6 gives 38000. The limits are whole numbers
        // themselves, so rounding cannot leave the range.
        line.carrierHz = int(std::lround(*number));
        break;
    case Option::Gap:
        line.gapMs = *number;
        break;
    case Option::To:
        line.format = IrFormats::formatFromName(value);
        // An unknown format name gets the same kind of message as a bad number, here with the list
        // of formats.
        if (!line.format)
            return badValue(definition, value);
        break;
    case Option::Name:
        line.baseName = value;
        break;
    case Option::Json:
        line.json = true;
        break;
    case Option::Repeat:
        line.repeat = int(std::lround(*number));
        break;
    case Option::Device:
        line.device = value;
        break;
    case Option::Strict:
        line.strict = true;
        break;
    case Option::Help:
    case Option::Version:
        // Taken before any value is, by the parser's caller.
        break;
    }
    return std::nullopt;
}

void printHelp(const char *subcommand, std::initializer_list<Option> accepted)
{
    // The result is used unchecked, so the name must be one that subcommandNamed() knows.
    const Subcommand *command = subcommandNamed(subcommand);
    std::printf("usage: kesmora-ir %s\n%s\n\noptions:\n", command->usage, command->summary);
    printOptions(stdout, accepted);
    printOptions(stdout, {Option::Help});
    std::printf("  %-14s %s\n", "--", "end the options: every argument after it is a file");
}

QCommandLineOption parserOption(const OptionDefinition &definition)
{
    QStringList names{QLatin1String(definition.name)};
    if (*definition.shortName)
        names.prepend(QLatin1String(definition.shortName));
    // An empty value name makes the option a flag for Qt. The description stays empty because
    // printOptions() writes the help, not Qt.
    return QCommandLineOption(names, QString(), QLatin1String(definition.valueName));
}

// Qt's parser names what it could not take in its own words; these name the option and
// what it takes, as the value checks do.
QString parseFailure(const QCommandLineParser &parser, const QStringList &arguments,
                     std::initializer_list<Option> accepted)
{
    // Unknown options come first, so a misspelt name is reported even if the last argument also
    // lacks its value.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option '%1'").arg(dashed(unknown.first()));
    // A value is missing only when its option is the last argument.
    for (Option option : accepted) {
        const OptionDefinition &definition = definitionOf(option);
        if (*definition.valueName && !arguments.isEmpty()
            && arguments.last() == QLatin1String("--") + QLatin1String(definition.name))
            return needsValue(definition);
    }
    // Fits Qt's sentence to the other messages: "Unexpected value after '--json'." loses its full
    // stop and its capital.
    QString text = parser.errorText();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

ParsedCommandLine parseCommandLine(const char *subcommand, std::initializer_list<Option> accepted,
                                   const QStringList &arguments)
{
    // parse() is used rather than process(), which would print Qt's own messages and end the
    // program instead of returning a status.
    QCommandLineParser parser;
    // Words need two dashes: "-json" is read as a row of single letters, not as "--json".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help = parserOption(definitionOf(Option::Help));
    parser.addOption(help);
    // Pairs each table row with its Qt option, so the loop below can ask the parser and still know
    // the row. The pointers stay valid because the table is static.
    std::vector<std::pair<const OptionDefinition *, QCommandLineOption>> options;
    for (Option option : accepted) {
        const OptionDefinition &definition = definitionOf(option);
        options.emplace_back(&definition, parserOption(definition));
        parser.addOption(options.back().second);
    }
    // Qt's parser takes the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("kesmora-ir")} + arguments))
        return {std::nullopt, usageError(subcommand, parseFailure(parser, arguments, accepted))};
    // Help is looked at after parsing but before the values: "--unit abc --help" prints the help,
    // while an unknown option beside --help is still an error.
    if (parser.isSet(help)) {
        printHelp(subcommand, accepted);
        return {std::nullopt, 0};
    }

    CommandLine line;
    line.unitUs = IrDecode::DefaultUnitUs;
    for (const auto &[definition, option] : options) {
        if (!parser.isSet(option))
            continue;
        // A flag has no values, so a single empty string makes the loop below run once for it. For
        // a repeated option every value is checked and the last one stays: "--unit 20 --unit 25"
        // gives 25.
        const QStringList values = *definition->valueName ? parser.values(option) : QStringList{QString()};
        for (const QString &value : values) {
            if (const std::optional<QString> problem = take(*definition, value, line))
                return {std::nullopt, usageError(subcommand, *problem)};
        }
    }
    line.inputs = parser.positionalArguments();
    return {line, 0};
}

// Recognises an option that stands in place of a subcommand; the whole argument has to match.
// Testing for a short name first matters for --version, which has none: a lone "-" would otherwise
// match it.
std::optional<Option> programOption(const QString &argument)
{
    for (Option option : {Option::Help, Option::Version}) {
        const OptionDefinition &definition = definitionOf(option);
        if (argument == QLatin1String("--") + QLatin1String(definition.name)
            || (*definition.shortName
                && argument == QLatin1String("-") + QLatin1String(definition.shortName)))
            return option;
    }
    return std::nullopt;
}

void printOptions(FILE *out, std::initializer_list<Option> options)
{
    for (Option option : options) {
        const OptionDefinition &definition = definitionOf(option);
        QString description = QString::fromUtf8(definition.description);
        // Adds the limits or the format names from the same text the error messages use.
        if (definition.range || option == Option::To)
            description += QStringLiteral("; ") + expectedValue(definition);
        // Builds "--unit US" for an option with a value and "-h, --help" for one with a short
        // form.
        QByteArray spelling = QByteArray("--") + definition.name;
        if (*definition.shortName)
            spelling.prepend(QByteArray("-") + definition.shortName + ", ");
        if (*definition.valueName)
            spelling += QByteArray(" ") + definition.valueName;
        // The padding counts bytes, which equals columns here because the spellings are plain
        // ASCII; the "µ" occurs only in descriptions.
        std::fprintf(out, "  %-14s %s\n", spelling.constData(), description.toUtf8().constData());
    }
}

} // namespace KesmoraIr
