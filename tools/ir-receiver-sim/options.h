#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

class QCoreApplication;

// What to send and how, from the command line.
struct Options {
    QList<QByteArray> records;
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
