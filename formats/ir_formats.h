#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The files other IR tools read and write: Pronto hex, LIRC raw codes, mode2 and ir-ctl
// send files, Flipper Zero .ir, Arduino-IRremote arrays, Global Caché sendir and
// IrScrutinizer text, beside the receiver's own record text. Durations here are in
// microseconds, alternating from a mark. Needs only Qt Core.
namespace IrFormats {

// Lirc writes a normal lircd.conf when it can, LircRaw always raw codes; both read any.
// Keymap and ArduinoSketch are written only: a keymap holds codes without their timings,
// and a sketch reads back through the IrRemote reader.
enum class Format {
    Raw,
    Pronto,
    Lirc,
    Mode2,
    IrCtl,
    Flipper,
    IrRemote,
    GlobalCache,
    IrScrutinizer,
    LircRaw,
    Keymap,
    ArduinoSketch
};

// The name the command line uses ("raw", "pronto", "lirc", "mode2", "irctl", "flipper",
// "irremote", "globalcache", "irscrutinizer", "lirc-raw", "keymap", "arduino").
QString formatName(Format format);
std::optional<Format> formatFromName(const QString &name);
// A name for people ("Pronto hex", "Flipper Zero .ir", ...).
QString formatTitle(Format format);
// The file name suffix the format's files usually carry, without the dot.
QString formatSuffix(Format format);
std::vector<Format> allFormats();
// Whether files of the format are read back: false for those only written.
bool isReadable(Format format);

// A protocol and its fields, for formats that store a code instead of its timings.
struct ParsedCode {
    // Named as Flipper Zero names it ("NEC", "NECext", "RC5", "SIRC15", ...).
    QString protocol;
    quint64 address = 0;
    quint64 command = 0;
};

// One signal to write.
struct ExportSignal {
    QString name;
    // The whole signal, from a mark, ending with its trailing gap (a space).
    std::vector<double> us;
    int carrierHz = 38000;
    // The share of each carrier period that is on, above 0 up to 1; 0 for the target's
    // usual duty cycle.
    double dutyCycle = 0;
    // The trailing gap was made for the export, because the file the signal came from
    // ended it on a mark; a format that can end a signal on a mark leaves it out again.
    bool gapAdded = false;
    // Pronto's two sequences; when both are empty, the whole signal is sent once.
    std::vector<double> prontoOnce;
    std::vector<double> prontoRepeat;
    // The decoded code, when the signal decodes as one protocol; Flipper files store it.
    std::optional<ParsedCode> parsed;
    // The Linux input key a kernel keymap maps the code to ("KEY_POWER"); empty to take
    // the key the name stands for.
    QString keyName;
};

struct ExportResult {
    QByteArray text;
    // Each limit of the target the file breaks, in words a user reads before writing it.
    QStringList warnings;
};

// The signals in one file of the format; the raw format writes the records' own text,
// so it is not made here. A LIRC file, a keymap and a sketch name their remote remoteName.
ExportResult exportSignals(Format format, const std::vector<ExportSignal> &signalList,
                           const QString &remoteName = QStringLiteral("kesmora"));

// One signal read from a file.
struct ImportedSignal {
    QString name;
    // The 1-based line the signal starts on.
    int line = 0;
    // From a mark; a final space is the signal's trailing gap.
    std::vector<double> us;
    // 0 when the file does not say.
    int carrierHz = 0;
    // The duty cycle the file names (above 0 up to 1); 0 when it names none.
    double dutyCycle = 0;
    // The raw format: the line exactly as it stands in the file.
    std::optional<QByteArray> record;
    // Codes stored by protocol, to be made into timings by the encoders. For Flipper's
    // parsed signals, address and command as Flipper numbers them; for Pronto's short
    // forms, the protocol's fields by their IRP letters.
    std::optional<ParsedCode> parsed;
    std::vector<std::pair<QString, quint64>> fields;
};

struct ImportError {
    int line = 0;
    // What was expected there ("a 4-digit hex word", "an odd number of durations").
    QString expected;
};

// A signal a reader left out while it read the rest of the file.
struct SkippedSignal {
    int line = 0;
    // The signal's name, empty when the file gives none.
    QString name;
    // Why it was left out ("10.0 s is longer than the 760 ms a record line can hold").
    QString reason;
};

struct ImportResult {
    Format format = Format::Raw;
    std::vector<ImportedSignal> signalList;
    // Signals the file holds but the reader could not take; the others are in signalList.
    std::vector<SkippedSignal> skipped;
    std::optional<ImportError> error;
};

// The format of a file's content, told from the content alone.
std::optional<Format> detectFormat(QByteArrayView content);
// Reads a file of any format, detected. A file that is not one of them, or breaks its
// format's syntax, gives an error and no signals.
ImportResult importContent(QByteArrayView content);
// Reads content known to be of the format.
ImportResult importAs(Format format, QByteArrayView content);

// Pronto's frequency word for a carrier, and the carrier a word stands for.
int prontoFrequencyWord(double carrierHz);
double prontoCarrierHz(int word);

} // namespace IrFormats
