#pragma once

#include "decode/ir_decode.h"
#include "signal/record_text.h"

#include <QByteArray>
#include <QString>

#include <vector>

// An air-conditioner-like frame: a long header, then pulse-distance bits (a short mark,
// then a short space for 0 and a long one for 1) and a stop mark, as such remotes send
// their whole state at once.
inline std::vector<double> acFrame(const QString &bits, double scale = 1.0)
{
    std::vector<double> us{3000 * scale, 3000 * scale};
    for (const QChar bit : bits) {
        us.push_back(500 * scale);
        us.push_back((bit == QLatin1Char('1') ? 1500 : 500) * scale);
    }
    us.push_back(500 * scale);
    return us;
}

inline QByteArray acRecord(const QString &bits, double scale = 1.0)
{
    return PulseRecord::recordFromDurations(acFrame(bits, scale), IrDecode::DefaultUnitUs);
}

// 48 bits as a remote might send 22 °C, cool, fan auto.
inline const QString AcBits22 = QStringLiteral("101000001010000000100000110111110000101101001100");

// The same frame with the bits at the given positions flipped.
inline QString flipped(QString bits, std::initializer_list<int> positions)
{
    for (int position : positions)
        bits[position] = bits[position] == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    return bits;
}
