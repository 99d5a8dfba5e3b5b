/*
 * Turns the command line into the records to send and the settings for sending them. The numbers
 * are checked first, then the record list is filled from one of three sources: a remote's IR file,
 * a text file with a record on each line, or the built-in samples. The helpers print their own
 * reason before they report failure, so parseOptions() then returns nothing without a second
 * message. A returned Options holds at least one record; main() depends on that when it takes an
 * index modulo the number of records.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "decode/ir_decode.h"
#include "formats/record_files.h"

#include <cstdio>

namespace {

// The two records the receiver's sample captures hold; each begins and ends with a space.
const char *const sampleRecords[] = {
    " 32964 190 32795 69 32796 21 32795 69 32796 22 32795 21 32793 23 32793 22 32795 21 "
    "32794 70 32796 21 32795 69 32794 24 32794 21 32795 21 32795 21 32795 21 32793 23 "
    "32794 21 32794 69 32795 23 32795 20 32795 22 32795 21 32793 22 32795 69 32795 70 "
    "32796 21 32795 69 32794 70 32796 69 32795 70 32796 70 32796 32767 ",
    " 32874 25 32794 26 32794 26 32795 24 32795 25 32796 24 32794 26 32794 25 32821 24 "
    "32796 24 32794 26 32795 25 32795 1189 32875 23 32795 25 32796 24 32794 26 32795 24 "
    "32795 24 32797 23 32796 24 32821 25 32794 25 32795 25 32796 24 32794 1190 32873 26 "
    "32795 24 32796 24 32796 24 32796 24 32794 26 32795 24 32796 24 32819 27 32796 24 "
    "32794 26 32794 25 32795 32767 ",
};

void complain(const QString &message)
{
    std::fprintf(stderr, "ir-receiver-sim: %s\n", qPrintable(message));
}

// One record per line, the line end (LF or CR LF) left out. A record cannot hold the
// end marker: the receiver never sends one inside a record.
std::optional<QList<QByteArray>> readRecords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    QList<QByteArray> records = text.split('\n');
    // Splitting leaves an empty piece after a final newline: "a\nb\n" gives "a", "b" and "". Only
    // that last piece goes; a blank line elsewhere stays as an empty record and is sent as "se".
    if (text.endsWith('\n'))
        records.removeLast();
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].endsWith('\r'))
            records[i].chop(1);
        if (records[i].contains('e')) {
            complain(QStringLiteral("%1, line %2: a record cannot hold the end marker \"e\"")
                         .arg(path)
                         .arg(i + 1));
            return std::nullopt;
        }
    }
    // An empty file still splits into one empty piece, so the list alone does not show that there
    // was nothing to read.
    if (records.isEmpty() || text.isEmpty()) {
        complain(QStringLiteral("%1: no records").arg(path));
        return std::nullopt;
    }
    return records;
}

// The named signals of an IR file of any format Kesmora reads, as the receiver would
// report them. Signals that cannot be records are named and left out.
bool readRemote(const QString &path, Options &options)
{
    // The unit is the decoder's default because this tool has no option to set another.
    const IrFormats::OpenedRecords opened = IrFormats::openRecordFiles({path}, IrDecode::DefaultUnitUs);
    if (opened.failure) {
        complain(opened.failure->text());
        return false;
    }
    for (const IrFormats::SkippedOnOpen &skipped : opened.skipped)
        complain(QStringLiteral("left out %1").arg(skipped.text()));
    // Both lists grow in step: playRemote() looks a name up in buttonNames and uses the same index
    // in records.
    for (qsizetype i = 0; i < opened.records.size(); ++i) {
        options.records.append(opened.records[i]);
        // value() gives an empty name where there is none at i. The button is then named by its
        // place, so the third becomes "button 3".
        const QString name = opened.names.value(i);
        options.buttonNames.append(name.isEmpty() ? QStringLiteral("button %1").arg(i + 1) : name);
    }
    // Without this check buttonNames would be empty too, so main() would skip playRemote() and
    // take a remainder by zero in its own loop.
    if (options.records.isEmpty()) {
        complain(QStringLiteral("%1: no signals").arg(path));
        return false;
    }
    return true;
}

// Reads a count or a duration as text from the parser. A sign of minus, a fraction, an empty value
// or a number too large for 64 bits fails the conversion and is reported under the option's own
// name.
std::optional<quint64> number(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    bool ok = false;
    const quint64 value = parser.value(option).toULongLong(&ok);
    if (!ok) {
        complain(QStringLiteral("--%1 wants a whole number of 0 or more, not \"%2\"")
                     .arg(option.names().constFirst(), parser.value(option)));
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Options> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends IR pulse records on a pseudo-terminal the way the receiver does: \"s\", the\n"
        "record, \"e\", at the pace of 57600 baud, in irregular pieces. The first line of\n"
        "output is the path of the serial device to open. SIGINT or SIGTERM ends it.");
    parser.addHelpOption();
    const QCommandLineOption fileOption(
        "file",
        "Send the lines of <path>, each line (without its line end) one record, "
        "instead of the two sample records.",
        "path");
    // The default is text like any typed value, so number() reads "500" when the option is absent.
    const QCommandLineOption intervalOption("interval", "Wait <ms> between records (500).", "ms", "500");
    const QCommandLineOption countOption(
        "count", "Send <n> records, wait until they are read, and exit (0: without end).", "n", "0");
    const QCommandLineOption linkOption(
        "link",
        "Make <path> a symbolic link to the device while running. An existing "
        "symbolic link there is replaced; any other file is not.",
        "path");
    const QCommandLineOption fastOption("fast", "Send as fast as the reader takes the bytes.");
    const QCommandLineOption lineEndsOption("crlf", "Send CR LF after each record's \"e\", as noise.");
    const QCommandLineOption startOption(
        "start-on-input", "Send nothing until a line (or the end) arrives on standard input: a "
                          "reader connecting drops what it finds waiting, so a measurement "
                          "starts sending once it has connected.");
    const QCommandLineOption remoteOption(
        "remote",
        "Play a remote: read the named signals of <path> (any file Kesmora opens: Flipper, "
        "LIRC, Pronto...), list their names, then send one press for each line typed on "
        "standard input: a button's name, or an empty line for the next button in the file. "
        "\"NAME xN\" presses it N times, as a held button repeats.",
        "path");
    parser.addOptions({fileOption, intervalOption, countOption, linkOption, fastOption, lineEndsOption,
                       startOption, remoteOption});
    // process() ends the program itself for an unknown option or a missing value. What follows
    // only has to check what the values say and how the options combine.
    parser.process(app);

    // No option takes a second value, so a stray word, as "b" in "--file a b", is refused rather
    // than dropped.
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument \"%1\"; see --help")
                     .arg(parser.positionalArguments().constFirst()));
        return std::nullopt;
    }

    Options options;
    // Both numbers are read before either result is tested, so a command line with two bad ones
    // gets both messages.
    const auto interval = number(parser, intervalOption);
    const auto count = number(parser, countOption);
    if (!interval || !count)
        return std::nullopt;
    // The limit is 86,400,000 ms, and exactly one day still passes. It also keeps the conversion
    // to signed milliseconds, and main()'s sum of clock time and interval, from overflowing.
    if (*interval > quint64(24) * 3600 * 1000) {
        complain(QStringLiteral("--interval is longer than a day"));
        return std::nullopt;
    }
    options.interval = std::chrono::milliseconds(*interval);
    options.count = *count;
    options.paced = !parser.isSet(fastOption);
    options.lineEnds = parser.isSet(lineEndsOption);
    options.startOnInput = parser.isSet(startOption);
    // Kept as the bytes the file system calls take. Without --link it is empty, and main() then
    // makes no link.
    options.linkPath = QFile::encodeName(parser.value(linkOption));

    if (parser.isSet(remoteOption)) {
        // With --remote the sending is driven by lines on standard input, which leaves no use for
        // a fixed count, a second source of records or a separate start line. --fast, --crlf and
        // --link still apply, since button presses go through the same terminal, Sender and
        // sendRecord().
        if (parser.isSet(fileOption) || parser.isSet(countOption) || parser.isSet(startOption)) {
            complain(QStringLiteral("--remote sends what standard input asks for: not with --file, "
                                    "--count or --start-on-input"));
            return std::nullopt;
        }
        if (!readRemote(parser.value(remoteOption), options))
            return std::nullopt;
    } else if (parser.isSet(fileOption)) {
        auto records = readRecords(parser.value(fileOption));
        if (!records)
            return std::nullopt;
        options.records = std::move(*records);
    } else {
        // buttonNames stays empty here and with --file; main() takes that as the sign to send on a
        // timer instead of waiting for button names.
        for (const char *record : sampleRecords)
            options.records.append(record);
    }
    return options;
}
