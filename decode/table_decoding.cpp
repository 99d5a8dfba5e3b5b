#include "decode/bit_coding.h"
#include "decode/decode_internal.h"
#include "decode/known_forms.h"
#include "decode/table_entries.h"
#include "decode/table_shape.h"
#include "decode/table_spans.h"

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

// Frames no hand-written decoder claims, read against the protocol table by the IRP
// engine. Frames are read one segment at a time, as the hand-written decoders read them:
// where a protocol holds a space of a frame gap or more between its parts (G.I.Cable,
// Aiwa, Blaupunkt, NRC17), its intro and each repeat fall into segments of their own and
// each is read for what it is. The engine reads a segment as an intro or, failing that,
// as a repeat, and a repeat without fields finds its meaning from the frame before it
// like NEC's repeat code does. Only a frame that itself goes on after such a space (XMP's
// two halves, B&O's lead-in and long bits) is read across the segments it takes, as the
// air conditioners' sections are. A piece that is only a constant (Blaupunkt's leader) is
// left to the generic decoders: it says too little to name a protocol on its own.
namespace IrDecode::Internal {

namespace {

// The bits a piece sends for these fields, in the order sent; empty when a value cannot
// be computed.
class PayloadWriter {
public:
    PayloadWriter(const Irp::Protocol &protocol, const Irp::Fields &fields)
        : m_protocol(protocol)
        , m_env(protocol)
    {
        m_env.setAll(fields);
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

// The entry's own signal for these fields: the repeat, or the intro (the repeat where
// there is none).
// Whether the fields read give the whole signal: a repeat read without fields (G.I.Cable's)
// has none of its own.
bool givesWholeSignal(const Irp::Protocol &protocol, const Irp::Fields &fields)
{
    return std::all_of(protocol.parameters.begin(), protocol.parameters.end(),
                       [&](const Irp::Parameter &parameter) {
                           return parameter.defaultValue || fields.contains(parameter.name);
                       });
}

std::vector<double> nominalOf(const TableProtocol &table, const Irp::Fields &read, bool asRepeat)
{
    // A variable read along (XMP's T) is the notation's to set.
    Irp::Fields fields;
    for (const Irp::Parameter &parameter : table.protocol.parameters) {
        if (read.contains(parameter.name))
            fields.insert(parameter.name, read.value(parameter.name));
    }
    if (!givesWholeSignal(table.protocol, fields))
        return {};
    const Irp::EncodeResult encoded = Irp::encode(table.protocol, fields, asRepeat ? 1 : 0);
    if (!encoded.ok())
        return {};
    return asRepeat ? encoded.encoding->repeat
                    : (encoded.encoding->intro.empty() ? encoded.encoding->repeat : encoded.encoding->intro);
}

// How many durations of a signal read to compare with the nominal one: the frame's last
// space is left out, since a receiver's timeout or the next frame decides it.
size_t comparedCount(const std::vector<double> &nominal, const std::vector<double> &durations)
{
    return std::min(nominal.size(), durations.size() - (durations.size() % 2 ? 0 : 1));
}

// How far the segment lies from the entry's own signal for the fields read, as the mean
// log ratio over the durations both have.
double misfit(const TableProtocol &table, const Irp::Fields &fields, bool asRepeat,
              const std::vector<double> &durations)
{
    const std::vector<double> nominal = nominalOf(table, fields, asRepeat);
    const size_t count = comparedCount(nominal, durations);
    if (count == 0)
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += std::abs(std::log(std::max(1.0, durations[i]) / std::max(1.0, nominal[i])));
    return sum / double(count);
}

// Held to the fields' own signal, once the receiver's offset is out: within 10 % or
// 60 µs, about what a receiver adds beyond its constant offset, and well inside half the
// 136 µs between XMP's spaces or the 167 µs between RC-MM's.
constexpr double CloseRelative = 0.1;
constexpr double CloseUs = 60;

bool fitsClosely(const TableProtocol &table, const Irp::DecodeResult &result,
                 const std::vector<double> &durations)
{
    const std::vector<double> nominal = nominalOf(table, result.fields, !result.introMatched);
    const size_t count = comparedCount(nominal, durations);
    if (count == 0)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (std::abs(durations[i] - nominal[i]) > std::max(CloseRelative * nominal[i], CloseUs))
            return false;
    }
    return true;
}

// What a receiver adds to every mark: the middle of the marks' excess over the nearest
// mark the entry sends. Bits of such entries differ in their spaces only, so each mark
// measures the offset.
double markExcessUs(const std::vector<double> &markUs, const std::vector<double> &durations)
{
    std::vector<double> excess;
    for (size_t i = 0; i < durations.size(); i += 2) {
        double nearest = std::numeric_limits<double>::max();
        for (const double mark : markUs) {
            if (std::abs(durations[i] - mark) < std::abs(nearest))
                nearest = durations[i] - mark;
        }
        excess.push_back(nearest);
    }
    std::nth_element(excess.begin(), excess.begin() + long(excess.size() / 2), excess.end());
    return excess[excess.size() / 2];
}

struct Reading {
    Irp::DecodeResult result;
    // The durations as read: the gap after the frame included, a receiver's offset taken out.
    std::vector<double> durations;
};

// The nominal duration nearest to one measured, or nothing when none lies close.
std::optional<double> nearestClose(double measured, const std::vector<double> &nominals)
{
    std::optional<double> nearest;
    for (const double nominal : nominals) {
        if (std::abs(measured - nominal) <= std::max(CloseRelative * nominal, CloseUs)
            && (!nearest || std::abs(measured - nominal) < std::abs(measured - *nearest)))
            nearest = nominal;
    }
    return nearest;
}

// How far the spaces lie from the nearest the entry sends, in all.
double spacesOffUs(const std::vector<double> &durations, const std::vector<double> &spaceUs)
{
    double off = 0;
    for (size_t i = 1; i + 1 < durations.size(); i += 2) {
        double nearest = std::numeric_limits<double>::max();
        for (const double space : spaceUs)
            nearest = std::min(nearest, std::abs(durations[i] - space));
        off += nearest;
    }
    return off;
}

// Reads the durations (the gap after the frame included) as the entry. An entry with
// close symbols is read with the receiver's offset taken out, as a receiver that
// lengthens marks at the cost of the spaces after them or as one that leaves the spaces
// alone, whichever puts the spaces nearer the entry's own; each duration then stands
// for the entry's duration it lies close to, so the engine reads the symbols sent.
// Only a reading held close to its own signal counts.
std::optional<Reading> readAs(const TableProtocol &table, const std::vector<double> &durations)
{
    if (!table.closeSymbols || table.markUs.empty() || table.spaceUs.empty()) {
        Irp::DecodeResult result =
            Irp::Internal::decode(table.protocol, table.structure, durations, Irp::Reasons::Skipped);
        if (!result.ok)
            return std::nullopt;
        return Reading{std::move(result), durations};
    }
    const double excess = markExcessUs(table.markUs, durations);
    const auto corrected = [&](bool spacesShortened) {
        std::vector<double> out = durations;
        for (size_t i = 0; i < out.size(); ++i) {
            if (i % 2 == 0)
                out[i] = std::max(1.0, out[i] - excess);
            else if (spacesShortened && i + 1 < out.size())
                out[i] += excess;
        }
        return out;
    };
    std::vector<double> measured = corrected(true);
    const std::vector<double> unshortened = corrected(false);
    if (spacesOffUs(unshortened, table.spaceUs) < spacesOffUs(measured, table.spaceUs))
        measured = unshortened;
    std::vector<double> snapped = measured;
    for (size_t i = 0; i + 1 < snapped.size() || (i < snapped.size() && i % 2 == 0); ++i) {
        if (const std::optional<double> nearest =
                nearestClose(snapped[i], i % 2 == 0 ? table.markUs : table.spaceUs))
            snapped[i] = *nearest;
    }
    Irp::DecodeResult result =
        Irp::Internal::decode(table.protocol, table.structure, snapped, Irp::Reasons::Skipped);
    if (!result.ok || !fitsClosely(table, result, measured))
        return std::nullopt;
    return Reading{std::move(result), std::move(measured)};
}

struct Candidate {
    const TableProtocol *table = nullptr;
    Irp::DecodeResult result;
    bool asRepeat = false;
    double misfit = 0;
    // A part read on its own (the intro's head, the ending); null for the whole piece.
    const Irp::Protocol *part = nullptr;
    // The durations read, the gap included.
    std::vector<double> durations;
    size_t segmentCount = 1;
    // The check bits of the piece read.
    int checkBits = 0;
};

Candidate candidateOf(const TableProtocol &table, Reading &&reading, size_t segmentCount = 1,
                      const Irp::Protocol *part = nullptr)
{
    Candidate candidate;
    candidate.table = &table;
    candidate.result = std::move(reading.result);
    candidate.durations = std::move(reading.durations);
    candidate.segmentCount = segmentCount;
    candidate.part = part;
    return candidate;
}

// The segment's durations with the gap after it, which tells pieces apart that differ
// only there (Blaupunkt's leader from a repeat of all ones).
std::vector<double> withGap(std::vector<double> durations, double gapUs)
{
    if (gapUs > 0)
        durations.push_back(gapUs);
    return durations;
}

// Reads one segment as the entry; durations are its own with the gap after it.
std::optional<Candidate> readSegment(const TableProtocol &table, const Segment &segment,
                                     const std::vector<double> &durations)
{
    const std::vector<double> &frame = segment.durations;
    const bool whole = table.intro.admits(frame) || table.repeat.admits(frame);
    const bool asHead = table.head && table.headShape.admits(frame);
    if (!whole && !asHead)
        return std::nullopt;
    std::optional<Reading> reading = whole ? readAs(table, durations) : std::nullopt;
    if (reading)
        return candidateOf(table, std::move(*reading));
    if (!asHead)
        return std::nullopt;
    Irp::DecodeResult result = Irp::decode(*table.head, durations, Irp::Reasons::Skipped);
    if (!result.ok)
        return std::nullopt;
    return candidateOf(table, Reading{std::move(result), durations}, 1, &*table.head);
}

// Reads the frame from segments[index] on, the segments after it joined back with the
// gaps between them until they hold as many marks as the frame has.
std::optional<Candidate> readAcrossGaps(const TableProtocol &table, const std::vector<Segment> &segments,
                                        size_t index)
{
    const std::vector<double> &first = segments[index].durations;
    if (!table.intro.opensLike(first) && !table.repeat.opensLike(first))
        return std::nullopt;
    const auto marksOf = [](int durations) { return (durations + 1) / 2; };
    const PieceShape &intro = table.intro;
    const PieceShape &repeat = table.repeat;
    const bool known = (intro.empty || intro.known) && (repeat.empty || repeat.known);
    const int fewest = known ? marksOf(std::min(intro.empty ? INT_MAX : intro.minDurations,
                                                repeat.empty ? INT_MAX : repeat.minDurations))
                             : 1;
    const int most = known ? marksOf(std::max(intro.maxDurations, repeat.maxDurations)) : INT_MAX;
    std::vector<double> joined;
    int marks = 0;
    for (size_t j = index; j < segments.size(); ++j) {
        if (j > index) {
            // A signal that ended between them joins nothing.
            if (segments[j - 1].gapUs <= 0)
                break;
            joined.push_back(segments[j - 1].gapUs);
        }
        joined.insert(joined.end(), segments[j].durations.begin(), segments[j].durations.end());
        marks += marksOf(int(segments[j].durations.size()));
        if (marks > most)
            break;
        if (marks < fewest || (!intro.admits(joined) && !repeat.admits(joined)))
            continue;
        std::optional<Reading> reading = readAs(table, withGap(joined, segments[j].gapUs));
        if (reading)
            return candidateOf(table, std::move(*reading), j - index + 1);
    }
    return std::nullopt;
}

// Whether segments[at] sends the same frame as the intro of this entry with these fields.
bool sendsSameFrame(const TableProtocol &table, const std::vector<Segment> &segments, size_t at,
                    const Irp::Fields &fields)
{
    const Segment &segment = segments[at];
    if (!table.intro.admits(segment.durations))
        return false;
    const std::optional<Reading> reading = readAs(table, withGap(segment.durations, segment.gapUs));
    return reading && reading->result.introMatched && reading->result.fields == fields;
}

// An entry's frame sent again, with no repeat code between, is the entry that resends it
// (48-NEC2 rather than 48-NEC1): when the frame before or after this one is the same.
const TableProtocol *resentAs(const Candidate &candidate, const std::vector<Segment> &segments, size_t index)
{
    if (candidate.asRepeat || candidate.part || candidate.segmentCount != 1)
        return nullptr;
    const TableProtocol *resending = candidate.table->resentBy;
    if (!resending)
        return nullptr;
    const Irp::Fields &fields = candidate.result.fields;
    const bool before = index > 0 && segments[index - 1].gapUs > 0
                        && sendsSameFrame(*candidate.table, segments, index - 1, fields);
    const bool after = !before && index + 1 < segments.size() && segments[index].gapUs > 0
                       && sendsSameFrame(*candidate.table, segments, index + 1, fields);
    return before || after ? resending : nullptr;
}

// A frame read as a repeat of an entry whose ending holds fields of its own is the ending
// where the pause after it lies closer to the ending's than to a repeat's, or where
// nothing follows it: a press ends with its ending, and a receiver's timeout cuts the
// pause after it short.
void readEndingWhereItEnds(Candidate &candidate, const std::vector<Segment> &segments, size_t index)
{
    const TableProtocol &table = *candidate.table;
    if (!candidate.asRepeat || !table.ending || candidate.part || candidate.segmentCount != 1)
        return;
    const double gap = segments[index].gapUs;
    const bool ends =
        gap <= 0 || index + 1 == segments.size()
        || std::abs(std::log(gap / table.endingPauseUs)) < std::abs(std::log(gap / table.repeatPauseUs));
    if (!ends)
        return;
    // The pause a timeout cut short says nothing.
    const bool last = index + 1 == segments.size();
    Irp::DecodeResult result = Irp::decode(
        *table.ending, last ? segments[index].durations : candidate.durations, Irp::Reasons::Skipped);
    if (!result.ok)
        return;
    candidate.result = std::move(result);
    candidate.part = &*table.ending;
    candidate.asRepeat = false;
}

// The durations of `count` segments from segments[index] on, with the gaps between them:
// the frame as received, from its first mark to its last.
std::vector<double> receivedFrame(const std::vector<Segment> &segments, size_t index, size_t count)
{
    std::vector<double> frame;
    for (size_t j = index; j < index + count && j < segments.size(); ++j) {
        if (j > index)
            frame.push_back(segments[j - 1].gapUs);
        frame.insert(frame.end(), segments[j].durations.begin(), segments[j].durations.end());
    }
    return frame;
}

// The frame's bits and fields on the waveform, and its nominal durations for calibrating
// the unit, from the entry's own signal for the fields read, laid onto the frame as
// received (not as read: close symbols are read with the receiver's offset taken out).
void placeSpans(Decoded &decoded, const Candidate &candidate, const std::vector<Segment> &segments,
                size_t index)
{
    // A repeat without fields (G.I.Cable's) has no bits to show; the frame before it
    // calibrates the unit.
    if (candidate.result.fields.isEmpty())
        return;
    const TableProtocol &table = *candidate.table;
    const Irp::Protocol &sent = candidate.part ? *candidate.part : table.protocol;
    // A field this part does not send (Epson's F1 in a repeat, T1 in the ending) changes
    // nothing in its signal: any value of its range will do. The others take their defaults.
    Irp::Fields fields = candidate.result.fields;
    for (const Irp::Parameter &parameter : sent.parameters) {
        if (!parameter.defaultValue && !fields.contains(parameter.name))
            fields.insert(parameter.name, parameter.minimum);
    }
    const Irp::EncodeResult encoded = Irp::encode(sent, fields, candidate.asRepeat ? 1 : 0);
    if (!encoded.ok())
        return;
    const Irp::Encoding &encoding = *encoded.encoding;
    const bool repeatPart = !candidate.part && (candidate.asRepeat || encoding.intro.empty());
    const std::vector<double> measured = receivedFrame(segments, index, candidate.segmentCount);
    decoded.nominal = placeTableSpans(decoded.frame, repeatPart ? encoding.repeat : encoding.intro,
                                      repeatPart ? encoding.repeatFields : encoding.introFields, measured,
                                      segments[index].startUs);
}

// The header of a protocol with a name of its own: its first mark and space, as it has
// always shown them.
void markHeader(Frame &frame, const KnownForm &form, const Segment &segment)
{
    if (!form.header || segment.durations.size() < 2)
        return;
    const double start = segment.startUs;
    frame.fieldSpans.push_back(
        {start, start + segment.durations[0] + segment.durations[1], QStringLiteral("header"), 0, 0});
    std::stable_sort(frame.fieldSpans.begin(), frame.fieldSpans.end(),
                     [](const Span &a, const Span &b) { return a.startUs < b.startUs; });
}

// RC5's start bit is a one whose first half no receiver sees: the lane shows it as the
// frame's header bit, its unseen half as long as the half received.
void markStartBits(Frame &frame, const KnownForm &form, double startUs)
{
    if (form.startBits == 0 || frame.bitSpans.empty())
        return;
    const double end = frame.bitSpans.front().startUs;
    const double start = startUs - (end - startUs);
    frame.bitSpans.insert(frame.bitSpans.begin(), {start, end, QStringLiteral("1"), 1, 1});
    frame.fieldSpans.insert(frame.fieldSpans.begin(), {start, end, QStringLiteral("header"), 1, 1});
}

Decoded frameOf(const Candidate &candidate, const TableProtocol &named, const std::vector<Segment> &segments,
                size_t index)
{
    const TableProtocol &table = *candidate.table;
    Decoded decoded;
    decoded.segmentCount = candidate.segmentCount;
    Frame &frame = decoded.frame;
    frame.protocol = Protocol::Other;
    frame.otherName = named.entry->name;
    for (size_t i = 0; i < named.protocol.parameters.size(); ++i) {
        const Irp::Parameter &parameter = named.protocol.parameters[i];
        const auto read = candidate.result.fields.constFind(parameter.name);
        if (read == candidate.result.fields.constEnd())
            continue;
        const quint64 value = quint64(*read);
        frame.fields.emplace_back(parameter.name, value);
        frame.fieldWords << named.parameterWords[qsizetype(i)];
        frame.fieldBits.push_back(bitsOfRange(parameter.maximum));
        if (parameter.name == QLatin1String("D"))
            frame.address = value;
        if (parameter.name == QLatin1String("F"))
            frame.command = value;
    }
    frame.repeat = candidate.asRepeat && named.hasIntro;
    frame.unchecked = table.checkBits == 0;
    const Irp::Internal::Structure &structure = table.structure;
    const Irp::Protocol &sent = candidate.part ? *candidate.part : table.protocol;
    Bits bits = PayloadWriter(sent, candidate.result.fields)
                    .write(candidate.part ? Irp::Internal::structureOf(sent).intro
                           : candidate.asRepeat || structure.intro.empty() ? structure.repeat
                                                                           : structure.intro);
    const KnownForm *known = named.known ? knownFormOfFrame(named.entry->name, frame) : nullptr;
    if (known)
        bits.insert(bits.begin(), size_t(known->startBits), true);
    frame.bits = int(bits.size());
    frame.hexLsb = hexOfBits(bits, false);
    frame.hexMsb = hexOfBits(bits, true);
    // A repeat that carries no field takes its meaning from the frame before it.
    if (frame.repeat && frame.fields.empty())
        decoded.repeatOf = Protocol::Other;
    if (known)
        frame.fieldWords = fieldWordsFor(frame, *known);
    placeSpans(decoded, candidate, segments, index);
    if (known) {
        makeKnown(frame, *known);
        markHeader(frame, *known, segments[index]);
        markStartBits(frame, *known, segments[index].startUs);
    }
    return decoded;
}

} // namespace

std::optional<Decoded> decodeFromTable(const std::vector<Segment> &segments, size_t index,
                                       TableEntries entries, const QString &previousName)
{
    const Segment &segment = segments[index];
    if (segment.durations.empty())
        return std::nullopt;
    const std::vector<double> durations = withGap(segment.durations, segment.gapUs);
    std::vector<Candidate> candidates;
    for (const std::unique_ptr<TableProtocol> &table : tableProtocols()) {
        if (table->resends || (entries == TableEntries::Known) != bool(table->known)
            || (entries == TableEntries::CheckedOthers && table->checkBits == 0))
            continue;
        const bool outranked =
            !candidates.empty()
            && candidates.front().checkBits > std::max(table->checkBits, table->repeatCheckBits);
        if (outranked && table->entry->name != previousName)
            continue;
        std::optional<Candidate> read = table->acrossGaps ? readAcrossGaps(*table, segments, index)
                                                          : readSegment(*table, segment, durations);
        if (!read)
            continue;
        read->asRepeat = !read->result.introMatched && !read->part;
        read->checkBits = read->asRepeat ? table->repeatCheckBits : table->checkBits;
        candidates.push_back(std::move(*read));
        // The best first, for the entries still to come to measure themselves against.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.checkBits > b.checkBits; });
    }
    if (candidates.empty())
        return std::nullopt;
    // Verified checks first, then the entry whose own timings lie closest.
    if (candidates.size() > 1) {
        for (Candidate &candidate : candidates)
            candidate.misfit =
                misfit(*candidate.table, candidate.result.fields, candidate.asRepeat, candidate.durations);
        // A repeat without fields (G.I.Cable's, Dgtec's) holds no check of its own: it
        // belongs to the protocol of the frame before it where that one fits.
        const auto continues = [&previousName](const Candidate &candidate) {
            return candidate.asRepeat && candidate.result.fields.isEmpty()
                   && candidate.table->entry->name == previousName;
        };
        std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate &a, const Candidate &b) {
            if (continues(a) != continues(b))
                return continues(a);
            if (a.checkBits != b.checkBits)
                return a.checkBits > b.checkBits;
            if (a.table->zeroBits != b.table->zeroBits)
                return a.table->zeroBits > b.table->zeroBits;
            return a.misfit < b.misfit;
        });
    }
    Candidate &chosen = candidates.front();
    readEndingWhereItEnds(chosen, segments, index);
    const TableProtocol *resending = resentAs(chosen, segments, index);
    return frameOf(chosen, resending ? *resending : *chosen.table, segments, index);
}

} // namespace IrDecode::Internal

QStringList IrDecode::decodedTableProtocols()
{
    QStringList names;
    for (const std::unique_ptr<Internal::TableProtocol> &table : Internal::tableProtocols())
        names << table->entry->name;
    return names;
}
