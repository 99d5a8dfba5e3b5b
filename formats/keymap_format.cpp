// Kernel keymaps (rc_keymap TOML) as ir-keytable loads them and ir-ctl -k sends from:
// each signal's code, decoded from its timings, mapped to a Linux input key.

#include "decode/ir_decode.h"
#include "decode/kernel_code.h"
#include "formats/format_text.h"
#include "formats/key_names.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace IrFormats {

namespace {

// A keymap's keycodes: the input keys, and the buttons (BTN_LEFT) the kernel also names.
bool isKeycode(const QString &text)
{
    static const QRegularExpression button(QStringLiteral("^BTN_[A-Z0-9_]+$"));
    return isKeyName(text) || button.match(text).hasMatch();
}

// The key the signal is mapped to: the one chosen for it, else the one its name stands
// for, else its name when that is a keycode already. Empty when none.
QString keyOf(const ExportSignal &signal)
{
    if (!signal.keyName.isEmpty())
        return signal.keyName.trimmed();
    const QString fromName = keyNameFor(signal.name);
    if (!fromName.isEmpty())
        return fromName;
    return isKeycode(signal.name.trimmed()) ? signal.name.trimmed() : QString();
}

struct Decoded {
    std::optional<IrDecode::KernelCode> code;
    // Why there is none.
    QString problem;
};

// The first frame the kernel reports a code for; a frame the kernel has no decoder for
// is named, so the user knows it is the protocol, not the capture.
Decoded kernelCodeOf(const std::vector<double> &us)
{
    QString unreported;
    for (const IrDecode::Frame &frame : IrDecode::decodeTrain(IrDecode::trainFromDurations(us))) {
        if (std::optional<IrDecode::KernelCode> code = IrDecode::kernelCode(frame))
            return {code, {}};
        if (unreported.isEmpty() && !frame.repeat && frame.valid
            && frame.protocol != IrDecode::Protocol::Unknown && !IrDecode::isGeneric(frame.protocol))
            unreported = IrDecode::protocolName(frame);
    }
    if (!unreported.isEmpty())
        return {std::nullopt,
                QStringLiteral("%1 is a protocol the kernel does not decode: left out").arg(unreported)};
    return {std::nullopt, QStringLiteral("does not decode as a protocol, and a keymap holds decoded codes "
                                         "only: left out")};
}

// One [[protocols]] table: a decoder and its variant, with the codes mapped in it.
struct ProtocolTable {
    QString protocol;
    QString variant;
    QByteArray scancodes;
};

// A TOML basic string.
QByteArray tomlString(const QString &text)
{
    QByteArray quoted = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\' + QByteArray(1, c);
        else if (uchar(c) < 0x20 || c == 0x7f)
            quoted += "\\u" + QByteArray::number(int(uchar(c)), 16).rightJustified(4, '0');
        else
            quoted += c;
    }
    return quoted + '"';
}

QString codeText(const IrDecode::KernelCode &code)
{
    return code.protocol + QLatin1Char(':') + code.scancodeText();
}

} // namespace

ExportResult writeKeymap(const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    ExportResult result;
    std::vector<ProtocolTable> tables;
    // Each code written, with the signal that holds it: the kernel maps a scancode to one key.
    QHash<QString, QString> written;
    for (const ExportSignal &signal : signalList) {
        const Decoded decoded = kernelCodeOf(signal.us);
        if (!decoded.code) {
            result.warnings += named(signal, decoded.problem);
            continue;
        }
        const IrDecode::KernelCode &code = *decoded.code;
        const QString key = keyOf(signal);
        if (key.isEmpty()) {
            result.warnings += named(signal, QStringLiteral("no key: name it after a Linux input key "
                                                            "(KEY_POWER, KEY_VOLUMEUP, ...) or choose its "
                                                            "key: %1 left out")
                                                 .arg(codeText(code)));
            continue;
        }
        if (!isKeycode(key)) {
            result.warnings += named(
                signal,
                QStringLiteral("%1 is not a Linux input key (KEY_ or BTN_ and capitals): left out").arg(key));
            continue;
        }
        const QString text = codeText(code);
        if (written.contains(text)) {
            const QString first = written.value(text);
            result.warnings +=
                named(signal, QStringLiteral("%1 is the code of %2 already: left out")
                                  .arg(text, first.isEmpty() ? QStringLiteral("an earlier signal")
                                                             : QLatin1Char('"') + first + QLatin1Char('"')));
            continue;
        }
        written.insert(text, signal.name);
        auto table = std::find_if(tables.begin(), tables.end(), [&](const ProtocolTable &t) {
            return t.protocol == code.keymapProtocol && t.variant == code.keymapVariant;
        });
        if (table == tables.end())
            table = tables.insert(tables.end(), ProtocolTable{code.keymapProtocol, code.keymapVariant, {}});
        table->scancodes += code.scancodeText().toLatin1() + " = " + tomlString(key) + '\n';
    }
    if (tables.empty()) {
        if (!signalList.empty())
            result.warnings += QStringLiteral("no signal has a kernel code and a key: the file holds none");
        return result;
    }
    for (const ProtocolTable &table : tables) {
        if (!result.text.isEmpty())
            result.text += '\n';
        result.text += "[[protocols]]\nname = " + tomlString(remoteName) + '\n';
        result.text += "protocol = " + tomlString(table.protocol) + '\n';
        if (!table.variant.isEmpty())
            result.text += "variant = " + tomlString(table.variant) + '\n';
        result.text += "[protocols.scancodes]\n" + table.scancodes;
    }
    return result;
}

} // namespace IrFormats
