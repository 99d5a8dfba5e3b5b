#include "irp/irp_expression.h"
#include "irp/irp_structure.h"

#include <cmath>

// Sending: the stream is walked item by item, bit fields become symbols of the bit coding
// in force, and every duration lands in one list where touching marks or touching
// spaces join, as they would on the wire.
namespace Irp {

namespace Internal {

// A runaway repetition must end in a message, not in all the memory there is.
constexpr size_t MaxDurations = 100000;

double durationUs(const Duration &d, const GeneralSettings &general, const Environment &env)
{
    if (d.fixedUs)
        return *d.fixedUs;
    const double amount = d.name.isEmpty() ? d.amount : double(env.value(d.slot));
    if (const std::optional<double> us = microseconds(amount, d.unit, general))
        return *us;
    throw Failure{QStringLiteral("a duration in carrier periods without a carrier")};
}

namespace {

class Encoder {
public:
    Encoder(const Protocol &protocol, Environment &env)
        : m_protocol(protocol)
        , m_env(env)
    {
    }

    std::vector<double> sequence(const std::vector<Step> &steps)
    {
        m_out.clear();
        m_fields.clear();
        // Room for most frames at once: growing from nothing costs several allocations.
        m_out.reserve(128);
        m_fields.reserve(8);
        m_bitCodings = {&*m_protocol.stream.bitCoding};
        m_frameStarts = {m_now};
        for (const Step &step : steps) {
            if (step.item)
                item(*step.item);
            else
                pass(*step.pass);
        }
        requireWholeSymbols();
        // Times count from the sequence's first mark, as its signal does.
        for (SentField &field : m_fields) {
            field.startUs -= m_firstMarkAt;
            field.endUs -= m_firstMarkAt;
            for (SentBit &bit : field.bits) {
                bit.startUs -= m_firstMarkAt;
                bit.endUs -= m_firstMarkAt;
            }
        }
        return std::move(m_out);
    }

    // The bit fields of the last sequence.
    std::vector<SentField> fields() { return std::move(m_fields); }

private:
    const Protocol &m_protocol;
    Environment &m_env;
    std::vector<double> m_out;
    double m_now = 0;
    std::vector<const BitCoding *> m_bitCodings;
    // Where each stream pass began, or its last extent ended: extents count from there.
    std::vector<double> m_frameStarts;
    std::vector<bool> m_pendingBits;
    // Which of m_fields each pending bit belongs to.
    std::vector<size_t> m_pendingOwners;
    std::vector<SentField> m_fields;
    double m_firstMarkAt = 0;
    long m_itemsWalked = 0;

    // Signed: marks positive, spaces negative.
    void send(double us)
    {
        if (!std::isfinite(us))
            throw Failure{QStringLiteral("a duration that is not a number")};
        if (us == 0)
            return;
        m_now += std::abs(us);
        const bool mark = us > 0;
        // A signal starts at its first mark: silence before it is no part of what is sent.
        if (m_out.empty() && !mark)
            return;
        if (!m_out.empty() && (m_out.size() % 2 == 1) == mark) {
            m_out.back() += std::abs(us);
            return;
        }
        if (m_out.size() >= MaxDurations)
            throw Failure{QStringLiteral("the signal has more than %1 durations").arg(MaxDurations)};
        if (m_out.empty())
            m_firstMarkAt = m_now - us;
        m_out.push_back(std::abs(us));
    }

    void duration(const Duration &d)
    {
        const double us = durationUs(d, m_protocol.general, m_env);
        if (us < 0)
            throw Failure{QStringLiteral("a negative duration")};
        switch (d.kind) {
        case Duration::Kind::Flash:
            send(us);
            break;
        case Duration::Kind::Gap:
            send(-us);
            break;
        case Duration::Kind::Extent: {
            const double gap = us - (m_now - m_frameStarts.back());
            if (gap < 0)
                throw Failure{QStringLiteral("the frame is longer than its extent of %1 µs").arg(us)};
            send(-gap);
            m_frameStarts.back() = m_now;
            break;
        }
        }
    }

    void requireWholeSymbols() const
    {
        if (!m_pendingBits.empty())
            throw Failure{QStringLiteral("%1 bits left over that fill no symbol").arg(m_pendingBits.size())};
    }

    // The parameter a bit field sends, or empty when it checks others. A complemented
    // piece of a field split in two (RC5X's seventh command bit) still carries the field.
    QString carried(const Expression &field) const
    {
        const Expression &value = *field.operands[0];
        if (value.kind != Expression::Kind::Name || !m_protocol.parameter(value.slot))
            return QString();
        if (field.complement && field.operands.size() < 3)
            return QString();
        return value.name;
    }

    void bitField(const Expression &field)
    {
        const Environment::BitField bits = m_env.bitField(field);
        const bool msbFirst = m_protocol.general.msbFirst != field.reversed;
        SentField sent;
        sent.name = carried(field);
        sent.value = bits.value;
        sent.width = bits.width;
        sent.bits.reserve(size_t(bits.width));
        m_fields.push_back(std::move(sent));
        for (int i = 0; i < bits.width; ++i) {
            const int index = msbFirst ? bits.width - 1 - i : i;
            m_pendingBits.push_back((bits.value >> index) & 1);
            m_pendingOwners.push_back(m_fields.size() - 1);
        }
        const BitCoding &coding = *m_bitCodings.back();
        const size_t perSymbol = size_t(coding.bitsPerSymbol());
        size_t taken = 0;
        for (; m_pendingBits.size() - taken >= perSymbol; taken += perSymbol) {
            // The first bit sent is the symbol's high bit when the most significant goes first.
            size_t symbol = 0;
            for (size_t i = 0; i < perSymbol; ++i) {
                const size_t shift = m_protocol.general.msbFirst ? perSymbol - 1 - i : i;
                symbol |= size_t(m_pendingBits[taken + i]) << shift;
            }
            const double start = m_now;
            for (const Duration &d : coding.symbols[symbol])
                duration(d);
            for (const Definition &assignment : coding.assignments[symbol])
                m_env.set(assignment.slot, m_env.evaluate(*assignment.value));
            // A symbol of several bits shares its time between them.
            const double share = (m_now - start) / double(perSymbol);
            for (size_t i = 0; i < perSymbol; ++i) {
                SentField &owner = m_fields[m_pendingOwners[taken + i]];
                const double bitStart = start + double(i) * share;
                if (owner.bits.empty())
                    owner.startUs = bitStart;
                owner.bits.push_back({bitStart, bitStart + share, bool(m_pendingBits[taken + i])});
                owner.endUs = bitStart + share;
            }
        }
        m_pendingBits.erase(m_pendingBits.begin(), m_pendingBits.begin() + long(taken));
        m_pendingOwners.erase(m_pendingOwners.begin(), m_pendingOwners.begin() + long(taken));
    }

    void item(const Item &item)
    {
        if (++m_itemsWalked > MaxItemsWalked)
            throw Failure{QStringLiteral("the notation repeats more than %1 items").arg(MaxItemsWalked)};
        if (item.kind != Item::Kind::BitField && item.kind != Item::Kind::Assignment)
            requireWholeSymbols();
        switch (item.kind) {
        case Item::Kind::Duration:
            duration(item.duration);
            break;
        case Item::Kind::BitField:
            bitField(*item.expression);
            break;
        case Item::Kind::Assignment:
            m_env.set(item.slot, m_env.evaluate(*item.expression));
            break;
        case Item::Kind::Stream:
            for (int i = timesSent(item.stream->repetition); i > 0; --i)
                pass(*item.stream);
            break;
        }
    }

    void pass(const Stream &stream)
    {
        requireWholeSymbols();
        if (stream.bitCoding)
            m_bitCodings.push_back(&*stream.bitCoding);
        m_frameStarts.push_back(m_now);
        for (const Item &each : stream.items)
            item(each);
        requireWholeSymbols();
        m_frameStarts.pop_back();
        if (stream.bitCoding)
            m_bitCodings.pop_back();
    }
};

void appendJoined(std::vector<double> &signal, const std::vector<double> &part)
{
    if (part.empty())
        return;
    // Every part starts with a mark; one ending with a mark (an odd count) joins it.
    if (signal.size() % 2 == 1) {
        signal.back() += part.front();
        signal.insert(signal.end(), part.begin() + 1, part.end());
        return;
    }
    signal.insert(signal.end(), part.begin(), part.end());
}

// The given fields, checked against their parameters, with defaults for the rest.
Environment fieldEnvironment(const Protocol &protocol, const Fields &fields)
{
    Environment env(protocol);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const Parameter *parameter = protocol.parameter(it.key());
        if (!protocol.parameters.empty() && !parameter)
            throw Failure{QStringLiteral("the protocol has no field %1").arg(it.key())};
        if (parameter && (*it < parameter->minimum || *it > parameter->maximum))
            throw Failure{QStringLiteral("%1 = %2 is outside %3..%4")
                              .arg(it.key())
                              .arg(*it)
                              .arg(parameter->minimum)
                              .arg(parameter->maximum)};
        env.set(it.key(), *it);
    }
    for (const Parameter &parameter : protocol.parameters) {
        if (env.variable(parameter.slot))
            continue;
        if (!parameter.defaultValue)
            throw Failure{QStringLiteral("no value for %1").arg(parameter.name)};
        env.set(parameter.slot, env.evaluate(*parameter.defaultValue));
    }
    return env;
}

} // namespace

} // namespace Internal

EncodeResult encode(const Protocol &protocol, const Fields &fields, int repeatCount)
{
    using namespace Internal;
    EncodeResult result;
    try {
        Environment env = fieldEnvironment(protocol, fields);
        const Structure structure = structureOf(protocol);
        Encoder encoder(protocol, env);
        Encoding encoding;
        encoding.carrierHz = protocol.general.carrierHz;
        encoding.dutyCyclePercent = protocol.general.dutyCyclePercent;
        encoding.intro = encoder.sequence(structure.intro);
        encoding.introFields = encoder.fields();
        encoding.repeat = encoder.sequence(structure.repeat);
        encoding.repeatFields = encoder.fields();
        encoding.ending = encoder.sequence(structure.ending);
        encoding.endingFields = encoder.fields();
        appendJoined(encoding.signal, encoding.intro);
        for (int i = 0; i < repeatCount && !encoding.repeat.empty(); ++i) {
            if (encoding.signal.size() > MaxDurations)
                throw Failure{QStringLiteral("the signal has more than %1 durations").arg(MaxDurations)};
            appendJoined(encoding.signal, encoding.repeat);
        }
        appendJoined(encoding.signal, encoding.ending);
        result.encoding = std::move(encoding);
    } catch (const Failure &failure) {
        result.error = failure.message;
    } catch (const UnknownName &unknown) {
        result.error = QStringLiteral("no value for %1").arg(unknown.name);
    }
    return result;
}

} // namespace Irp
