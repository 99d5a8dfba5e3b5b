#pragma once

#include "formats/ir_formats.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <optional>

// The options of every subcommand, defined once: the same option has the same spelling,
// range and message wherever it is taken.
namespace KesmoraIr {

// Help is taken by every subcommand and before any; Version only before a subcommand.
enum class Option { Unit, Json, To, Carrier, Gap, Name, Strict, Repeat, Device, Help, Version };

struct CommandLine {
    double unitUs = 0;
    bool json = false;
    std::optional<IrFormats::Format> format;
    // 0 when not given.
    int carrierHz = 0;
    std::optional<double> gapMs;
    QString baseName;
    bool strict = false;
    // 0 when not given.
    int repeat = 0;
    QString device;
    // The arguments that are no option, in order; "-" is standard input.
    QStringList inputs;
};

// What parsing ended with: a command line to run, or the exit status when there is none
// (0 after --help printed the usage on stdout, 2 after a usage error on stderr).
struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    int exitStatus = 0;
};

// Parses the arguments after the subcommand's name; options outside `accepted` are
// unknown to it. --help/-h and "--" (everything after it is an input) are always taken.
ParsedCommandLine parseCommandLine(const char *subcommand, std::initializer_list<Option> accepted,
                                   const QStringList &arguments);

// The option an argument given before any subcommand spells: Help ("--help", "-h") or
// Version ("--version"); nothing for any other argument.
std::optional<Option> programOption(const QString &argument);

// "  --unit US       the receiver's unit in µs ...", one line per option.
void printOptions(FILE *out, std::initializer_list<Option> options);

} // namespace KesmoraIr
