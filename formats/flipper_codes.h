#pragma once

#include "decode/ir_decode.h"
#include "formats/ir_formats.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Codes as a Flipper Zero stores them in a parsed signal: which protocols it has, how
// wide it lets each address and command be, the fields the encoders take for them, and
// what it sends for one.
namespace IrFormats {

// Whether Flipper Zero has a protocol of that name.
bool isFlipperProtocol(QByteArrayView protocol);

// Why Flipper Zero cannot hold the code ("command 0x4d is wider than the 6 bits Flipper's
// RC5 holds"); nothing when it can.
std::optional<QString> flipperWidthProblem(const ParsedCode &code);

// The fields by IRP letter the encoders take for a code as Flipper Zero numbers it;
// nothing when the protocol is not one the encoders and Flipper share.
std::optional<std::vector<std::pair<QString, quint64>>> fieldsOfCode(const ParsedCode &code);

// What a Flipper Zero sends for the code, in µs from a mark: the frame, three times for
// SIRC; empty when the encoders cannot make it.
std::vector<double> flipperSignalUs(const ParsedCode &code);

// The code a Flipper Zero stores for the decoded frames, when sending that code gives
// the same frames: the first frame, then only that frame again or its protocol's repeat
// frames, and as many frames as a Flipper sends at least (three for SIRC). Nothing when
// any frame differs or the code does not fit what Flipper Zero holds. carrierHz is the
// carrier the signal is known to have (0 when none is known): a Flipper sends a code at
// its protocol's carrier, so a signal on another keeps its timings; NEC's frames at
// 40 kHz are Pioneer's.
std::optional<ParsedCode> flipperCodeOf(const std::vector<IrDecode::Frame> &frames, int carrierHz = 0);

} // namespace IrFormats
