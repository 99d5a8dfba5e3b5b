/*
 * Puts the serial link and the kernel IR link behind one port name and one connect switch. The
 * kind of the last name set decides which link is opened, closed and asked for its name. Signals
 * are relayed from both links whichever is chosen, so a listener connects here once.
 */
#include "capture/receiver_links.h"

#include "capture/lirc_devices.h"
#include "capture/lirc_link.h"
#include "capture/serial_link.h"

ReceiverLinks::ReceiverLinks(SerialLink *serial, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_kernel(new LircLink(this))
{
    m_kernel->setObjectName(QStringLiteral("KernelIrLink"));
    connect(m_kernel, &LircLink::captured, this, &ReceiverLinks::captured);
    connect(m_kernel, &LircLink::carrierMeasured, this, &ReceiverLinks::carrierMeasured);
    connect(m_kernel, &LircLink::deviceLost, this, &ReceiverLinks::deviceLost);
    connect(m_serial, &SerialLink::deviceLost, this, &ReceiverLinks::deviceLost);
}

DeviceLink *ReceiverLinks::chosen() const
{
    if (m_kernelChosen)
        return m_kernel;
    return m_serial;
}

std::optional<QString> ReceiverLinks::setConnected(bool connected)
{
    return chosen()->setConnected(connected);
}

bool ReceiverLinks::Connected() const
{
    return m_serial->Connected() || m_kernel->Connected();
}

std::optional<QString> ReceiverLinks::setPortName(const QString &name)
{
    const bool kernel = LircDevices::isLircName(name);
    if (kernel == m_kernelChosen)
        return chosen()->setPortName(name);
    // Another kind of receiver: close the one open and open the other in its place.
    const bool wasOpen = Connected();
    // Both links are closed before the choice changes, and the new name is set before reopening.
    // From ttyS0 to /dev/lirc0 while open, serial closes and the kernel link opens.
    m_serial->setConnected(false);
    m_kernel->setConnected(false);
    m_kernelChosen = kernel;
    chosen()->setPortName(name);
    return wasOpen ? setConnected(true) : std::nullopt;
}

QString ReceiverLinks::portName() const
{
    return chosen()->portName();
}
