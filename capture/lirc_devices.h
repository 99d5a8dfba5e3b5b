#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The kernel's raw IR receivers, found from /dev and rc-core's class directory in sysfs.
namespace LircDevices {

struct Device {
    // "/dev/lirc0"
    QString path;
    // What the user recognises: "lirc0 (gpio_ir_recv)", or "lirc0" when sysfs is silent.
    QString name;
    QString driver;
    // The protocols the kernel offers for the device, as sysfs lists them.
    QStringList protocols;
    // rc-core shows it receives (it has protocols); a device it does not know is taken
    // to receive.
    bool receives = true;
};

// The lircN device nodes under devRoot that can receive, in number order (lirc2 before
// lirc10). rcClassRoot is where the rcN directories live; a node whose rcN directory
// shows it transmits only (rc-core gives such devices no protocols) is left out.
QList<Device> list(const QString &devRoot = QStringLiteral("/dev"),
                   const QString &rcClassRoot = QStringLiteral("/sys/class/rc"));

// Every lircN device node under devRoot, receiving or not, in number order.
QList<Device> listAll(const QString &devRoot = QStringLiteral("/dev"),
                      const QString &rcClassRoot = QStringLiteral("/sys/class/rc"));

// Whether a port name ("lirc0", "/dev/lirc0", or a link to one such as "/dev/ir-recv")
// names a kernel IR device rather than a serial port.
bool isLircName(const QString &name);

} // namespace LircDevices
