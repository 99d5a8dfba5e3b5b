#include "decode/kernel_code.h"

#include "decode/known_forms.h"

#include "irp/protocol_table.h"

#include <QHash>

namespace IrDecode {

namespace {

// The protocol table's entry whose kernel protocol decodes frames of this form, with the
// frame's fields as that entry names them.
struct TableForm {
    QString entry;
    Irp::Fields fields;
};

Irp::Fields fieldsOf(const Frame &frame)
{
    Irp::Fields fields;
    for (const auto &[name, value] : frame.fields)
        fields.insert(name, qint64(value));
    return fields;
}

std::optional<TableForm> tableForm(const Frame &frame)
{
    Irp::Fields fields = fieldsOf(frame);
    // A protocol read from its table entry takes that entry's layout (the kernel's rc5
    // carries the seventh command bit that RC5X frames set).
    if (const Internal::KnownForm *form = Internal::knownFormOf(frame.protocol))
        return TableForm{QString::fromLatin1(form->entry), fields};
    switch (frame.protocol) {
    case Protocol::Nec:
        return TableForm{QStringLiteral("NEC1"), fields};
    case Protocol::NecExt:
        // The kernel tells its NEC forms apart by the inverses: a fourth byte that is not
        // the inverted command makes the frame nec32, whose command is 16 bits.
        if (fields.contains(QStringLiteral("G"))) {
            fields[QStringLiteral("F")] |= fields.take(QStringLiteral("G")) << 8;
            return TableForm{QStringLiteral("NEC1-f16"), fields};
        }
        return TableForm{QStringLiteral("NEC2"), fields};
    case Protocol::Nec42: {
        // The kernel's sanyo decoder reads NEC42 (LC7461): the table's Aiwa entry, whose
        // 13-bit address is sent as D's 8 bits and S's 5.
        const qint64 address = fields.value(QStringLiteral("D"));
        return TableForm{QStringLiteral("Aiwa"),
                         {{QStringLiteral("D"), address & 0xff},
                          {QStringLiteral("S"), address >> 8},
                          {QStringLiteral("F"), fields.value(QStringLiteral("F"))}}};
    }
    case Protocol::Jvc:
        return TableForm{QStringLiteral("JVC"), fields};
    case Protocol::Sharp:
        return TableForm{QStringLiteral("Sharp"), fields};
    case Protocol::Other:
        return TableForm{frame.otherName, fields};
    default:
        return std::nullopt;
    }
}

struct ParsedEntry {
    const Irp::ProtocolEntry *entry = nullptr;
    std::optional<Irp::Protocol> protocol;
    int digits = 0;
};

int digitsFor(quint64 widest)
{
    int bytes = 1;
    while (bytes < 8 && widest >> (8 * bytes))
        ++bytes;
    return 2 * bytes;
}

// Parsed once per entry: the table's notations are fixed, and decoding asks per frame.
const ParsedEntry &parsedEntry(const QString &name)
{
    static QHash<QString, ParsedEntry> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    ParsedEntry parsed;
    parsed.entry = Irp::protocolEntry(name);
    if (parsed.entry && parsed.entry->kernel) {
        parsed.protocol = Irp::parse(parsed.entry->irp).protocol;
        if (parsed.protocol) {
            // Every field at its largest shows how wide the layout's scancodes run.
            Irp::Fields largest;
            for (const Irp::Parameter &parameter : parsed.protocol->parameters)
                largest.insert(parameter.name, parameter.maximum);
            const Irp::ScancodeResult widest = Irp::kernelScancode(*parsed.entry, *parsed.protocol, largest);
            parsed.digits = digitsFor(quint64(widest.scancode.value_or(0)));
        }
    }
    return *cache.insert(name, parsed);
}

} // namespace

QString KernelCode::scancodeText() const
{
    return QStringLiteral("0x") + QString::number(scancode, 16).rightJustified(digits, QLatin1Char('0'));
}

std::optional<KernelCode> kernelCode(const Frame &frame)
{
    if (!frame.valid || frame.fields.empty())
        return std::nullopt;
    const std::optional<TableForm> form = tableForm(frame);
    if (!form)
        return std::nullopt;
    const ParsedEntry &parsed = parsedEntry(form->entry);
    if (!parsed.protocol)
        return std::nullopt;
    const Irp::ScancodeResult scancode = Irp::kernelScancode(*parsed.entry, *parsed.protocol, form->fields);
    if (!scancode.scancode)
        return std::nullopt;
    const Irp::KernelProtocol &kernel = *parsed.entry->kernel;
    // Keymaps name a variant as ir-ctl names the protocol, as the kernel's own keymaps do.
    return KernelCode{kernel.irCtlName, quint64(*scancode.scancode), parsed.digits, kernel.keymapProtocol,
                      kernel.keymapVariant.isEmpty() ? QString() : kernel.irCtlName};
}

} // namespace IrDecode
