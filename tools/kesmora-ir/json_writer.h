#pragma once

#include "decode/ir_decode.h"

#include <QByteArray>

// The JSON of decoded records, written by hand so that keys keep their order (the
// fields in the protocol's order).
namespace KesmoraIr {

// {"record": N, "unit_us": U, "frames": [...]} on one line, without the line end.
QByteArray recordJson(int record, double unitUs, const std::vector<IrDecode::Frame> &frames);

// A JSON string literal.
QByteArray jsonString(const QString &text);

} // namespace KesmoraIr
