#pragma once

#include "decode/protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Turns a pulse record into what a user can read: durations in microseconds, frames,
// and each frame's protocol and fields. Needs only Qt Core; the window and the command
// line show what these functions return.
namespace IrDecode {

// The receiver counts in units of this many microseconds unless the user sets another.
constexpr double DefaultUnitUs = 23.2;

// One duration of the signal, carrier on (mark) or off (space).
struct TrainPulse {
    bool mark = false;
    double us = 0;
    // The pulse's position among the record's tokens, so a view can point back at it.
    int token = 0;
};

struct PulseTrain {
    std::vector<TrainPulse> pulses;
    // The record ended with the end-of-signal token.
    bool endOfSignal = false;
    // Where end-of-signal tokens stood, as the number of pulses before each; a frame ends
    // there. The token itself takes no time in the train.
    std::vector<int> signalBreaks;
    // The record's conversion error, when a token is not a number; the pulses before it
    // are kept.
    std::optional<QString> error;

    double totalUs() const;
    int markCount() const;
};

// Reads a record the way the waveform does (a mark has bit 15 set, the end-of-signal
// value ends it) and converts each width at unitUs.
PulseTrain trainFromRecord(QByteArrayView record, double unitUs);
// A train of durations in microseconds that alternate from a mark, as files and encoders
// give them.
PulseTrain trainFromDurations(const std::vector<double> &alternatingUs);

// A labelled stretch of a frame, for the decoding lane: one bit, or one field.
struct Span {
    double startUs = 0;
    double endUs = 0;
    // A bit's span: "0" or "1". A field's: its name as fieldName() gives it ("address",
    // "command", "toggle", "subdevice", ...), or "header", "mode", "check", "repeat",
    // "stop".
    QString label;
    quint64 value = 0;
    int bitCount = 0;
};

// Protocol names as Flipper Zero spells them where it has the protocol.
struct Frame {
    // A known protocol, a generic coding (PulseDistance, PulseWidth, Manchester), or
    // Unknown; protocolName() gives what users read. A frame is NEC (or NEC42) only when
    // the second address is the inverted first and the fourth byte the inverted command;
    // any other is the "ext" form. Pioneer's frames are NEC's at 40 kHz and decode as
    // NEC: the record does not hold the carrier.
    Protocol protocol = Protocol::Unknown;
    // The protocol's name when protocol is Other: a table entry's or an air conditioner
    // family's. protocolName(frame) gives what users read for every frame.
    QString otherName;
    // Fields by their IRP letters (D, S, F, T, M, N, E, ...), in the protocol's order,
    // each as wide as the IRP has it: NECext's F is 8 bits, and its fourth byte is a field
    // G only when it is not ~F. RC5X's F is 7 bits (64-127).
    std::vector<std::pair<QString, quint64>> fields;
    // For Other's frames, parallel to fields: the word people read for each field
    // ("address", "command", "system", ...) and its width in bits.
    QStringList fieldWords;
    std::vector<int> fieldBits;
    // For Other's frames: the protocol sends no check bits (no constant, inverse or
    // checksum), so only the timings vouch for the frame.
    bool unchecked = false;
    // Address and command as Flipper Zero numbers them where it has the protocol: NECext
    // D | S << 8 and F | (fourth byte) << 8, NEC42ext D | S << 13 and the same command,
    // RC5X's command without its seventh bit (0-63).
    quint64 address = 0;
    quint64 command = 0;
    // Payload bits decoded (for generic frames: all of them).
    int bits = 0;
    bool repeat = false;
    // False when a check the protocol defines failed; checkFailure says which.
    bool valid = true;
    QString checkFailure;
    // The frame's place in the train: pulses [firstPulse, firstPulse + pulseCount).
    int firstPulse = 0;
    int pulseCount = 0;
    double startUs = 0;
    double endUs = 0;
    // The payload bits as hex, first bit as least significant / most significant.
    QString hexLsb;
    QString hexMsb;
    // Generic decoders: the header and bit timings they found, in µs, readable.
    QString timings;
    // An air conditioner family's frame: its bytes as sent, in the family's bit order,
    // and the family's checks on them ("inverted pairs", "byte sum per section").
    std::vector<quint8> bytes;
    QString checkRule;
    bool checkPassed = false;
    std::vector<Span> bitSpans;
    std::vector<Span> fieldSpans;
};

// The frame's protocol as users, files and the JSON output read it.
QString protocolName(const Frame &frame);

// Splits the train into frames at spaces of 6 ms or more and at its end, and decodes
// each: a known protocol, else an air conditioner family (whose frame may take the next
// ones too, its sections split by such gaps), else a generic decoding, else "Unknown".
std::vector<Frame> decodeTrain(const PulseTrain &train);

struct Decoding {
    PulseTrain train;
    std::vector<Frame> frames;
};
Decoding decodeRecord(QByteArrayView record, double unitUs);

// One line for a user: "Samsung32 · address 0x05 · command 0x04", "PulseDistance · 48 bits
// · A0A020DF", "Unknown · 12 pulses"; a failed check is named. The fields are
// shownFields() in fieldText()'s words.
QString describe(const Frame &frame);

// The frames of a record as a user reads them, equal frames in a row merged ("SIRC ·
// address 0x01 · command 0x00 · ×3").
QStringList describeFrames(const std::vector<Frame> &frames);

// The ideal signal of one frame of a protocol from its fields (as decodeTrain returns
// them), in µs alternating from a mark and ending with the space up to the frame period;
// empty when the protocol is unknown or a field does not fit. One frame even where a
// key press sends several (SIRC: see minimumFrames). Fields a protocol usually derives
// may be left out: NEC's and Pioneer's S (~D), NECext's G (~F), RC's toggle T (0).
std::vector<double> encode(Protocol protocol, const std::vector<std::pair<QString, quint64>> &fields);

// The frame a protocol sends while a key stays held, from the fields of the first frame:
// the NEC repeat code for "NEC", "NECext", "NEC42" and "NEC42ext", JVC's frame without header, Samsung32's
// header with one bit, LG's short repeat. Empty when the protocol resends its frame.
// Decoded, a repeat frame counts right after a frame of its protocol (taking that
// frame's fields) or alone in its record; LG's repeat alone reads as the NEC repeat code.
std::vector<double> encodeRepeat(Protocol protocol, const std::vector<std::pair<QString, quint64>> &fields);

// The carrier a protocol is sent with, in Hz; 0 for generic and unknown frames.
int nominalCarrierHz(Protocol protocol);
// Start-to-start frame period in µs; 0 when the protocol has none.
double framePeriodUs(Protocol protocol);
// How many frames a key press sends at least, as Flipper Zero sends them: 3 for SIRC,
// SIRC15 and SIRC20, 2 for Pioneer, 1 for the others.
int minimumFrames(Protocol protocol);

// The same for a protocol named as files and users name it (protocolName()); a name no
// protocol has is treated as Unknown.
std::vector<double> encode(const QString &protocol, const std::vector<std::pair<QString, quint64>> &fields);
std::vector<double> encodeRepeat(const QString &protocol,
                                 const std::vector<std::pair<QString, quint64>> &fields);
int nominalCarrierHz(const QString &protocol);
double framePeriodUs(const QString &protocol);
int minimumFrames(const QString &protocol);

// The protocol table's entries decodeTrain reads frames against, by name: all but the
// ones the hand-written decoders read.
QStringList decodedTableProtocols();

// The names of the protocols encode() knows.
QStringList knownProtocols();

// A protocol of the table as a user looks it up: its names elsewhere and what its frames
// check.
struct TableEntrySummary {
    QString name;
    // Flipper Zero's name and the kernel's (`ir-ctl -S`), or empty.
    QString flipper;
    QString kernel;
    // The bit fields of a frame that check others, as the notation writes them ("~F:8",
    // "C:4", "1:1"), and how many bits they take; none for a frame vouched for by its
    // timings alone.
    QStringList checks;
    int checkBits = 0;
};
std::vector<TableEntrySummary> tableEntrySummaries();

// The air conditioner families whose frames decode by name: "Coolix", "Midea", "Daikin"...
QStringList acFamilyNames();
// The lengths in bytes the family's frames come in; empty for a name no family has.
std::vector<int> acFrameLengths(const QString &family);
// The bytes with the family's fixed opening bytes and its checks set, so that they
// decode with the checks passing; unchanged when the family sends no frame that long.
std::vector<quint8> validAcBytes(const QString &family, std::vector<quint8> bytes);
// The family's frame of those bytes by its nominal timings, in µs alternating from a
// mark and ending with the last mark; empty when the family sends no frame that long.
std::vector<double> encodeAcFrame(const QString &family, const std::vector<quint8> &bytes);

// The unit (µs per receiver unit) that best fits the nominal timings of the protocol the
// record decodes as at unitUs; nothing when no frame decodes as a known protocol.
std::optional<double> calibrateUnit(QByteArrayView record, double unitUs);

} // namespace IrDecode
