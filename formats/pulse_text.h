#pragma once

// What tells the pulse and space texts of LIRC's mode2 and of ir-ctl apart from each
// other, beyond their first keyword. Internal to the formats.

#include "formats/ir_formats.h"

#include <QByteArrayView>

#include <optional>

namespace IrFormats {

// A receiver goes idle after a space this long (the kernel's default timeout): mode2 and
// ir-ctl captures separate presses by it, and so do our readers.
constexpr double ReceiverTimeoutUs = 125000;

// mode2 for its status lines ("Warning: Running as root.", "Using driver ..."), its -m
// layout of bare numbers (a leading space, or "-pulse" marks); ir-ctl for its scancode
// lines and for keyword files with comments, which LIRC never writes. Nothing when the
// content is none of these.
std::optional<Format> detectPulseText(QByteArrayView content);

} // namespace IrFormats
