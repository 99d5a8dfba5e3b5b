#include "decode/bit_coding.h"
#include "decode/decode_internal.h"
#include "decode/table_shape.h"
#include "decode/table_spans.h"

#include "irp/irp_expression.h"
#include "irp/irp_structure.h"
#include "irp/protocol_table.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

// Frames no hand-written decoder claims, read against the protocol table by the IRP
// engine. Frames are read one segment at a time, as the hand-written decoders read them:
// where a protocol holds a space of a frame gap or more inside (G.I.Cable, Aiwa,
// Blaupunkt, NRC17), its intro and each repeat fall into segments of their own and each
// is read for what it is. The engine reads a segment as an intro or, failing that, as
// a repeat, so nothing in decodeTrain has to join segments back together, and a repeat
// without fields finds its meaning from the frame before it like NEC's repeat code does.
// A piece that is only a constant (Blaupunkt's leader) is left to the generic decoders: it
// says too little to name a protocol on its own.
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
        QStringLiteral("NEC1"),      QStringLiteral("NEC1-f16"), QStringLiteral("NEC2"),
        QStringLiteral("NECx1"),     QStringLiteral("Pioneer"),  QStringLiteral("Aiwa"),
        QStringLiteral("Samsung32"), QStringLiteral("Sony12"),   QStringLiteral("Sony15"),
        QStringLiteral("Sony20"),    QStringLiteral("RC5"),      QStringLiteral("RC6"),
        QStringLiteral("Panasonic"), QStringLiteral("Kaseikyo"), QStringLiteral("JVC"),
        QStringLiteral("Sharp"),     QStringLiteral("Denon"),    QStringLiteral("RCA"),
        QStringLiteral("RCA-38"),
    };
    return names;
}

// Entries that encoding knows but reading a capture does not yet: XMP's and B&O's fields
// run across spaces of 6 ms or more, where a frame is split and each piece read on its
// own; RC-MM (the Nokia entries) and Xiaomi tell symbols 167 µs apart, closer than the
// timing errors the decoders accept; Epson spreads its fields over frames that differ;
// 48-NEC2 sends 48-NEC1's frame, which reads as 48-NEC1.
const QSet<QString> &notReadYet()
{
    static const QSet<QString> names{
        QStringLiteral("XMP"),     QStringLiteral("XMP-1"),  QStringLiteral("XMP-2"),
        QStringLiteral("B&O"),     QStringLiteral("Nokia"),  QStringLiteral("Nokia12"),
        QStringLiteral("Nokia32"), QStringLiteral("Xiaomi"), QStringLiteral("Epson"),
        QStringLiteral("48-NEC2"),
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

private:
    const Irp::Protocol &m_protocol;
    QSet<QString> m_seen;
    int m_checkBits = 0;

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
        const bool plainField = value.kind == Irp::Expression::Kind::Name && m_protocol.parameter(value.name)
                                && !m_seen.contains(value.name);
        if (!plainField && width.kind == Irp::Expression::Kind::Number)
            m_checkBits += int(std::abs(width.number));
        // A field split over several bit fields (RC5's seventh command bit) counts as
        // read at its first piece.
        if (value.kind == Irp::Expression::Kind::Name && field.operands.size() < 3)
            m_seen.insert(value.name);
    }
};

struct TableProtocol {
    const Irp::ProtocolEntry *entry = nullptr;
    Irp::Protocol protocol;
    Irp::Internal::Structure structure;
    PieceShape intro;
    PieceShape repeat;
    PieceShape headShape;
    int checkBits = 0;
    // The intro differs from the repeat, so a segment read only as the repeat is a
    // repeat frame.
    bool hasIntro = false;
    // A `+` repeat is also sent once within the intro, a frame gap after the intro's own
    // frame (Kathrein): that frame alone, read when the whole intro does not fit the
    // segment. Only where it holds fields: Blaupunkt's leader is a constant that would
    // otherwise stand for the protocol on its own.
    std::optional<Irp::Protocol> head;
};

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

std::vector<std::unique_ptr<TableProtocol>> prepare()
{
    std::vector<std::unique_ptr<TableProtocol>> prepared;
    for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
        if (handWritten().contains(entry.name) || notReadYet().contains(entry.name))
            continue;
        const Irp::ParseResult parsed = Irp::parse(entry.irp);
        if (!parsed.ok())
            continue;
        auto each = std::make_unique<TableProtocol>();
        each->entry = &entry;
        each->protocol = *parsed.protocol;
        // The structure points into the protocol, which stays where it is from here on.
        each->structure = Irp::Internal::structureOf(each->protocol);
        const Irp::Internal::Structure &structure = each->structure;
        each->intro = shapeOf(each->protocol, structure.intro);
        each->repeat = shapeOf(each->protocol, structure.repeat, structure.intro);
        each->checkBits = CheckBitCounter(each->protocol)
                              .count(structure.intro.empty() ? structure.repeat : structure.intro);
        each->head = headOf(each->protocol);
        if (each->head)
            each->headShape = shapeOf(*each->head, Irp::Internal::structureOf(*each->head).intro);
        each->hasIntro = !structure.intro.empty() && !structure.repeat.empty()
                         && structure.intro.front().pass != structure.repeat.front().pass;
        prepared.push_back(std::move(each));
    }
    // Most check bits first: once an entry fits, one with fewer cannot win, and reading a
    // frame against an entry it does not fit costs the most.
    std::stable_sort(prepared.begin(), prepared.end(),
                     [](const std::unique_ptr<TableProtocol> &a, const std::unique_ptr<TableProtocol> &b) {
                         return a->checkBits > b->checkBits;
                     });
    return prepared;
}

const std::vector<std::unique_ptr<TableProtocol>> &tableProtocols()
{
    static const std::vector<std::unique_ptr<TableProtocol>> prepared = prepare();
    return prepared;
}

// The bits a piece sends for these fields, in the order sent; empty when a value cannot
// be computed.
class PayloadWriter {
public:
    PayloadWriter(const Irp::Protocol &protocol, const Irp::Fields &fields)
        : m_protocol(protocol)
        , m_env(protocol)
    {
        m_env.variables = fields;
    }

    Bits write(const std::vector<Irp::Internal::Step> &steps)
    {
        try {
            for (const Irp::Internal::Step &step : steps) {
                if (step.item)
                    item(*step.item);
                else
                    stream(*step.pass);
            }
        } catch (const Irp::Internal::Failure &) {
            m_bits.clear();
        } catch (const Irp::Internal::UnknownName &) {
            m_bits.clear();
        }
        return m_bits;
    }

private:
    const Irp::Protocol &m_protocol;
    Irp::Internal::Environment m_env;
    Bits m_bits;

    void stream(const Irp::Stream &stream)
    {
        for (const Irp::Item &each : stream.items)
            item(each);
    }

    void item(const Irp::Item &item)
    {
        switch (item.kind) {
        case Irp::Item::Kind::Stream:
            stream(*item.stream);
            break;
        case Irp::Item::Kind::Assignment:
            // The toggle's next value belongs to the next press, not to this frame.
            break;
        case Irp::Item::Kind::BitField: {
            const Irp::Internal::Environment::BitField field = m_env.bitField(*item.expression);
            const bool msbFirst = m_protocol.general.msbFirst != item.expression->reversed;
            appendBits(m_bits, field.value, field.width, msbFirst);
            break;
        }
        case Irp::Item::Kind::Duration:
            break;
        }
    }
};

int bitsOfRange(qint64 maximum)
{
    int bits = 0;
    while (bits < 63 && (qint64(1) << bits) <= maximum)
        ++bits;
    return std::max(bits, 1);
}

// Whether the fields read give the whole signal: a repeat read without fields (G.I.Cable's)
// has none of its own.
bool givesWholeSignal(const Irp::Protocol &protocol, const Irp::Fields &fields)
{
    return std::all_of(protocol.parameters.begin(), protocol.parameters.end(),
                       [&](const Irp::Parameter &parameter) {
                           return parameter.defaultValue || fields.contains(parameter.name);
                       });
}

// How far the segment lies from the entry's own signal for the fields read, as the mean
// log ratio over the durations both have; the frame's last space is left out, since a
// receiver's timeout or the next frame decides it.
double misfit(const TableProtocol &table, const Irp::Fields &fields, bool asRepeat,
              const std::vector<double> &durations)
{
    if (!givesWholeSignal(table.protocol, fields))
        return 1e9;
    const Irp::EncodeResult encoded = Irp::encode(table.protocol, fields, asRepeat ? 1 : 0);
    if (!encoded.ok())
        return 1e9;
    const std::vector<double> &nominal =
        asRepeat ? encoded.encoding->repeat
                 : (encoded.encoding->intro.empty() ? encoded.encoding->repeat : encoded.encoding->intro);
    const size_t count = std::min(nominal.size(), durations.size() - (durations.size() % 2 ? 0 : 1));
    if (count == 0)
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += std::abs(std::log(std::max(1.0, durations[i]) / std::max(1.0, nominal[i])));
    return sum / double(count);
}

struct Candidate {
    const TableProtocol *table = nullptr;
    Irp::DecodeResult result;
    bool asRepeat = false;
    double misfit = 0;
    bool byHead = false;
};

// The frame's bits and fields on the waveform, and its nominal durations for calibrating
// the unit, from the entry's own signal for the fields read.
void placeSpans(Decoded &decoded, const Candidate &candidate, const Segment &segment)
{
    const TableProtocol &table = *candidate.table;
    const Irp::Protocol &sent = candidate.byHead ? *table.head : table.protocol;
    // Fields the frame does not carry take their defaults; the words are the frame's own.
    if (!givesWholeSignal(sent, candidate.result.fields))
        return;
    const Irp::EncodeResult encoded = Irp::encode(sent, candidate.result.fields, candidate.asRepeat ? 1 : 0);
    if (!encoded.ok())
        return;
    const Irp::Encoding &encoding = *encoded.encoding;
    const bool repeatPart = !candidate.byHead && (candidate.asRepeat || encoding.intro.empty());
    decoded.nominal =
        placeTableSpans(decoded.frame, repeatPart ? encoding.repeat : encoding.intro,
                        repeatPart ? encoding.repeatFields : encoding.introFields, segment.durations,
                        segment.startUs, [&frame = decoded.frame](const QString &field) {
                            for (size_t i = 0; i < frame.fields.size(); ++i) {
                                if (frame.fields[i].first == field)
                                    return frame.fieldWords[qsizetype(i)];
                            }
                            return field;
                        });
}

Decoded frameOf(const Candidate &candidate, const Segment &segment)
{
    const TableProtocol &table = *candidate.table;
    Decoded decoded;
    Frame &frame = decoded.frame;
    frame.protocol = Protocol::Other;
    frame.otherName = table.entry->name;
    for (const Irp::Parameter &parameter : table.protocol.parameters) {
        if (!candidate.result.fields.contains(parameter.name))
            continue;
        const quint64 value = quint64(candidate.result.fields.value(parameter.name));
        frame.fields.emplace_back(parameter.name, value);
        frame.fieldWords << table.entry->fieldName(parameter.name);
        frame.fieldBits.push_back(bitsOfRange(parameter.maximum));
        if (parameter.name == QLatin1String("D"))
            frame.address = value;
        if (parameter.name == QLatin1String("F"))
            frame.command = value;
    }
    frame.repeat = candidate.asRepeat && table.hasIntro;
    frame.unchecked = table.checkBits == 0;
    const Irp::Internal::Structure &structure = table.structure;
    const Irp::Protocol &sent = candidate.byHead ? *table.head : table.protocol;
    const Bits bits = PayloadWriter(sent, candidate.result.fields)
                          .write(candidate.byHead ? Irp::Internal::structureOf(sent).intro
                                 : candidate.asRepeat || structure.intro.empty() ? structure.repeat
                                                                                 : structure.intro);
    frame.bits = int(bits.size());
    frame.hexLsb = hexOfBits(bits, false);
    frame.hexMsb = hexOfBits(bits, true);
    // A repeat that carries no field takes its meaning from the frame before it.
    if (frame.repeat && frame.fields.empty())
        decoded.repeatOf = Protocol::Other;
    placeSpans(decoded, candidate, segment);
    return decoded;
}

} // namespace

std::optional<Decoded> decodeFromTable(const Segment &segment, bool onlyChecked, const QString &previousName)
{
    if (segment.durations.empty())
        return std::nullopt;
    // The gap after the frame tells pieces apart that differ only there (Blaupunkt's
    // leader from a repeat of all ones).
    std::vector<double> durations = segment.durations;
    const std::vector<double> &frame = segment.durations;
    if (segment.gapUs > 0)
        durations.push_back(segment.gapUs);

    std::vector<Candidate> candidates;
    for (const std::unique_ptr<TableProtocol> &table : tableProtocols()) {
        if (onlyChecked && table->checkBits == 0)
            continue;
        const bool outranked = !candidates.empty() && candidates.front().table->checkBits > table->checkBits;
        if (outranked && table->entry->name != previousName)
            continue;
        const bool whole = table->intro.admits(frame) || table->repeat.admits(frame);
        const bool asHead = table->head && table->headShape.admits(frame);
        if (!whole && !asHead)
            continue;
        Irp::DecodeResult result;
        if (whole)
            result = Irp::decode(table->protocol, durations, Irp::Reasons::Skipped);
        const bool byHead = !result.ok && asHead;
        if (byHead)
            result = Irp::decode(*table->head, durations, Irp::Reasons::Skipped);
        if (!result.ok)
            continue;
        const bool asRepeat = !result.introMatched;
        candidates.push_back({table.get(), std::move(result), asRepeat, 0, byHead});
    }
    if (candidates.empty())
        return std::nullopt;
    // Verified checks first, then the entry whose own timings lie closest.
    if (candidates.size() > 1) {
        for (Candidate &candidate : candidates)
            candidate.misfit =
                misfit(*candidate.table, candidate.result.fields, candidate.asRepeat, durations);
        // A repeat without fields (G.I.Cable's, Dgtec's) holds no check of its own: it
        // belongs to the protocol of the frame before it where that one fits.
        const auto continues = [&previousName](const Candidate &candidate) {
            return candidate.asRepeat && candidate.result.fields.isEmpty()
                   && candidate.table->entry->name == previousName;
        };
        std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate &a, const Candidate &b) {
            if (continues(a) != continues(b))
                return continues(a);
            if (a.table->checkBits != b.table->checkBits)
                return a.table->checkBits > b.table->checkBits;
            return a.misfit < b.misfit;
        });
    }
    return frameOf(candidates.front(), segment);
}

} // namespace IrDecode::Internal

QStringList IrDecode::decodedTableProtocols()
{
    QStringList names;
    for (const std::unique_ptr<Internal::TableProtocol> &table : Internal::tableProtocols())
        names << table->entry->name;
    return names;
}
