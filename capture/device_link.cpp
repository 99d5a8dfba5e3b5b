/*
 * Turns requests to connect, disconnect or rename into calls of the subclass's open() and close(),
 * made only when the link's state or device has to change.
 */
#include "capture/device_link.h"

#include "capture/device_access.h"

DeviceLink::DeviceLink(QString portName, QObject *parent)
    : QObject(parent)
    , m_portName(std::move(portName))
{
}

std::optional<QString> DeviceLink::setConnected(bool connected)
{
    if (connected == Connected())
        return std::nullopt;
    if (!connected) {
        close();
        return std::nullopt;
    }
    return open();
}

std::optional<QString> DeviceLink::setPortName(const QString &name)
{
    // Paths are compared, not names, so going from "ttyS0" to "/dev/ttyS0" leaves an open link
    // alone.
    const bool sameDevice = DeviceAccess::devicePath(name) == DeviceAccess::devicePath(m_portName);
    m_portName = name;
    if (sameDevice || !Connected())
        return std::nullopt;
    close();
    return open();
}

std::optional<QString> DeviceLink::fail(const QString &message)
{
    m_errorString = message;
    return message;
}
