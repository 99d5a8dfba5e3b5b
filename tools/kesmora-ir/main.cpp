/*
 * Picks the subcommand from the first argument and runs it with the rest. The Subcommands table
 * drives this: main finds the function to run in it, printUsage lists its rows, and usageError and
 * runHelp find a single row through subcommandNamed. The program options and the word help are
 * handled before the table is searched, as they have no row in it. What a run function returns
 * becomes the exit status.
 */
#include "command_line.h"
#include "commands.h"

#include <QCoreApplication>

#include <cstdio>

namespace KesmoraIr {

namespace {

// One row per subcommand; a new one adds its row and its own file.
constexpr Subcommand Subcommands[] = {
    {"decode", "decode [--unit US] [--json] [FILE|-]...",
     "print each signal's frames: protocol and fields, or generic bits", runDecode},
    {"calibrate", "calibrate [--unit US] [FILE|-]...",
     "print the receiver unit (µs) that best fits each signal that decodes", runCalibrate},
    {"diff", "diff [--unit US] [--json] A B",
     "compare the first signals of A and B: differing bits, or pulses; exit 0 same, 1 differ, 2 error",
     runDiff},
    {"convert",
     "convert --to FORMAT [--unit US] [--carrier HZ] [--gap MS] [--name BASE] [--strict] [FILE|-]...",
     "read IR files of any format (told by content) and write them as FORMAT: raw, pronto, lirc,\n"
     "      lirc-raw, mode2, irctl, flipper, irremote, globalcache, irscrutinizer, keymap (a kernel\n"
     "      keymap for ir-keytable) or arduino (a sketch); signals a file holds but cannot give are\n"
     "      named as warnings; --strict: exit 3 on any warning",
     runConvert},
    {"encode",
     "encode PROTOCOL FIELD=VALUE... [--repeat N] [--to FORMAT] [--unit US] [--carrier HZ] [--name NAME]",
     "write the signal of a key press of PROTOCOL (any of the protocol table: NEC, RC5, SIRC...)\n"
     "      with its fields (decimal or 0x hex) as a record line, or as FORMAT",
     runEncode},
    {"send", "send --device PATH [--carrier HZ] [--repeat N] [--unit US] [FILE|-]...",
     "send every signal of the files, in order, through a kernel IR transmitter (/dev/lircN) or\n"
     "      the receiver's IR LED on its serial port; exit 0 when all were sent",
     runSend},
    {"protocols", "protocols",
     "list the protocols known by name: Flipper Zero's and the kernel's names for them, and the\n"
     "      bit fields each frame checks others with (\"none\" where its timings alone vouch for it)",
     runProtocols},
};

// The stream is a parameter because help that was asked for goes to stdout, whereas a usage error
// prints the same text on stderr.
void printUsage(FILE *out)
{
    std::fprintf(out, "usage: kesmora-ir COMMAND [OPTIONS] [FILE|-]...\n"
                      "       kesmora-ir help COMMAND | --help | --version\n\n"
                      "Reads the signals of IR files of any format (told by content): pulse records,\n"
                      "one per line (a saved record is one line), Pronto, LIRC, mode2, ir-ctl, Flipper,\n"
                      "Arduino, Global Caché or IrScrutinizer, from the files or standard input.\n"
                      "--unit sets the receiver's unit in µs (default 23.2).\n\n"
                      "commands:\n");
    for (const Subcommand &command : Subcommands)
        std::fprintf(out, "  kesmora-ir %s\n      %s\n", command.usage, command.summary);
    std::fprintf(out, "\noptions:\n");
    // Lists just the options valid before a subcommand; the others appear in the usage lines
    // above.
    printOptions(out, {Option::Help, Option::Version});
}

// "help" alone is --help; "help COMMAND" is "COMMAND --help".
int runHelp(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        printUsage(stdout);
        return 0;
    }
    // The subcommand's own parsing answers --help, so the text comes from the same place however
    // help is asked for. Arguments after the first are ignored.
    if (const Subcommand *command = subcommandNamed(arguments.first().toUtf8().constData()))
        return command->run({QStringLiteral("--help")});
    return usageError(nullptr, QStringLiteral("unknown command '%1'").arg(arguments.first()));
}

} // namespace

// An exact, case-sensitive match. The pointer leads into the static table, so it stays valid for
// the whole run and must not be freed.
const Subcommand *subcommandNamed(const char *name)
{
    for (const Subcommand &command : Subcommands) {
        if (qstrcmp(command.name, name) == 0)
            return &command;
    }
    return nullptr;
}

// subcommand may be null, when the error comes before one is known; then, or when the name has no
// row, the general usage is printed. The returned status lets a caller report and leave in one
// statement.
int usageError(const char *subcommand, const QString &message)
{
    std::fprintf(stderr, "kesmora-ir: %s\n", message.toLocal8Bit().constData());
    if (const Subcommand *command = subcommand ? subcommandNamed(subcommand) : nullptr)
        std::fprintf(stderr, "usage: kesmora-ir %s\n", command->usage);
    else
        printUsage(stderr);
    return ExitUsage;
}

} // namespace KesmoraIr

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program's name; takeFirst below removes the command's name too, so run gets only
    // what follows it.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return KesmoraIr::usageError(nullptr, QStringLiteral("no command given"));
    const QString name = arguments.takeFirst();
    // programOption yields Help, Version or nothing, so an option that is not Version is Help.
    if (const std::optional<KesmoraIr::Option> option = KesmoraIr::programOption(name)) {
        if (*option == KesmoraIr::Option::Version) {
            std::printf("kesmora-ir %s\n", KESMORA_VERSION);
            return 0;
        }
        KesmoraIr::printUsage(stdout);
        return 0;
    }
    if (name == QLatin1String("help"))
        return KesmoraIr::runHelp(arguments);
    for (const KesmoraIr::Subcommand &command : KesmoraIr::Subcommands) {
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    return KesmoraIr::usageError(nullptr, QStringLiteral("unknown command '%1'").arg(name));
}
