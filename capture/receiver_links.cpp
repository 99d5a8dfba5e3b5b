#include "receiver_links.h"

#include "lirc_devices.h"
#include "lirc_link.h"
#include "serial_link.h"

ReceiverLinks::ReceiverLinks(SerialLink *serial, QObject *parent)
    : QObject(parent), m_serial(serial), m_kernel(new LircLink(this))
{
    m_kernel->setObjectName(QStringLiteral("KernelIrLink"));
    connect(m_kernel, &LircLink::captured, this, &ReceiverLinks::captured);
    connect(m_kernel, &LircLink::carrierMeasured, this, &ReceiverLinks::carrierMeasured);
    connect(m_kernel, &LircLink::deviceLost, this, &ReceiverLinks::deviceLost);
    connect(m_serial, &SerialLink::deviceLost, this, &ReceiverLinks::deviceLost);
}

std::optional<QString> ReceiverLinks::setConnected(bool connected)
{
    if (m_kernelChosen)
        return m_kernel->setConnected(connected);
    return m_serial->setConnected(connected);
}

bool ReceiverLinks::Connected() const
{
    return m_serial->Connected() || m_kernel->Connected();
}

std::optional<QString> ReceiverLinks::setPortName(const QString &name)
{
    const bool kernel = LircDevices::isLircName(name);
    if (kernel == m_kernelChosen)
        return kernel ? m_kernel->setPortName(name) : m_serial->setPortName(name);
    // Another kind of receiver: close the one open and open the other in its place.
    const bool wasOpen = Connected();
    m_serial->setConnected(false);
    m_kernel->setConnected(false);
    m_kernelChosen = kernel;
    if (kernel)
        m_kernel->setPortName(name);
    else
        m_serial->setPortName(name);
    return wasOpen ? setConnected(true) : std::nullopt;
}

QString ReceiverLinks::portName() const
{
    return m_kernelChosen ? m_kernel->portName() : m_serial->portName();
}
