/*
 * Translates between transmissions and the receiver's serial text. sendLines() checks the limits
 * first, then makes one command line for each piece, so an error means that no line is returned.
 * ReplyReader goes the other way and picks "OK" and "NO" out of a stream that also carries
 * records; refusalText() words the reason number.
 */
#include "send/serial_sending.h"

#include <QRegularExpression>

namespace Sending {

std::variant<QList<LinePiece>, QString> sendLines(const Transmission &transmission)
{
    if (transmission.carrierHz < LowestLedCarrierHz || transmission.carrierHz > HighestLedCarrierHz)
        return QStringLiteral("the receiver's LED sends carriers from %1 to %2 kHz, not %3 Hz")
            .arg(LowestLedCarrierHz / 1000)
            .arg(HighestLedCarrierHz / 1000)
            .arg(transmission.carrierHz);
    // Marks stand at the even indexes, so the step of 2 passes over spaces. A space that is too
    // long is no error, as the signal can be cut there.
    for (size_t i = 0; i < transmission.us.size(); i += 2) {
        if (transmission.us[i] > LongestLineValueUs)
            return QStringLiteral("a %1 µs mark is longer than the %2 µs the receiver sends at once")
                .arg(transmission.us[i])
                .arg(LongestLineValueUs);
    }
    QList<LinePiece> lines;
    // A line is limited by its number of values and by each value, not by its total time, hence
    // the largest possible total.
    for (const Piece &piece :
         piecesOf(transmission, MaxLineValues, std::numeric_limits<quint64>::max(), LongestLineValueUs)) {
        LinePiece line;
        // Carrier 38000 with 9000, 4500 and 560 gives "t 38000 9000 4500 560" and a durationUs of
        // 14060.
        line.line = "t " + QByteArray::number(transmission.carrierHz);
        for (const quint32 value : piece.us) {
            line.line += ' ' + QByteArray::number(value);
            line.durationUs += value;
        }
        line.line += '\n';
        line.gapAfterUs = piece.gapAfterUs;
        lines.append(line);
    }
    return lines;
}

QString refusalText(int reason)
{
    switch (reason) {
    case 1:
        return QStringLiteral("it could not read the line");
    case 2:
        return QStringLiteral("the line holds too many values");
    case 3:
        return QStringLiteral("the carrier is out of its range");
    case 4:
        return QStringLiteral("a duration is out of its range");
    case 5:
        return QStringLiteral("it was still busy with the line before");
    default:
        return QStringLiteral("reason %1").arg(reason);
    }
}

QList<Reply> ReplyReader::take(QByteArrayView bytes)
{
    static const QRegularExpression refusal(QStringLiteral("^NO(?:\\s+(\\d+))?$"));
    QList<Reply> replies;
    for (const char byte : bytes) {
        // m_inRecord and m_line outlive the call, so a record or reply split across two reads is
        // still recognised.
        if (m_inRecord) {
            m_inRecord = byte != 'e';
            continue;
        }
        // An "s" starts a record even in the middle of a line and drops what was collected; the
        // replies are in capitals, so they do not trigger it.
        if (byte == 's') {
            m_inRecord = true;
            m_line.clear();
            continue;
        }
        if (byte != '\n' && byte != '\r') {
            // Bytes past 64 are dropped, so a stream without line ends cannot grow the buffer.
            if (m_line.size() < 64)
                m_line += byte;
            continue;
        }
        // Either line end completes a line; "\r\n" yields an extra empty one, which matches no
        // reply.
        const QString line = QString::fromLatin1(m_line.trimmed());
        m_line.clear();
        if (line == QLatin1String("OK"))
            replies.append(Reply{true, 0});
        else if (const QRegularExpressionMatch match = refusal.match(line); match.hasMatch())
            replies.append(Reply{false, match.captured(1).toInt()});
    }
    return replies;
}

} // namespace Sending
