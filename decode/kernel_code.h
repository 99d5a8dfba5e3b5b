#pragma once

#include "decode/ir_decode.h"

#include <QString>

#include <optional>

// What the Linux kernel's IR decoders (rc-core) report for a frame: a protocol as
// `ir-ctl -S` and keymaps name it, and a scancode in that protocol's layout.
namespace IrDecode {

struct KernelCode {
    QString protocol; // "nec", "necx", "sony12", "rc6_mce", ...
    quint64 scancode = 0;
    // Hex digits the layout's widest scancode needs, rounded up to whole bytes.
    int digits = 0;
    // How a keymap (rc_keymap) names it: the decoder ("nec", "rc-6", "sony") and, for
    // decoders of several bit lengths, the variant ir-ctl sends ("necx", "rc6_mce");
    // empty where the decoder has one form.
    QString keymapProtocol;
    QString keymapVariant;

    // "0x04fb08": as wide as the layout, so codes of one protocol line up.
    QString scancodeText() const;
};

// The kernel's code for the frame; nothing when the kernel has no decoder for the frame's
// protocol or form (NEC42ext, Samsung32, Kaseikyo, ...), when a check failed, or for a bare
// repeat code, which the kernel reports as a repeat of the code before it.
std::optional<KernelCode> kernelCode(const Frame &frame);

} // namespace IrDecode
