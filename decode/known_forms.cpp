/*
 * Ties protocols with a name of their own to the protocol table's entries and translates between
 * the two in both directions. For reading, a form is looked up by entry and command, and makeKnown
 * then rewrites the engine's frame in place with the form's protocol, field order, address and
 * command. For sending, encodeKnown checks the command against the form's range and passes the
 * fields to the entry's encoder. Everything rests on one constant table, so the pointers the
 * lookups return stay valid for the whole run.
 */
#include "decode/known_forms.h"

#include "decode/field_names.h"
#include "decode/table_entries.h"
#include "irp/irp.h"
#include "irp/protocol_table.h"

#include <algorithm>
#include <iterator>

namespace IrDecode::Internal {

namespace {

// All bits set, so it serves both as an upper limit that excludes nothing and as a mask that drops
// nothing.
constexpr quint64 AnyCommand = ~quint64(0);

// Sony's SIRC: 7 command bits, then 5 or 8 address bits, and in the 20-bit form an 8-bit
// extension above the address. Philips RC5: RC5X is RC5 with the command's seventh bit set
// (sent inverted in place of the second start bit); Flipper Zero numbers its command by
// the low six bits. RC6 in mode 0, its start bit and mode shown together.
constexpr KnownForm Forms[] = {
    {Protocol::Sirc, "Sony12", "FD", 0, 0, AnyCommand, AnyCommand, true, 0, nullptr},
    {Protocol::Sirc15, "Sony15", "FD", 0, 0, AnyCommand, AnyCommand, true, 0, nullptr},
    {Protocol::Sirc20, "Sony20", "FDS", 5, 0, AnyCommand, AnyCommand, true, 0, nullptr},
    {Protocol::Rc5, "RC5", "TDF", 0, 0, 63, 63, false, 1, nullptr},
    {Protocol::Rc5x, "RC5", "TDF", 0, 64, 127, 63, false, 1, nullptr},
    {Protocol::Rc6, "RC6", "TDF", 0, 0, AnyCommand, AnyCommand, true, 0, "mode"},
};

// The first F wins. A list without F counts as command 0, which falls in RC5's range and not in
// RC5X's.
quint64 commandOf(const std::vector<std::pair<QString, quint64>> &fields)
{
    for (const auto &[letter, value] : fields) {
        if (letter == QLatin1String("F"))
            return value;
    }
    return 0;
}

// Touching spans of constant bits become one, under the protocol's word for them.
void joinConstants(std::vector<Span> &spans, const QString &label)
{
    std::vector<Span> joined;
    for (Span &span : spans) {
        if (span.label != QLatin1String("check")) {
            joined.push_back(std::move(span));
            continue;
        }
        span.label = label;
        Span *previous = joined.empty() ? nullptr : &joined.back();
        // A gap of up to half a microsecond still counts as touching. A field's span in between
        // ends the run, because it is then the last one in the list.
        if (previous && previous->label == label && previous->endUs >= span.startUs - 0.5) {
            previous->endUs = span.endUs;
            // The earlier span was sent first and becomes the high bits: a 1 of one bit followed
            // by a 0 of three bits joins to 8 in four bits.
            previous->value = previous->value << span.bitCount | span.value;
            previous->bitCount += span.bitCount;
        } else {
            joined.push_back(std::move(span));
        }
    }
    spans = std::move(joined);
}

} // namespace

// Null tells the caller that the protocol is not handled through this table; kernelCode then goes
// on to its own cases.
const KnownForm *knownFormOf(Protocol protocol)
{
    const auto found = std::find_if(std::begin(Forms), std::end(Forms),
                                    [&](const KnownForm &form) { return form.protocol == protocol; });
    return found == std::end(Forms) ? nullptr : found;
}

// The command decides where forms share an entry: for "RC5", 6 finds Rc5, 70 finds Rc5x, and 128
// finds nothing.
const KnownForm *knownFormOfFrame(QStringView entry, const Frame &frame)
{
    const quint64 command = commandOf(frame.fields);
    const auto found = std::find_if(std::begin(Forms), std::end(Forms), [&](const KnownForm &form) {
        return entry == QLatin1String(form.entry) && command >= form.lowestCommand
               && command <= form.highestCommand;
    });
    return found == std::end(Forms) ? nullptr : found;
}

// Returns the first match, so "RC5" gives Rc5; use knownFormOfFrame when the command matters.
const KnownForm *knownFormOfEntry(QStringView entry)
{
    const auto found = std::find_if(std::begin(Forms), std::end(Forms), [&](const KnownForm &form) {
        return entry == QLatin1String(form.entry);
    });
    return found == std::end(Forms) ? nullptr : found;
}

// One word per field in the frame's present order, so call it after makeKnown, which reorders the
// fields and clears the words.
QStringList fieldWordsFor(const Frame &frame, const KnownForm &form)
{
    QStringList words;
    for (const auto &field : frame.fields)
        words << fieldName(form.protocol, field.first);
    return words;
}

void makeKnown(Frame &frame, const KnownForm &form)
{
    frame.protocol = form.protocol;
    frame.otherName.clear();
    frame.unchecked = false;
    frame.fieldWords.clear();
    frame.fieldBits.clear();
    std::vector<std::pair<QString, quint64>> ordered;
    // Fields whose letter is not in the form's order are dropped, and letters the frame lacks are
    // skipped.
    for (const char *letter = form.fieldOrder; *letter; ++letter) {
        const auto found = std::find_if(frame.fields.begin(), frame.fields.end(), [&](const auto &field) {
            return field.first == QLatin1Char(*letter);
        });
        if (found != frame.fields.end())
            ordered.push_back(*found);
    }
    frame.fields = std::move(ordered);
    frame.address = 0;
    frame.command = 0;
    // For Sirc20, D 0x1a and S 0x2b give the address 0x2b << 5 | 0x1a, or 0x57a. For Rc5x, F 70
    // gives the command 6 while the field itself keeps 70. T enters neither number.
    for (const auto &[letter, value] : frame.fields) {
        if (letter == QLatin1String("D"))
            frame.address |= value;
        else if (letter == QLatin1String("S") && form.subdeviceShift > 0)
            frame.address |= value << form.subdeviceShift;
        else if (letter == QLatin1String("F"))
            frame.command = value & form.commandMask;
    }
    if (form.constantLabel)
        joinConstants(frame.fieldSpans, QString::fromLatin1(form.constantLabel));
}

std::vector<double> encodeKnown(const KnownForm &form, const Fields &fields)
{
    const auto entry = std::find_if(tableProtocols().begin(), tableProtocols().end(), [&](const auto &table) {
        return table->entry->name == QLatin1String(form.entry);
    });
    // A missing F counts as 0 here; the entry refuses to send without it.
    const quint64 command = commandOf(fields);
    // The range keeps forms of one entry apart: Rc5 with F 70 sends nothing, though Rc5x would
    // send it through the same entry. The end test must precede the dereference below.
    if (entry == tableProtocols().end() || command < form.lowestCommand || command > form.highestCommand)
        return {};
    const Irp::Protocol *protocol = &(*entry)->protocol;
    Irp::Fields given;
    // The first of several equal letters is kept, matching commandOf, so the command that passed
    // the range check is the one sent.
    for (const auto &[letter, value] : fields) {
        if (protocol->parameter(letter) && !given.contains(letter))
            given.insert(letter, qint64(value));
    }
    const Irp::EncodeResult encoded = Irp::encode(*protocol, given, 1);
    return encoded.ok() ? encoded.encoding->signal : std::vector<double>();
}

} // namespace IrDecode::Internal
