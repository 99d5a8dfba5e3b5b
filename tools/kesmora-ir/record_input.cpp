/*
 * Turns files and standard input into InputRecords handed one at a time to a callback.
 * forEachRecord opens each input; readContent sends record text to readRecordText and other
 * formats to readImported, which makes records of their signals. Record lines from files and from
 * standard input both go through readRecordLines. Return values tell only whether the inputs could
 * be read: a signal that cannot be made a record goes to the callback with its problem set, and
 * the caller decides what that means.
 */
#include "record_input.h"

#include "formats/ir_formats.h"
#include "formats/record_files.h"
#include "formats/signal_conversion.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace KesmoraIr {

namespace {

// True for an empty line as well, which is what is left of a line holding only its line end.
bool isBlank(const QByteArray &line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Content no reader takes is read as record text too, so that each of its lines is
// named with what is wrong with it.
bool isRecordText(QByteArrayView content)
{
    const std::optional<IrFormats::Format> format = IrFormats::detectFormat(content);
    return !format || *format == IrFormats::Format::Raw;
}

void reportUnreadable(const QString &source, const QString &reason)
{
    std::fprintf(stderr, "%s: %s\n", source.toLocal8Bit().constData(), reason.toLocal8Bit().constData());
}

// Reads the device's lines as records, counting on from entry's line.
void readRecordLines(QIODevice &device, InputRecord &entry,
                     const std::function<void(const InputRecord &)> &handle)
{
    while (!device.atEnd()) {
        QByteArray line = device.readLine();
        // Counted before the blank test, so skipped lines still count and messages name the right
        // line.
        ++entry.line;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (isBlank(line))
            continue;
        // Brings each record to one shape, with spaces between its parts and at its end, whatever
        // the input used.
        line.replace('\t', ' ');
        if (!line.endsWith(' '))
            line += ' ';
        entry.record = line;
        handle(entry);
    }
}

void readRecordText(const QString &source, const QByteArray &content,
                    const std::function<void(const InputRecord &)> &handle)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    InputRecord entry;
    entry.source = source;
    readRecordLines(buffer, entry, handle);
}

// The signals of a file of another format, made records as the window's Open makes them;
// those that cannot be are given with their problem, all in the file's order.
bool readImported(const QString &source, QByteArrayView content, double unitUs,
                  const std::function<void(const InputRecord &)> &handle)
{
    const IrFormats::ImportResult read = IrFormats::importContent(content);
    // An import error covers the whole content, so none of its signals reaches the callback.
    if (read.error) {
        std::fprintf(stderr, "%s:%d: expected %s\n", source.toLocal8Bit().constData(), read.error->line,
                     read.error->expected.toLocal8Bit().constData());
        return false;
    }
    for (const IrFormats::ImportedLine &imported : IrFormats::recordLinesOf(read, unitUs)) {
        // The values are positional and must follow the order InputRecord expects. problem starts
        // unset and is filled only when there is text for it, since callers test whether it is
        // set, not what it says.
        InputRecord entry{source,       imported.line, imported.record,
                          std::nullopt, imported.name, imported.carrierHz};
        if (!imported.problem.isEmpty())
            entry.problem = imported.problem;
        handle(entry);
    }
    return true;
}

bool readContent(const QString &source, const QByteArray &content, double unitUs,
                 const std::function<void(const InputRecord &)> &handle)
{
    if (isRecordText(content)) {
        readRecordText(source, content, handle);
        return true;
    }
    return readImported(source, content, unitUs, handle);
}

// A receiver's records may be piped in as they are captured: when the first line is a
// record, each is handled as it comes instead of after the input ends.
bool readStandardInput(double unitUs, const std::function<void(const InputRecord &)> &handle)
{
    const QString source = QStringLiteral("<stdin>");
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        reportUnreadable(source, input.errorString());
        return false;
    }
    // Reads up to and including the first line that is not blank, to tell the format by it. The
    // bytes are kept in head because a pipe cannot be rewound.
    QByteArray head;
    while (!input.atEnd()) {
        const QByteArray line = input.readLine();
        head += line;
        if (!line.trimmed().isEmpty())
            break;
    }
    bool read = true;
    if (IrFormats::detectFormat(head) == IrFormats::Format::Raw) {
        QBuffer buffer(&head);
        buffer.open(QIODevice::ReadOnly);
        InputRecord entry;
        entry.source = source;
        // The two calls share one entry, so the first line taken from the pipe gets the number
        // after the last one in head.
        readRecordLines(buffer, entry, handle);
        readRecordLines(input, entry, handle);
    } else {
        // Other content is needed whole, so head goes back in front of the rest.
        read = readContent(source, head + input.readAll(), unitUs, handle);
    }
    // Checked after the handling, so a failure late in the input returns false although earlier
    // records were already handed over.
    if (input.error() != QFileDevice::NoError) {
        reportUnreadable(source, input.errorString());
        return false;
    }
    return read;
}

} // namespace

bool forEachRecord(const QStringList &inputs, double unitUs,
                   const std::function<void(const InputRecord &)> &handle)
{
    bool allRead = true;
    // No inputs at all means standard input, the same as "-".
    for (const QString &input : inputs.isEmpty() ? QStringList{QStringLiteral("-")} : inputs) {
        if (input == QLatin1String("-")) {
            allRead &= readStandardInput(unitUs, handle);
            continue;
        }
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            reportUnreadable(input, file.errorString());
            allRead = false;
            continue;
        }
        const QByteArray content = file.readAll();
        // Unlike standard input, a file is read whole and checked for errors before any of its
        // records is handled.
        if (file.error() != QFileDevice::NoError) {
            reportUnreadable(input, file.errorString());
            allRead = false;
            continue;
        }
        allRead &= readContent(input, content, unitUs, handle);
    }
    return allRead;
}

QByteArray recordTitle(int number, const InputRecord &input)
{
    QByteArray title = "record " + QByteArray::number(number);
    if (!input.name.isEmpty())
        title += " (" + input.name.toUtf8() + ')';
    return title;
}

// Gives "remote.ir:12: Power: reason", or the same without the name when the signal has none.
void reportBadLine(const InputRecord &input, const QString &reason)
{
    const QString named = input.name.isEmpty() ? reason : input.name + QStringLiteral(": ") + reason;
    std::fprintf(stderr, "%s:%d: %s\n", input.source.toLocal8Bit().constData(), input.line,
                 named.toLocal8Bit().constData());
}

} // namespace KesmoraIr
