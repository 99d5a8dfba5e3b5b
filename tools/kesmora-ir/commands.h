#pragma once

#include <QStringList>

// Each subcommand of kesmora-ir takes the arguments after its name and returns the exit
// status: 0 done, 1 some input was bad (reported on stderr, the rest still done),
// 2 a usage error.
namespace KesmoraIr {

constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

struct Subcommand {
    const char *name;
    // "decode [--unit US] [--json] [FILE|-]...": the usage line after the program's name.
    const char *usage;
    const char *summary;
    int (*run)(const QStringList &arguments);
};

int runDecode(const QStringList &arguments);
int runCalibrate(const QStringList &arguments);
// Exits 0 when the codes are the same, 1 when they differ, 2 on any error.
int runDiff(const QStringList &arguments);
int runConvert(const QStringList &arguments);
int runEncode(const QStringList &arguments);
int runSend(const QStringList &arguments);
int runProtocols(const QStringList &arguments);

// Prints "kesmora-ir: message" and the subcommand's usage on stderr; returns ExitUsage.
int usageError(const char *subcommand, const QString &message);

// The row of the subcommand named so; nullptr when there is none.
const Subcommand *subcommandNamed(const char *name);

} // namespace KesmoraIr
