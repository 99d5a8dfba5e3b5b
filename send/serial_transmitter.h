#pragma once

#include "send/transmission.h"

#include <QString>

#include <optional>

class QIODevice;

// Sends through the receiver's IR LED on an open serial port: a line at a time, each
// answered before the next; records the receiver reports meanwhile are passed over.
namespace Sending {

// How long after a line's last mark the receiver must have answered.
constexpr int ReplyGraceMs = 1000;

// Nothing when every line was answered "OK", else what went wrong: the receiver refused
// (and why), or did not answer, as a receiver without sending never does.
std::optional<QString> sendThroughSerial(QIODevice &port, const QString &portName,
                                         const Transmission &transmission);

} // namespace Sending
