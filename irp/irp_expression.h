#pragma once

#include "irp/irp.h"

#include <QVarLengthArray>

#include <optional>

// Computing IRP expressions and bit fields. Values are 64-bit and wrap around as the
// notation's reference implementation does; nothing here is undefined behaviour, since
// a parsed notation may hold any numbers.
namespace Irp::Internal {

// Thrown inside the library for a notation or field set that cannot be computed;
// caught at the public functions.
struct Failure {
    QString message;
};

// Thrown when a name has no value yet: while decoding, a check waits until it has one.
struct UnknownName {
    QString name;
};

// Names and their values: fields and variables first, then the protocol's definitions.
// Values are kept by slot (Protocol::names), so an expression finds its names without
// comparing strings; only names the protocol uses can hold a value, and only expressions
// parsed with the protocol can be evaluated.
class Environment {
public:
    explicit Environment(const Protocol &protocol)
        : m_protocol(&protocol)
        , m_values(qsizetype(protocol.names.size()))
    {
    }

    // A variable's own value, a definition not consulted.
    std::optional<qint64> variable(int slot) const { return m_values[slot]; }
    void set(int slot, qint64 value) { m_values[slot] = value; }
    void forget(int slot) { m_values[slot].reset(); }
    // By name, for callers outside reading and sending: a name the protocol does not use
    // is ignored, since no expression of it can see the value.
    void set(const QString &name, qint64 value);
    void setAll(const Fields &fields);
    // Every variable that has a value.
    Fields variables() const;

    qint64 value(int slot) const;
    qint64 evaluate(const Expression &expression) const;
    // The same without throwing UnknownName: nothing while a name has no value yet, which
    // a decoder meets at every check it has to put off (a checksum over fields read later).
    std::optional<qint64> valueIfKnown(int slot) const;
    std::optional<qint64> evaluateIfKnown(const Expression &expression) const;

    struct BitField {
        quint64 value = 0; // already complemented, below 2^width
        int width = 0;
        int offset = 0;
    };
    // A field's parts as sent; fails for a width outside 0..64 or a negative offset.
    BitField bitField(const Expression &field) const;
    std::optional<BitField> bitFieldIfKnown(const Expression &field) const;
    // Only its width and offset, which can be known before its value.
    BitField bitFieldShape(const Expression &field) const;

private:
    const Protocol *m_protocol;
    // By slot; a protocol rarely uses more names than fit here.
    QVarLengthArray<std::optional<qint64>, 12> m_values;
    mutable int m_depth = 0;
    // The name the last evaluation found without a value.
    mutable const QString *m_unknown = nullptr;

    std::optional<qint64> nameIfKnown(const Expression &name) const;
    [[noreturn]] void throwUnknown() const;
};

// A duration's length in µs under the protocol's unit and carrier.
double durationUs(const Duration &duration, const GeneralSettings &general, const Environment &env);

quint64 lowBits(quint64 value, int width);

// The width's bits in the other order.
quint64 reverseBits(quint64 value, int width);

} // namespace Irp::Internal
