#include "ir_decode.h"

// Calibration arrives next; until then no record calibrates.
namespace IrDecode {

std::optional<double> calibrateUnit(QByteArrayView, double)
{
    return std::nullopt;
}

} // namespace IrDecode
