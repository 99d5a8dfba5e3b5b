#pragma once

#include "irp/irp_syntax.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// An engine for IRP notation, the text form in which IR protocols are commonly published
// ("{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)"): it parses a
// protocol, sends fields as durations and reads fields back from measured durations.
// Nothing here throws; every failure comes back as a message.
namespace Irp {

using Fields = QMap<QString, qint64>;

struct ParseError {
    // Character index into the text where parsing stopped.
    int position = 0;
    QString message;
};

struct ParseResult {
    std::optional<Protocol> protocol;
    ParseError error;
    bool ok() const { return protocol.has_value(); }
};

ParseResult parse(const QString &text);

struct SentBit {
    double startUs = 0;
    double endUs = 0;
    bool one = false;
};

// Where one bit field lies in the signal of its sequence, in µs from the sequence's first
// mark, so a view can show a frame's parts.
struct SentField {
    // The field the bits carry, or empty for bits that check others: a constant, a
    // complement, a definition.
    QString name;
    quint64 value = 0;
    int width = 0;
    double startUs = 0;
    double endUs = 0;
    // Its bits in the order sent.
    std::vector<SentBit> bits;
};

// A protocol's signal for some fields: durations in µs, alternating mark and space and
// starting with a mark. The intro is sent once, the repeat as long as a key is held, the
// ending once after it; any of them may be empty.
struct Encoding {
    std::vector<double> intro;
    std::vector<double> repeat;
    std::vector<double> ending;
    // The bit fields of each, in the order sent.
    std::vector<SentField> introFields;
    std::vector<SentField> repeatFields;
    std::vector<SentField> endingFields;
    double carrierHz = 0;
    std::optional<double> dutyCyclePercent;
    // intro, repeat repeatCount times, ending, with touching marks joined. A protocol
    // whose frame is all repeat (`(...)*`) has an empty intro, so it needs a repeatCount
    // of at least 1 to send anything.
    std::vector<double> signal;
};

struct EncodeResult {
    std::optional<Encoding> encoding;
    QString error;
    bool ok() const { return encoding.has_value(); }
};

// Fields missing from `fields` take their parameter's default; a field outside its
// parameter's range, or missing without a default, is an error.
EncodeResult encode(const Protocol &protocol, const Fields &fields, int repeatCount = 0);

struct DecodeResult {
    bool ok = false;
    QString error;
    Fields fields;
    bool introMatched = false;
    int repeatsMatched = 0;
    bool endingMatched = false;
};

// Whether a failed reading says why. Reading a signal against every protocol of a table
// meets a miss at nearly every step and needs none of the reasons.
enum class Reasons { Given, Skipped };

// Reads a whole signal (durations in µs, alternating from a mark) as this protocol: the
// intro (or, for a capture that starts late, the repeat), then repeats and the ending.
// Constants, complements, definitions and fields read twice must agree.
DecodeResult decode(const Protocol &protocol, const std::vector<double> &durations,
                    Reasons reasons = Reasons::Given);

} // namespace Irp
