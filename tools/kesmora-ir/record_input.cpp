#include "record_input.h"

#include <QFile>

#include <cstdio>

namespace KesmoraIr {

namespace {

bool isBlank(const QByteArray &line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

} // namespace

bool forEachRecord(const QStringList &inputs, const std::function<void(const InputRecord &)> &handle)
{
    bool allRead = true;
    for (const QString &input : inputs.isEmpty() ? QStringList{QStringLiteral("-")} : inputs) {
        QFile file;
        const bool standardInput = input == QLatin1String("-");
        const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                          : (file.setFileName(input), file.open(QIODevice::ReadOnly));
        if (!opened) {
            std::fprintf(stderr, "%s: %s\n", input.toLocal8Bit().constData(),
                         file.errorString().toLocal8Bit().constData());
            allRead = false;
            continue;
        }
        InputRecord record;
        record.source = standardInput ? QStringLiteral("<stdin>") : input;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            ++record.line;
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (isBlank(line))
                continue;
            line.replace('\t', ' ');
            if (!line.endsWith(' '))
                line += ' ';
            record.record = line;
            handle(record);
        }
        if (file.error() != QFileDevice::NoError) {
            std::fprintf(stderr, "%s: %s\n", input.toLocal8Bit().constData(),
                         file.errorString().toLocal8Bit().constData());
            allRead = false;
        }
    }
    return allRead;
}

void reportBadLine(const InputRecord &input, const QString &reason)
{
    std::fprintf(stderr, "%s:%d: %s\n", input.source.toLocal8Bit().constData(), input.line,
                 reason.toLocal8Bit().constData());
}

} // namespace KesmoraIr
