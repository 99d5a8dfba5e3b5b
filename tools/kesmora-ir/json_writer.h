#pragma once

#include "decode/ir_decode.h"

#include <QByteArray>

// The JSON of decoded records, written by hand so that keys keep their order (the
// fields in the protocol's order).
namespace KesmoraIr {

// {"record": N, "unit_us": U, "frames": [...]} on one line, without the line end; a
// signal's name and carrier, when its file gives them, follow as "name" and "carrier_hz".
QByteArray recordJson(int record, double unitUs, const std::vector<IrDecode::Frame> &frames,
                      const QString &name = {}, int carrierHz = 0);

// A JSON string literal.
QByteArray jsonString(const QString &text);

} // namespace KesmoraIr
