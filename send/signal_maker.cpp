/*
 * Turns a protocol choice and named field values into the durations of a key press. Each notation
 * in the protocol table is parsed once, on first use, and both the public list and the encoding
 * step draw on that cached result. parseFieldAssignments turns words into the letter and value
 * pairs that makeSignal takes; makeSignal then checks ranges and required fields before it
 * encodes. Failures come back as text in the result's error.
 */
#include "send/signal_maker.h"

#include "decode/ir_decode.h"
#include "irp/irp.h"
#include "irp/irp_structure.h"
#include "irp/protocol_table.h"

namespace Sending {

namespace {

// Keeps the parsed notation beside the public description, so makeSignal can encode without
// parsing again.
struct ParsedChoice {
    ProtocolChoice choice;
    Irp::Protocol protocol;
};

// The static list is filled by the lambda on the first call and is constant afterwards, so the
// pointers parsedChoiceOf hands out stay valid.
const std::vector<ParsedChoice> &parsedChoices()
{
    static const std::vector<ParsedChoice> choices = [] {
        std::vector<ParsedChoice> list;
        for (const Irp::ProtocolEntry &entry : Irp::protocolTable()) {
            const Irp::ParseResult parsed = Irp::parse(entry.irp);
            // An entry whose notation does not parse is left out, so it is neither listed nor
            // found by name.
            if (!parsed.ok())
                continue;
            ProtocolChoice choice;
            choice.name = entry.name;
            choice.flipperName = entry.flipperName;
            choice.carrierHz = int(parsed.protocol->general.carrierHz);
            choice.repeatsOnly = Irp::Internal::structureOf(*parsed.protocol).intro.empty();
            for (const Irp::Parameter &parameter : parsed.protocol->parameters)
                choice.fields.push_back({parameter.name, entry.fieldName(parameter.name), parameter.minimum,
                                         parameter.maximum, parameter.defaultValue != nullptr});
            list.push_back({std::move(choice), *parsed.protocol});
        }
        return list;
    }();
    return choices;
}

// The name must match exactly, case included, which a choice taken from signalProtocols() does;
// otherwise the result is nullptr.
const ParsedChoice *parsedChoiceOf(const ProtocolChoice &protocol)
{
    for (const ParsedChoice &parsed : parsedChoices())
        if (parsed.choice.name == protocol.name)
            return &parsed;
    return nullptr;
}

const FieldChoice *fieldNamed(const ProtocolChoice &protocol, const QString &letter)
{
    for (const FieldChoice &field : protocol.fields)
        if (field.letter.compare(letter, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

QString fieldList(const ProtocolChoice &protocol)
{
    QStringList letters;
    for (const FieldChoice &field : protocol.fields)
        letters << QStringLiteral("%1 (%2, %3..%4)")
                       .arg(field.letter, field.word)
                       .arg(field.minimum)
                       .arg(field.maximum);
    return letters.join(QStringLiteral(", "));
}

} // namespace

QString ProtocolChoice::shownName() const
{
    return flipperName.isEmpty() || flipperName == name ? name
                                                        : QStringLiteral("%1 (%2)").arg(name, flipperName);
}

const std::vector<ProtocolChoice> &signalProtocols()
{
    static const std::vector<ProtocolChoice> protocols = [] {
        std::vector<ProtocolChoice> list;
        for (const ParsedChoice &parsed : parsedChoices())
            list.push_back(parsed.choice);
        return list;
    }();
    return protocols;
}

// Table names are tried through the whole list before Flipper Zero's, so a table name wins over
// another entry's equal Flipper name. Where several entries share a Flipper name, the first in
// table order is taken.
const ProtocolChoice *findSignalProtocol(const QString &name)
{
    const std::vector<ProtocolChoice> &protocols = signalProtocols();
    for (const ProtocolChoice &protocol : protocols)
        if (protocol.name.compare(name, Qt::CaseInsensitive) == 0)
            return &protocol;
    for (const ProtocolChoice &protocol : protocols)
        if (!protocol.flipperName.isEmpty() && protocol.flipperName.compare(name, Qt::CaseInsensitive) == 0)
            return &protocol;
    return nullptr;
}

MakeResult makeSignal(const ProtocolChoice &protocol, const std::vector<std::pair<QString, qint64>> &fields,
                      int repeats)
{
    const ParsedChoice *parsed = parsedChoiceOf(protocol);
    if (!parsed)
        return {std::nullopt, QStringLiteral("%1 is no protocol of the table").arg(protocol.name)};
    Irp::Fields given;
    for (const auto &[letter, value] : fields) {
        const FieldChoice *field = fieldNamed(protocol, letter);
        if (!field)
            return {std::nullopt, QStringLiteral("%1 has no field %2; its fields: %3")
                                      .arg(protocol.name, letter, fieldList(protocol))};
        // Ranges are checked here because parseFieldAssignments accepts a number of any size that
        // fits 64 bits. Both bounds are allowed values.
        if (value < field->minimum || value > field->maximum)
            return {std::nullopt, QStringLiteral("%1=%2 is outside %3..%4 (%5)")
                                      .arg(field->letter)
                                      .arg(value)
                                      .arg(field->minimum)
                                      .arg(field->maximum)
                                      .arg(field->word)};
        // Stored under the protocol's own spelling, so a "d" given for "D" still satisfies the
        // contains() check below.
        given.insert(field->letter, value);
    }
    for (const FieldChoice &field : protocol.fields) {
        if (!field.hasDefault && !given.contains(field.letter))
            return {std::nullopt, QStringLiteral("%1 needs %2 (%3, %4..%5)")
                                      .arg(protocol.name, field.letter, field.word)
                                      .arg(field.minimum)
                                      .arg(field.maximum)};
    }
    // A protocol that is all repeat sends as many frames as a short press does (SIRC: 3).
    const int pressFrames =
        protocol.repeatsOnly
            ? IrDecode::minimumFrames(protocol.flipperName.isEmpty() ? protocol.name : protocol.flipperName)
            : 0;
    // A negative count is taken as 0. With repeats = 2, a protocol with an intro asks the encoder
    // for 2 repeat frames, and SIRC for 2 + 3 = 5.
    const int repeatCount = std::max(repeats, 0) + pressFrames;
    const Irp::EncodeResult encoded = Irp::encode(parsed->protocol, given, repeatCount);
    if (!encoded.ok())
        return {std::nullopt, QStringLiteral("%1: %2").arg(protocol.name, encoded.error)};
    MadeSignal signal;
    signal.us = encoded.encoding->signal;
    signal.carrierHz = int(encoded.encoding->carrierHz);
    signal.dutyCycle = encoded.encoding->dutyCyclePercent.value_or(0) / 100;
    if (signal.us.empty())
        return {std::nullopt, QStringLiteral("%1 sends nothing for these fields").arg(protocol.name)};
    return {signal, {}};
}

ParsedFields parseFieldAssignments(const ProtocolChoice &protocol, const QStringList &words)
{
    ParsedFields parsed;
    for (const QString &word : words) {
        // Without "=", indexOf gives -1 and both left() and mid() return the whole word, so a bare
        // "5" converts as a number; the equals <= 0 test below rejects it, as it does "=5".
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        const QString letter = word.left(equals);
        const QString text = word.mid(equals + 1);
        bool ok = false;
        // The prefix is cut off before the base 16 conversion: "0x1F" gives 31. Base 10 is passed
        // explicitly, so "010" is ten and not octal.
        const qint64 value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                 ? text.mid(2).toLongLong(&ok, 16)
                                 : text.toLongLong(&ok, 10);
        if (equals <= 0 || !ok) {
            parsed.error = QStringLiteral("\"%1\" is no FIELD=VALUE (a number, decimal or 0x hex)").arg(word);
            return parsed;
        }
        const FieldChoice *field = fieldNamed(protocol, letter);
        if (!field) {
            parsed.error = QStringLiteral("%1 has no field %2; its fields: %3")
                               .arg(protocol.name, letter, fieldList(protocol));
            return parsed;
        }
        parsed.fields.emplace_back(field->letter, value);
    }
    return parsed;
}

} // namespace Sending
