#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The parsed form of an IRP notation: what the text says, before any field has a value.
// Encoding and decoding both walk this tree; nothing in it changes once parsed, so a
// Protocol is cheap to copy and safe to share between threads.
namespace Irp {

struct Expression;
using ExpressionPtr = std::shared_ptr<const Expression>;

enum class Operator {
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Power,
    ShiftLeft,
    ShiftRight,
    BitAnd,
    BitOr,
    BitXor,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    NotEqual,
    LogicalAnd,
    LogicalOr,
    Negate,
    BitNot,
    LogicalNot,
    BitCount,
};

struct Expression {
    enum class Kind { Number, Name, Unary, Binary, BitField };
    Kind kind = Kind::Number;
    qint64 number = 0;
    QString name;
    // The name's index in its protocol's Protocol::names.
    int slot = -1;
    Operator op = Operator::Add;
    // Unary: the operand. Binary: left, right. BitField: value, width, then offset when given.
    std::vector<ExpressionPtr> operands;
    // BitField only: `~V:w` sends the width's bits flipped; `V::o` has no width (all bits
    // from the offset up) and can only be computed with, never sent.
    bool complement = false;
    bool infinite = false;
    // BitField only: a negative width (`T:-2`) sends the bits in the other order.
    bool reversed = false;
};

// A flash (mark), a gap (space) or an extent: a gap lasting until this long after the
// frame began.
struct Duration {
    enum class Kind { Flash, Gap, Extent };
    enum class Unit { Units, Microseconds, Milliseconds, CarrierPeriods };
    Kind kind = Kind::Flash;
    Unit unit = Unit::Units;
    // Either a number or a name whose value (in the same unit) is looked up.
    double amount = 0;
    QString name;
    int slot = -1;
    // A number's length in µs, worked out once the notation is parsed.
    std::optional<double> fixedUs;
};

// How often a stream is sent: `*` zero or more, `+` one or more, `3` exactly three times,
// `3+` three or more.
struct Repetition {
    int minimum = 1;
    bool unbounded = false;
};

// `name=expression`, in a definition block or after a bit coding symbol's durations.
struct Definition {
    QString name;
    int slot = -1;
    ExpressionPtr value;
};

// The durations each symbol is sent as: 2 symbols carry one bit each, 4 symbols two bits,
// 8 three and 16 four (XMP sends a nibble a symbol).
struct BitCoding {
    std::vector<std::vector<Duration>> symbols;
    // Made once a symbol is sent, one list a symbol: a gap that depends on the bit sent
    // before it (B&O) is a name these assignments change.
    std::vector<std::vector<Definition>> assignments;
    int bitsPerSymbol() const
    {
        int bits = 0;
        while ((size_t(1) << bits) < symbols.size())
            ++bits;
        return bits;
    }
};

struct Stream;

struct Item {
    enum class Kind { Duration, BitField, Assignment, Stream };
    Kind kind = Kind::Duration;
    // Where the item starts in the notation's text.
    int position = 0;
    Irp::Duration duration;
    // BitField: the field. Assignment: the value given to `name`.
    ExpressionPtr expression;
    QString name;
    int slot = -1;
    std::shared_ptr<const Irp::Stream> stream;
};

struct Stream {
    std::vector<Item> items;
    Repetition repetition;
    // Set for `<...>(...)`: the bit coding its bit fields use in place of the enclosing one.
    std::optional<BitCoding> bitCoding;
};

struct GeneralSettings {
    double carrierHz = 38000;
    double unitUs = 1;
    bool msbFirst = false;
    // Percent, when the notation gives one.
    std::optional<double> dutyCyclePercent;
};

// An amount in a duration's unit, in µs; nothing for carrier periods without a carrier.
std::optional<double> microseconds(double amount, Duration::Unit unit, const GeneralSettings &general);

// `D:0..255` or `S:0..255=255-D`; a `@` after the name marks a value the remote keeps
// between presses (a toggle).
struct Parameter {
    QString name;
    int slot = -1;
    bool memory = false;
    qint64 minimum = 0;
    qint64 maximum = 0;
    ExpressionPtr defaultValue;
};

struct Protocol {
    GeneralSettings general;
    // The outermost `<bit coding>(stream)`; its bit coding is always set.
    Stream stream;
    std::vector<Definition> definitions;
    std::vector<Parameter> parameters;
    // Every name the notation uses, once: fields, variables and definitions alike. A
    // name's slot is its index here, so reading and sending keep values in arrays rather
    // than look names up.
    std::vector<QString> names;
    // By slot: the index of the name's definition or parameter, or -1.
    std::vector<int> definitionAt;
    std::vector<int> parameterAt;

    const Parameter *parameter(const QString &name) const;
    const Definition *definition(const QString &name) const;
    const Definition *definition(int slot) const
    {
        return slot >= 0 && definitionAt[size_t(slot)] >= 0 ? &definitions[size_t(definitionAt[size_t(slot)])]
                                                            : nullptr;
    }
    const Parameter *parameter(int slot) const
    {
        return slot >= 0 && parameterAt[size_t(slot)] >= 0 ? &parameters[size_t(parameterAt[size_t(slot)])]
                                                           : nullptr;
    }
    // The name's slot, or -1 for a name the notation does not use.
    int slotOf(const QString &name) const;
};

} // namespace Irp
