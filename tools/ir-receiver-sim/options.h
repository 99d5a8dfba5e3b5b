#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <chrono>
#include <optional>

class QCoreApplication;

// What to send and how, from the command line.
struct Options {
    QList<QByteArray> records;
    // With --remote, each record's button name; a line on standard input naming a button
    // sends its record.
    QStringList buttonNames;
    QByteArray linkPath;
    std::chrono::milliseconds interval{500};
    quint64 count = 0; // 0: without end
    bool paced = true;
    bool lineEnds = false;
    bool startOnInput = false;
};

// Prints usage for --help and exits; prints the reason and returns nothing for a bad
// command line or an unusable record file.
std::optional<Options> parseOptions(const QCoreApplication &app);
