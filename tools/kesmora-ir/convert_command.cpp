#include "commands.h"

#include "convert_command.h"

#include <QFile>

#include <cstdio>

namespace KesmoraIr {

int runConvert(const QStringList &arguments)
{
    const IrFormats::CommandOutcome outcome = IrFormats::runConvert(arguments, [] {
        QFile input;
        return input.open(stdin, QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    });
    // Bytes as they are: a raw record may hold any byte.
    std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout);
    std::fwrite(outcome.err.constData(), 1, size_t(outcome.err.size()), stderr);
    return outcome.status;
}

} // namespace KesmoraIr
