/*
 * Computes expression trees to 64-bit integers from the values an Environment holds by slot. The
 * work is one recursive walk in evaluateIfKnown: a name leads to valueIfKnown, which may walk a
 * definition's expression in turn, and a bit field to bitFieldIfKnown. A missing value travels
 * back up as an empty optional, with the name left in m_unknown; value, evaluate and bitField turn
 * that into UnknownName. What cannot be computed at all, such as a division by zero, throws
 * Failure instead.
 */
#include "irp/irp_expression.h"

#include <bitset>
#include <limits>

namespace Irp::Internal {

namespace {

// A definition using itself would never end.
constexpr int MaxDefinitionDepth = 32;

// Signed overflow is undefined in C++ while unsigned arithmetic wraps modulo 2^64, so sums,
// products and left shifts are done on the unsigned form and converted back with s.
quint64 u(qint64 v)
{
    return quint64(v);
}
qint64 s(quint64 v)
{
    return qint64(v);
}

// Squares the factor once per exponent bit, so even a huge exponent takes at most 63 rounds. For
// 3^5 (binary 101) the result goes 1, 3, 243 while the factor goes 3, 9, 81. An exponent of 0
// gives 1 for every base.
qint64 power(qint64 base, qint64 exponent)
{
    if (exponent < 0)
        throw Failure{QStringLiteral("a negative power")};
    quint64 result = 1;
    quint64 factor = u(base);
    for (quint64 e = u(exponent); e != 0; e >>= 1) {
        if (e & 1)
            result *= factor;
        factor *= factor;
    }
    return s(result);
}

// C++ leaves a shift by a negative count or by 64 and more undefined, so those counts are answered
// before shifting.
qint64 shiftLeft(qint64 value, qint64 count)
{
    return count < 0 || count >= 64 ? 0 : s(u(value) << count);
}

qint64 shiftRight(qint64 value, qint64 count)
{
    if (count < 0 || count >= 64)
        return value < 0 ? -1 : 0;
    // Complementing a negative value before and after makes the zeros shifted in come out as sign
    // bits: -5 >> 1 goes 4, 2, -3.
    return value < 0 ? s(~(~u(value) >> count)) : s(u(value) >> count);
}

qint64 binary(Operator op, qint64 a, qint64 b)
{
    switch (op) {
    case Operator::Add:
        return s(u(a) + u(b));
    case Operator::Subtract:
        return s(u(a) - u(b));
    case Operator::Multiply:
        return s(u(a) * u(b));
    case Operator::Divide:
    case Operator::Modulo:
        if (b == 0)
            throw Failure{QStringLiteral("a division by zero")};
        // This quotient, 2^63, does not fit a qint64 and the division would be undefined; the
        // wrapped quotient is a itself, with remainder 0.
        if (a == std::numeric_limits<qint64>::min() && b == -1)
            return op == Operator::Divide ? a : 0;
        return op == Operator::Divide ? a / b : a % b;
    case Operator::Power:
        return power(a, b);
    case Operator::ShiftLeft:
        return shiftLeft(a, b);
    case Operator::ShiftRight:
        return shiftRight(a, b);
    case Operator::BitAnd:
        return a & b;
    case Operator::BitOr:
        return a | b;
    case Operator::BitXor:
        return a ^ b;
    case Operator::Less:
        return a < b;
    case Operator::LessEqual:
        return a <= b;
    case Operator::Greater:
        return a > b;
    case Operator::GreaterEqual:
        return a >= b;
    case Operator::Equal:
        return a == b;
    case Operator::NotEqual:
        return a != b;
    // Both operands are computed before this point, so there is no short circuit: a failing or
    // unknown right side counts even when the left one is 0.
    case Operator::LogicalAnd:
        return a != 0 && b != 0;
    case Operator::LogicalOr:
        return a != 0 || b != 0;
    default:
        break;
    }
    throw Failure{QStringLiteral("not a binary operator")};
}

qint64 unary(Operator op, qint64 a)
{
    switch (op) {
    case Operator::Negate:
        return s(0 - u(a));
    case Operator::BitNot:
        return ~a;
    case Operator::LogicalNot:
        return a == 0;
    case Operator::BitCount:
        // Counts over all 64 bits, so -1 gives 64.
        return qint64(std::bitset<64>(u(a)).count());
    default:
        break;
    }
    throw Failure{QStringLiteral("not a unary operator")};
}

} // namespace

// Width 64 has its own case because shifting by 64 is undefined. Width 0 gives 0.
quint64 lowBits(quint64 value, int width)
{
    return width >= 64 ? value : value & ((quint64(1) << width) - 1);
}

// Bits at width and above are dropped: 1011 over width 4 becomes 1101.
quint64 reverseBits(quint64 value, int width)
{
    quint64 out = 0;
    for (int i = 0; i < width; ++i)
        out |= ((value >> i) & 1) << (width - 1 - i);
    return out;
}

void Environment::set(const QString &name, qint64 value)
{
    if (const int slot = m_protocol->slotOf(name); slot >= 0)
        set(slot, value);
}

void Environment::setAll(const Fields &fields)
{
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        set(it.key(), *it);
}

Fields Environment::variables() const
{
    Fields out;
    for (qsizetype slot = 0; slot < m_values.size(); ++slot) {
        if (m_values[slot])
            out.insert(m_protocol->names[size_t(slot)], *m_values[slot]);
    }
    return out;
}

void Environment::throwUnknown() const
{
    throw UnknownName{m_unknown ? *m_unknown : QString()};
}

qint64 Environment::value(int slot) const
{
    if (const std::optional<qint64> known = valueIfKnown(slot))
        return *known;
    throwUnknown();
}

// A value that was set wins over a definition of the same name. A definition's result is not
// stored, so it follows later changes to the variables it uses. The slot must be in range;
// nameIfKnown checks that for names in expressions.
std::optional<qint64> Environment::valueIfKnown(int slot) const
{
    if (m_values[slot])
        return m_values[slot];
    if (const Definition *definition = m_protocol->definition(slot)) {
        // The limit counts nested definitions, so a chain of 33 that each need the next fails too,
        // even without a cycle.
        if (m_depth >= MaxDefinitionDepth)
            throw Failure{QStringLiteral("the definition of %1 uses itself").arg(definition->name)};
        ++m_depth;
        try {
            const std::optional<qint64> result = evaluateIfKnown(*definition->value);
            --m_depth;
            return result;
        } catch (...) {
            // The environment may be used again after a caught exception, so the depth must come
            // back down here as well.
            --m_depth;
            throw;
        }
    }
    // Only a pointer is kept, so the protocol must outlive its use.
    m_unknown = &m_protocol->names[size_t(slot)];
    return std::nullopt;
}

std::optional<qint64> Environment::nameIfKnown(const Expression &name) const
{
    if (name.slot < 0 || name.slot >= m_values.size()) {
        m_unknown = &name.name;
        return std::nullopt;
    }
    return valueIfKnown(name.slot);
}

Environment::BitField Environment::bitFieldShape(const Expression &field) const
{
    BitField out;
    const qint64 offset = field.operands.size() > 2 ? evaluate(*field.operands[2]) : 0;
    if (offset < 0 || offset > 1000)
        throw Failure{QStringLiteral("a bit field offset of %1").arg(offset)};
    out.offset = int(offset);
    if (!field.infinite) {
        const qint64 width = evaluate(*field.operands[1]);
        if (width < 0 || width > 64)
            throw Failure{QStringLiteral("a bit field width of %1").arg(width)};
        out.width = int(width);
    } else {
        // An infinite field has no width to read, so operands[1] is left alone.
        out.width = 64;
    }
    return out;
}

Environment::BitField Environment::bitField(const Expression &field) const
{
    if (const std::optional<BitField> known = bitFieldIfKnown(field))
        return *known;
    throwUnknown();
}

std::optional<Environment::BitField> Environment::bitFieldIfKnown(const Expression &field) const
{
    BitField out = bitFieldShape(field);
    const int offset = out.offset;
    const std::optional<qint64> value = evaluateIfKnown(*field.operands[0]);
    if (!value)
        return std::nullopt;
    // The shift is unsigned, so zeros come in from above even for a negative value: -1 at offset
    // 60 gives 15.
    const quint64 shifted = offset >= 64 ? 0 : u(*value) >> offset;
    // Complementing comes before the cut to width, which then clears the ones it made above: 5
    // over width 4 gives 10.
    out.value = lowBits(field.complement ? ~shifted : shifted, out.width);
    return out;
}

qint64 Environment::evaluate(const Expression &e) const
{
    if (const std::optional<qint64> known = evaluateIfKnown(e))
        return *known;
    throwUnknown();
}

std::optional<qint64> Environment::evaluateIfKnown(const Expression &e) const
{
    switch (e.kind) {
    case Expression::Kind::Number:
        return e.number;
    case Expression::Kind::Name:
        return nameIfKnown(e);
    case Expression::Kind::Unary: {
        const std::optional<qint64> operand = evaluateIfKnown(*e.operands[0]);
        if (!operand)
            return std::nullopt;
        return unary(e.op, *operand);
    }
    case Expression::Kind::Binary: {
        const std::optional<qint64> left = evaluateIfKnown(*e.operands[0]);
        if (!left)
            return std::nullopt;
        const std::optional<qint64> right = evaluateIfKnown(*e.operands[1]);
        if (!right)
            return std::nullopt;
        return binary(e.op, *left, *right);
    }
    case Expression::Kind::BitField: {
        const std::optional<BitField> field = bitFieldIfKnown(e);
        if (!field)
            return std::nullopt;
        // Reversal is applied only here; bitField returns the value unreversed, and its callers
        // must heed the reversed flag themselves.
        return s(e.reversed ? reverseBits(field->value, field->width) : field->value);
    }
    }
    throw Failure{QStringLiteral("an unknown expression")};
}

} // namespace Irp::Internal
