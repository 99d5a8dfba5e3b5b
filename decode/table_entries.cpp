#include "decode/table_entries.h"
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

#include "irp/irp_expression.h"
#include "irp/irp_structure.h"
#include "irp/protocol_table.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace IrDecode::Internal {

namespace {

// The same protocols as the hand-written decoders, which read them first and name their
// failed checks themselves: an entry here would only ever see those decoders' rejects
// and could give one a name that hides why it was rejected. Aiwa is NEC42 (LC7461),
// NEC1-f16 NECext, RCA-38 RCA's timings at another carrier, and NECx1's first frame is
// Samsung32's.
const QSet<QString> &handWritten()
{
    static const QSet<QString> names{
        QStringLiteral("NEC1"),      QStringLiteral("NEC1-f16"),  QStringLiteral("NEC2"),
        QStringLiteral("NECx1"),     QStringLiteral("Pioneer"),   QStringLiteral("Aiwa"),
        QStringLiteral("Samsung32"), QStringLiteral("Panasonic"), QStringLiteral("Kaseikyo"),
        QStringLiteral("JVC"),       QStringLiteral("Sharp"),     QStringLiteral("Denon"),
        QStringLiteral("RCA"),       QStringLiteral("RCA-38"),
    };
    return names;
}

// The bits a piece sends that carry no field of their own: constants, complements,
// definitions and fields sent a second time. A frame that holds none is vouched for by
// its timings alone.
class CheckBitCounter {
public:
    explicit CheckBitCounter(const Irp::Protocol &protocol)
        : m_protocol(protocol)
    {
    }

    int count(const std::vector<Irp::Internal::Step> &steps)
    {
        for (const Irp::Internal::Step &step : steps) {
            if (step.item)
                item(*step.item);
            else
                stream(*step.pass);
        }
        return m_checkBits;
    }

    // Of the bits counted, those a field sends beyond its range.
    int zeroBits() const { return m_zeroBits; }

    // Where the bit fields counted start in the notation.
    const std::vector<int> &checkPositions() const { return m_checkPositions; }

private:
    const Irp::Protocol &m_protocol;
    QSet<QString> m_seen;
    int m_checkBits = 0;
    int m_zeroBits = 0;
    std::vector<int> m_checkPositions;

    void stream(const Irp::Stream &stream)
    {
        for (const Irp::Item &each : stream.items)
            item(each);
    }

    void item(const Irp::Item &item)
    {
        if (item.kind == Irp::Item::Kind::Stream)
            stream(*item.stream);
        if (item.kind == Irp::Item::Kind::Assignment)
            m_seen.insert(item.name);
        if (item.kind != Irp::Item::Kind::BitField)
            return;
        const Irp::Expression &field = *item.expression;
        const Irp::Expression &value = *field.operands[0];
        const Irp::Expression &width = *field.operands[1];
        const Irp::Parameter *parameter =
            value.kind == Irp::Expression::Kind::Name ? m_protocol.parameter(value.name) : nullptr;
        const bool plainField = parameter && !m_seen.contains(value.name);
        if (!plainField && width.kind == Irp::Expression::Kind::Number) {
            m_checkBits += int(std::abs(width.number));
            m_checkPositions.push_back(item.position);
        }
        // A field sent wider than its range (XMP-2's F, 16 bits for 0..255) sends the
        // bits above it as zeros: not a check the protocol makes, but what tells such an
        // entry from its wider twin.
        if (plainField && width.kind == Irp::Expression::Kind::Number && field.operands.size() < 3
            && parameter->minimum >= 0)
            m_zeroBits += std::max(0, int(std::abs(width.number)) - bitsOfRange(parameter->maximum));
        // A field split over several bit fields (RC5's seventh command bit) counts as
        // read at its first piece.
        if (value.kind == Irp::Expression::Kind::Name && field.operands.size() < 3)
            m_seen.insert(value.name);
    }
};

// Entries whose repeat is another entry's frame sent again, where that entry sends a
// short repeat code: one frame alone is the other entry's press.
const QMap<QString, QString> &resentFrames()
{
    static const QMap<QString, QString> names{{QStringLiteral("48-NEC2"), QStringLiteral("48-NEC1")}};
    return names;
}

bool holdsFields(const Irp::Protocol &protocol, const std::vector<Irp::Item> &items)
{
    return std::any_of(items.begin(), items.end(), [&](const Irp::Item &item) {
        return item.kind == Irp::Item::Kind::BitField
               && item.expression->operands[0]->kind == Irp::Expression::Kind::Name
               && protocol.parameter(item.expression->operands[0]->name);
    });
}

std::optional<Irp::Protocol> headOf(const Irp::Protocol &protocol)
{
    const std::vector<Irp::Item> &items = protocol.stream.items;
    const auto repeated = std::find_if(items.begin(), items.end(), [](const Irp::Item &item) {
        return item.kind == Irp::Item::Kind::Stream && item.stream->repetition.unbounded
               && item.stream->repetition.minimum > 0;
    });
    if (protocol.stream.repetition.unbounded || repeated == items.end())
        return std::nullopt;
    Irp::Protocol head = protocol;
    head.stream.items.assign(items.begin(), repeated);
    head.stream.repetition = Irp::Repetition{};
    if (!holdsFields(head, head.stream.items))
        return std::nullopt;
    return head;
}

// The ending alone, when it holds fields.
std::optional<Irp::Protocol> endingOf(const Irp::Protocol &protocol,
                                      const Irp::Internal::Structure &structure)
{
    if (structure.ending.empty() || structure.repeat.empty())
        return std::nullopt;
    Irp::Protocol ending = protocol;
    ending.stream.items.clear();
    for (const Irp::Internal::Step &step : structure.ending) {
        if (!step.item)
            return std::nullopt;
        ending.stream.items.push_back(*step.item);
    }
    ending.stream.repetition = Irp::Repetition{};
    if (!holdsFields(ending, ending.stream.items)
        && std::none_of(ending.stream.items.begin(), ending.stream.items.end(), [&](const Irp::Item &item) {
               return item.kind == Irp::Item::Kind::Stream && holdsFields(ending, item.stream->items);
           }))
        return std::nullopt;
    return ending;
}

// Every parameter at its lowest, for timings that do not depend on the fields.
Irp::Fields lowestFields(const Irp::Protocol &protocol)
{
    Irp::Fields fields;
    for (const Irp::Parameter &parameter : protocol.parameters)
        fields.insert(parameter.name, parameter.minimum);
    return fields;
}

// The pause after a repeat and after the ending, as sent.
void notePauses(TableProtocol &table)
{
    const Irp::EncodeResult encoded = Irp::encode(table.protocol, lowestFields(table.protocol), 1);
    if (!encoded.ok() || encoded.encoding->repeat.empty() || encoded.encoding->ending.empty()) {
        table.ending.reset();
        return;
    }
    table.repeatPauseUs = encoded.encoding->repeat.back();
    table.endingPauseUs = encoded.encoding->ending.back();
}

// The durations a bit coding's symbols or a stream's items send, marks and spaces apart.
class DurationCollector {
public:
    explicit DurationCollector(const Irp::Protocol &protocol)
        : m_protocol(protocol)
        , m_env(protocol)
    {
    }

    void coding(const Irp::BitCoding &coding)
    {
        for (const std::vector<Irp::Duration> &symbol : coding.symbols) {
            for (const Irp::Duration &d : symbol)
                add(d);
        }
    }

    void stream(const Irp::Stream &stream)
    {
        if (stream.bitCoding)
            coding(*stream.bitCoding);
        for (const Irp::Item &item : stream.items) {
            if (item.kind == Irp::Item::Kind::Duration)
                add(item.duration);
            else if (item.kind == Irp::Item::Kind::Stream)
                this->stream(*item.stream);
        }
    }

    std::vector<double> marks;
    std::vector<double> spaces;

private:
    const Irp::Protocol &m_protocol;
    Irp::Internal::Environment m_env;

    void add(const Irp::Duration &d)
    {
        if (d.kind == Irp::Duration::Kind::Extent || !d.name.isEmpty())
            return;
        std::vector<double> &lengths = d.kind == Irp::Duration::Kind::Flash ? marks : spaces;
        try {
            const double us = Irp::Internal::durationUs(d, m_protocol.general, m_env);
            if (std::find(lengths.begin(), lengths.end(), us) == lengths.end())
                lengths.push_back(us);
        } catch (const Irp::Internal::Failure &) {
        } catch (const Irp::Internal::UnknownName &) {
        }
    }
};

// The engine's own window for a duration: ±30 % or ±120 µs, whichever is wider.
double engineToleranceUs(double nominalUs)
{
    return std::max(0.3 * nominalUs, 120.0);
}

// Whether two symbols of the coding send durations so alike that one lies within the
// engine's window for the other: a receiver's offset moves it to the other symbol.
bool holdsCloseSymbols(const Irp::Protocol &protocol, const Irp::BitCoding &coding)
{
    const Irp::Internal::Environment env(protocol);
    const auto lengths = [&](const std::vector<Irp::Duration> &symbol) {
        std::vector<double> us;
        for (const Irp::Duration &d : symbol) {
            if (!d.name.isEmpty() || d.kind == Irp::Duration::Kind::Extent)
                return std::vector<double>();
            us.push_back(d.kind == Irp::Duration::Kind::Flash
                             ? Irp::Internal::durationUs(d, protocol.general, env)
                             : -Irp::Internal::durationUs(d, protocol.general, env));
        }
        return us;
    };
    for (size_t a = 0; a < coding.symbols.size(); ++a) {
        const std::vector<double> first = lengths(coding.symbols[a]);
        for (size_t b = a + 1; b < coding.symbols.size(); ++b) {
            const std::vector<double> second = lengths(coding.symbols[b]);
            if (first.empty() || first.size() != second.size())
                continue;
            for (size_t i = 0; i < first.size(); ++i) {
                const double x = std::abs(first[i]);
                const double y = std::abs(second[i]);
                if ((first[i] > 0) == (second[i] > 0) && x != y
                    && std::abs(x - y) < engineToleranceUs(std::max(x, y)))
                    return true;
            }
        }
    }
    return false;
}

std::vector<std::unique_ptr<TableProtocol>> prepare()
{
    std::vector<std::unique_ptr<TableProtocol>> prepared;
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        if (handWritten().contains(entry.name))
            continue;
        const Irp::ParseResult parsed = Irp::parse(entry.irp);
        if (!parsed.ok())
            continue;
        auto each = std::make_unique<TableProtocol>();
        each->entry = &entry;
        each->known = knownFormOfEntry(entry.name);
        each->protocol = *parsed.protocol;
        for (const Irp::Parameter &parameter : each->protocol.parameters)
            each->parameterWords << entry.fieldName(parameter.name);
        // The structure points into the protocol, which stays where it is from here on.
        each->structure = Irp::Internal::structureOf(each->protocol);
        const Irp::Internal::Structure &structure = each->structure;
        each->intro = shapeOf(each->protocol, structure.intro);
        each->repeat = shapeOf(each->protocol, structure.repeat, structure.intro);
        CheckBitCounter counter(each->protocol);
        each->checkBits = counter.count(structure.intro.empty() ? structure.repeat : structure.intro);
        each->zeroBits = counter.zeroBits();
        each->repeatCheckBits = CheckBitCounter(each->protocol).count(structure.repeat);
        each->acrossGaps = goesOnAfterAGap(each->protocol);
        if (each->acrossGaps) {
            each->intro = shapeOf(each->protocol, structure.intro, {}, true);
            each->repeat = shapeOf(each->protocol, structure.repeat, structure.intro, true);
        }
        each->head = headOf(each->protocol);
        if (each->head)
            each->headShape = shapeOf(*each->head, Irp::Internal::structureOf(*each->head).intro);
        each->ending = endingOf(each->protocol, structure);
        if (each->ending)
            notePauses(*each);
        try {
            each->closeSymbols = holdsCloseSymbols(each->protocol, *each->protocol.stream.bitCoding);
        } catch (const Irp::Internal::Failure &) {
        } catch (const Irp::Internal::UnknownName &) {
        }
        if (each->closeSymbols) {
            DurationCollector collector(each->protocol);
            collector.stream(each->protocol.stream);
            each->markUs = collector.marks;
            each->spaceUs = collector.spaces;
        }
        each->hasIntro = !structure.intro.empty() && !structure.repeat.empty()
                         && structure.intro.front().pass != structure.repeat.front().pass;
        prepared.push_back(std::move(each));
    }
    for (const std::unique_ptr<TableProtocol> &resending : prepared) {
        const QString resent = resentFrames().value(resending->entry->name);
        for (const std::unique_ptr<TableProtocol> &each : prepared) {
            if (!resent.isEmpty() && each->entry->name == resent) {
                resending->resends = each.get();
                each->resentBy = resending.get();
            }
        }
    }
    // Most check bits first: once an entry fits, one with fewer cannot win, and reading a
    // frame against an entry it does not fit costs the most.
    std::stable_sort(prepared.begin(), prepared.end(),
                     [](const std::unique_ptr<TableProtocol> &a, const std::unique_ptr<TableProtocol> &b) {
                         return a->checkBits > b->checkBits;
                     });
    return prepared;
}

} // namespace

int bitsOfRange(qint64 maximum)
{
    int bits = 0;
    while (bits < 63 && (qint64(1) << bits) <= maximum)
        ++bits;
    return std::max(bits, 1);
}

// The item of a stream that starts at `position` of the notation, as written: up to the
// comma or parenthesis that ends it.
QString itemText(const QString &notation, int position)
{
    int depth = 0;
    int end = position;
    for (; end < notation.size(); ++end) {
        const QChar c = notation[end];
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (depth == 0)
                break;
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            break;
        }
    }
    return notation.mid(position, end - position).trimmed();
}

const std::vector<std::unique_ptr<TableProtocol>> &tableProtocols()
{
    static const std::vector<std::unique_ptr<TableProtocol>> prepared = prepare();
    return prepared;
}

} // namespace IrDecode::Internal

std::vector<IrDecode::TableEntrySummary> IrDecode::tableEntrySummaries()
{
    std::vector<TableEntrySummary> summaries;
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        const Irp::ParseResult parsed = Irp::parse(entry.irp);
        if (!parsed.ok())
            continue;
        const Irp::Internal::Structure structure = Irp::Internal::structureOf(*parsed.protocol);
        Internal::CheckBitCounter counter(*parsed.protocol);
        TableEntrySummary summary;
        summary.name = entry.name;
        summary.flipper = entry.flipperName;
        summary.kernel = entry.kernel ? entry.kernel->irCtlName : QString();
        summary.checkBits = counter.count(structure.intro.empty() ? structure.repeat : structure.intro);
        for (const int position : counter.checkPositions())
            summary.checks << Internal::itemText(entry.irp, position);
        summaries.push_back(std::move(summary));
    }
    return summaries;
}
