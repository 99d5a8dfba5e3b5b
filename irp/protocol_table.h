#pragma once

#include "irp/irp.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The protocols this program knows by name, each as IRP notation with what other tools
// call it: Flipper Zero's protocol name and the Linux kernel's (ir-ctl, keymaps) with
// its scancode layout. Adding a protocol is one entry in protocol_table.cpp.
namespace Irp {

// How the kernel's rc-core sends and reports a protocol. `scancode` is an expression
// over the entry's fields in IRP syntax ("D<<8|F"); a field it does not read takes its
// parameter's default when the kernel's frame is meant.
struct KernelProtocol {
    QString irCtlName;      // as `ir-ctl -S NAME:SCANCODE` takes it
    QString keymapProtocol; // rc_keymap `protocol`
    QString keymapVariant;  // rc_keymap `variant`, empty where the protocol has none
    QString scancode;
};

struct ProtocolEntry {
    QString name; // as IrpTransmogrifier names it
    QString irp;  // with its parameter ranges; the carrier is in the general settings
    QString flipperName;
    std::optional<KernelProtocol> kernel;
    // Field names for people beyond the usual ones (D address, S subdevice, F command,
    // T toggle, E extension), as "OEM1=vendor M=mode".
    QString fieldNames;

    // "address" for D, the entry's own name for a field it names, else the field itself.
    QString fieldName(const QString &field) const;
};

const std::vector<ProtocolEntry> &protocolTable();
const ProtocolEntry *protocolEntry(const QString &name);

struct ScancodeResult {
    std::optional<qint64> scancode;
    QString error;
};

// The fields with each missing one that has a default given it, in the order of the
// parameter ranges as the encoder does; the message says why when a default cannot be
// computed.
struct FieldsResult {
    std::optional<Fields> fields;
    QString error;
};
FieldsResult withDefaults(const Protocol &protocol, const Fields &fields);

// The kernel's scancode for these fields of a parsed entry, computed by the engine's
// own expression evaluator; fields missing take their parameter's default.
ScancodeResult kernelScancode(const ProtocolEntry &entry, const Protocol &protocol, const Fields &fields);

// The names the kernel's scancode layout reads, so a caller knows which fields the
// kernel carries.
QStringList kernelScancodeFields(const ProtocolEntry &entry);

} // namespace Irp
