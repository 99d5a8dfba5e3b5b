#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// A pulse record is one captured IR signal as 8-bit text: decimal durations, each
// followed by a space. The receiver sends a mark as its width plus 32768 (bit 15 set),
// a space as its plain width, and 32767 when the signal ended (overflow or time-out).
namespace PulseRecord {

// The tokens of a record in order: the bytes before each space, without the empty
// token and the framing markers "s" and "e". Bytes after the last space form no token.
// The views point into the record.
std::vector<QByteArrayView> tokenise(QByteArrayView record);

// A signed 32-bit decimal integer with an optional leading sign, or nothing.
std::optional<qint32> toInt32(QByteArrayView token);

// "'<token>' is not a valid integer value", the token's bytes shown one character each.
QString conversionError(QByteArrayView token);

enum class PulseKind { Mark, Space, EndOfSignal };

struct Pulse {
    PulseKind kind;
    qint32 width;
    bool operator==(const Pulse &other) const { return kind == other.kind && width == other.width; }
};

constexpr qint32 MarkBit = 32768;
constexpr qint32 EndOfSignalValue = 32767;
constexpr qint32 EndOfSignalWidth = 10;

Pulse classify(qint32 value);

// The two records the list holds when the program starts.
QByteArray sampleRecord1();
QByteArray sampleRecord2();

} // namespace PulseRecord
