#pragma once

// What the readers and writers of the file formats share: lines and words of a file's
// text, numbers in it, and values as the writers put them down. Internal to the formats.

#include "formats/ir_formats.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace IrFormats {

struct Line {
    int number;
    QByteArrayView text;
};

struct Word {
    int line;
    QByteArrayView text;
};

using Values = std::vector<qint64>;

// Lines without their ends ("\n" or "\r\n").
std::vector<Line> linesOf(QByteArrayView content);
bool isBlank(char c);
QByteArrayView trimmed(QByteArrayView text);
std::vector<QByteArrayView> wordsOf(QByteArrayView text, char extraSeparator = ' ');
// A decimal whole number of at most nine digits, so no sum of a file's values overflows.
std::optional<qint64> wholeNumber(QByteArrayView word);
std::optional<qint64> positiveNumber(QByteArrayView word);
std::optional<qint64> hexNumber(QByteArrayView word, int digits);
ImportResult failure(Format format, int line, const QString &expected);
QByteArrayView withoutComment(QByteArrayView text, char mark = '#');
// The 1-based line that holds the byte at offset.
int lineAt(QByteArrayView content, qsizetype offset);

// Whole microseconds, at least 1.
qint64 wholeUs(double us);
// Whole microseconds, without the trailing gap: the formats that hold one signal as
// pulses and spaces between two pulses.
Values pulsesToLastMark(const std::vector<double> &us);
// Carrier cycles, as on/off pairs ending with an off.
Values cyclesOf(const std::vector<double> &us, double carrierHz);
// "NAME: warning", or the warning alone for a signal without a name.
QString named(const ExportSignal &signal, const QString &warning);
// A name made of the characters a C identifier can hold.
QString plainName(const QString &name, const QString &fallback);
QByteArray joined(const Values &values, const char *separator, int perLine = 0,
                  const QByteArray &indent = {});
QByteArray hexWord(qint64 value);

// Each format's reader and writer.
ImportResult readRaw(QByteArrayView content);
ImportResult readPronto(QByteArrayView content);
ExportResult writePronto(const std::vector<ExportSignal> &signalList);
ImportResult readLirc(QByteArrayView content);
// A normal lircd.conf when the signals decode alike, raw codes otherwise.
ExportResult writeLirc(const std::vector<ExportSignal> &signalList, const QString &remoteName);
ExportResult writeLircRaw(const std::vector<ExportSignal> &signalList, const QString &remoteName);
// mode2 and ir-ctl text share their pulse/space lines.
ImportResult readPulses(QByteArrayView content, Format format);
ExportResult writeMode2(const std::vector<ExportSignal> &signalList);
ExportResult writeIrCtl(const std::vector<ExportSignal> &signalList);
ImportResult readFlipper(QByteArrayView content);
ExportResult writeFlipper(const std::vector<ExportSignal> &signalList);
ImportResult readIrRemote(QByteArrayView content);
ExportResult writeIrRemote(const std::vector<ExportSignal> &signalList);
ImportResult readGlobalCache(QByteArrayView content);
ExportResult writeGlobalCache(const std::vector<ExportSignal> &signalList);
ImportResult readIrScrutinizer(QByteArrayView content);
ExportResult writeIrScrutinizer(const std::vector<ExportSignal> &signalList);
// Only written: a kernel keymap and an Arduino sketch (read as IrRemote arrays).
ExportResult writeKeymap(const std::vector<ExportSignal> &signalList, const QString &remoteName);
ExportResult writeArduinoSketch(const std::vector<ExportSignal> &signalList, const QString &remoteName);

} // namespace IrFormats
