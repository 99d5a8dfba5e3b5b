#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Signals made from a protocol's fields, for every protocol of the protocol table: what
// fields each takes and in what range, and the signal a key press sends.
namespace Sending {

struct FieldChoice {
    // The IRP letter or name ("D", "F", "OEM1").
    QString letter;
    // As people read it ("address", "command").
    QString word;
    qint64 minimum = 0;
    qint64 maximum = 0;
    // A field with a default may be left out (NEC's S is ~D, a toggle is 0).
    bool hasDefault = false;
};

struct ProtocolChoice {
    // The table's name ("NEC1", "RC5", "Sony12").
    QString name;
    // Flipper Zero's name where it has the protocol ("NEC", "SIRC"), else empty.
    QString flipperName;
    std::vector<FieldChoice> fields;
    int carrierHz = 0;
    // The frame has no intro: a key press sends its repeat frames, at least once.
    bool repeatsOnly = false;

    // "NEC1 (NEC)", as a list shows it.
    QString shownName() const;
};

// Every protocol of the table whose notation the engine reads, in the table's order.
const std::vector<ProtocolChoice> &signalProtocols();

// The protocol a user names: the table's name or Flipper Zero's, in any case.
const ProtocolChoice *findSignalProtocol(const QString &name);

struct MadeSignal {
    // From a mark, ending with the space up to the frame's period: one key press that
    // repeats `repeats` times as a held key does.
    std::vector<double> us;
    int carrierHz = 0;
    // Above 0 up to 1; 0 when the protocol names none.
    double dutyCycle = 0;
};

// The signal of a key press with these fields (letters as FieldChoice has them), its
// repeat frames sent `repeats` more times (a protocol without intro sends them as often
// as a short press does: once, SIRC three times). An error names the field that is
// unknown, missing or out of range.
struct MakeResult {
    std::optional<MadeSignal> signal;
    QString error;
};
MakeResult makeSignal(const ProtocolChoice &protocol, const std::vector<std::pair<QString, qint64>> &fields,
                      int repeats = 0);

// "FIELD=VALUE" words as the command line takes them: decimal, or hex with 0x; letters
// in any case. An error names the word that is no such assignment.
struct ParsedFields {
    std::vector<std::pair<QString, qint64>> fields;
    QString error;
};
ParsedFields parseFieldAssignments(const ProtocolChoice &protocol, const QStringList &words);

} // namespace Sending
