#include "ir_decode.h"

// Encoders and calibration arrive with the protocol decoders; until then no protocol
// encodes and no record calibrates.
namespace IrDecode {

std::vector<double> encode(const QString &, const std::vector<std::pair<QString, quint64>> &)
{
    return {};
}

std::vector<double> encodeRepeat(const QString &, const std::vector<std::pair<QString, quint64>> &)
{
    return {};
}

std::optional<double> calibrateUnit(QByteArrayView, double)
{
    return std::nullopt;
}

} // namespace IrDecode
