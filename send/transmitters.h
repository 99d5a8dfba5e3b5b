#pragma once

#include "send/lirc_transmitter.h"

#include <QList>
#include <QString>

// The kernel IR devices a signal can be sent through.
namespace Sending {

struct KernelTransmitter {
    // "/dev/lirc1"
    QString path;
    // As receivers are named: "lirc1 (gpio_ir_tx)".
    QString name;
};

// Every lircN under devRoot that can send: those rc-core shows as transmitters only, and
// receivers whose features (asked through calls) say they send too. A transmit-only
// device is offered even when it cannot be opened now, so sending it says why.
QList<KernelTransmitter> kernelTransmitters(DeviceCalls &calls,
                                            const QString &devRoot = QStringLiteral("/dev"),
                                            const QString &rcClassRoot = QStringLiteral("/sys/class/rc"));

} // namespace Sending
