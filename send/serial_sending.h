#pragma once

#include "send/transmission.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// Sending through the receiver's own IR LED: the host writes one line on the serial port,
//
//   t CARRIER_HZ D1 D2 ... Dn
//
// durations in µs alternating from a mark, n odd (so at most 599 of the 600 values a line
// may hold), each 1..65535;
// the receiver answers "OK" once the last mark has ended, or "NO" and a reason number.
// Replies are lines outside any record ("s ... e"), so they can be read from the same
// stream the records come in.
namespace Sending {

constexpr int MaxLineValues = 600;
constexpr quint32 LongestLineValueUs = 65535;
constexpr int LowestLedCarrierHz = 30000;
constexpr int HighestLedCarrierHz = 60000;

struct LinePiece {
    QByteArray line;
    // How long the line's durations last, and the space to wait after its reply.
    quint64 durationUs = 0;
    quint32 gapAfterUs = 0;
};

// The lines a transmission is sent as: cut at spaces longer than a line holds or where
// it would pass 600 values, each cut space waited for by the host. An error when the
// carrier is outside what the LED is driven at or a mark is longer than a line holds.
std::variant<QList<LinePiece>, QString> sendLines(const Transmission &transmission);

struct Reply {
    bool ok = false;
    // The receiver's reason for "NO", 0 when it gave none.
    int reason = 0;
};

// What "NO n" means, for a user.
QString refusalText(int reason);

// Finds the receiver's replies in what it sends, skipping records between "s" and "e".
class ReplyReader {
public:
    // The replies these bytes complete, in order.
    QList<Reply> take(QByteArrayView bytes);

private:
    bool m_inRecord = false;
    QByteArray m_line;
};

} // namespace Sending
