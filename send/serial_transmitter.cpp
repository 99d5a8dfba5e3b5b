/*
 * Sends a transmission over the serial port one line at a time, blocking the calling thread. Each
 * line must be answered with "OK" before the space after it is waited out and the next line is
 * written; the first error, refusal or missing answer ends the sending.
 */
#include "send/serial_transmitter.h"

#include "send/serial_sending.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QThread>

namespace Sending {

std::optional<QString> sendThroughSerial(QIODevice &port, const QString &portName,
                                         const Transmission &transmission)
{
    const auto lines = sendLines(transmission);
    if (const QString *error = std::get_if<QString>(&lines))
        return QStringLiteral("Cannot send through %1: %2.").arg(portName, *error);
    // One reader serves the whole transmission, so a record that is still open when a reply
    // arrives is remembered for the next line.
    ReplyReader replies;
    for (const LinePiece &piece : std::get<QList<LinePiece>>(lines)) {
        if (port.write(piece.line) != piece.line.size() || !port.waitForBytesWritten(1000))
            return QStringLiteral("Cannot write to %1: %2").arg(portName, port.errorString());
        // The answer comes only after the line has been sent, so its duration is added to the
        // grace time: 14060 µs adds 14 ms.
        QDeadlineTimer deadline(qint64(piece.durationUs / 1000) + ReplyGraceMs);
        std::optional<Reply> reply;
        while (!reply) {
            // Bytes already buffered are read before waiting for more. The timeout is kept from
            // going below zero, which would mean waiting without limit.
            if (port.bytesAvailable() == 0
                && !port.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
                return QStringLiteral("%1 did not answer: this receiver cannot send (its firmware has no "
                                      "IR LED sending, or the LED line is not connected).")
                    .arg(portName);
            const QList<Reply> got = replies.take(port.readAll());
            if (!got.isEmpty())
                reply = got.constFirst();
        }
        if (!reply->ok)
            return QStringLiteral("The receiver on %1 refused the signal: %2.")
                .arg(portName, refusalText(reply->reason));
        if (piece.gapAfterUs > 0)
            QThread::usleep(piece.gapAfterUs);
    }
    return std::nullopt;
}

} // namespace Sending
