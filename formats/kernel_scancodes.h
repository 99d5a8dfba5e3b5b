#pragma once

// The Linux kernel's names for IR protocols (as "ir-ctl -S PROTOCOL:SCANCODE" and
// ir-keytable take them) and how each packs a frame's fields into its scancode, both
// ways: a scancode made into timings by our encoders, and a decoded frame read as the
// scancode the kernel's decoder would report. Qt Core and the decoders only.

#include "decode/ir_decode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace IrFormats {

struct KernelScancode {
    // Lower case, as ir-ctl prints it: "nec", "necx", "nec32", "rc5", "rc6_0", "jvc",
    // "sony12", "sony15", "sony20", "sharp".
    QByteArray protocol;
    quint64 scancode = 0;
};

// "nec:0x04fb" as ir-ctl reads it: the protocol's name in any case, the scancode in hex
// (0x), octal (leading 0) or decimal. Nothing when the text is not of that form.
std::optional<KernelScancode> parseKernelScancode(QByteArrayView text);

struct ScancodeTimings {
    // From a mark, ending with the space up to the frame period; empty when error is set.
    std::vector<double> us;
    int carrierHz = 0;
    // Why the scancode gave no timings: a protocol Kesmora has no encoder for, or a
    // scancode with bits its protocol does not send.
    QString error;
};

// The frame ir-ctl would send for the scancode, made by our encoders. As ir-ctl does, a
// nec scancode above 16 bits is sent as necx, and a necx one above 24 bits as nec32.
ScancodeTimings timingsOfScancode(const KernelScancode &code);

// The protocol and scancode the kernel reports for a decoded frame; nothing for frames of
// protocols the kernel has no name for, repeat codes and frames whose check failed. NEC
// frames are named as the kernel's decoder names them: nec when both the address and the
// command are sent with their inverses, necx when only the command is, else nec32.
std::optional<KernelScancode> kernelScancodeOf(const IrDecode::Frame &frame);

} // namespace IrFormats
