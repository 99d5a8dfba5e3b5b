#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the serial link and the kernel IR link share: a device chosen by name, opened
// and closed on request, errors returned as messages and kept for errorString().
class DeviceLink : public QObject {
    Q_OBJECT
public:
    // Opens or closes the link; asking for the state it already has does nothing. A
    // failed open leaves the link closed and returns the error.
    std::optional<QString> setConnected(bool connected);
    virtual bool Connected() const = 0;

    // A device name ("ttyS0", "lirc0") or a path. Changing it while open reopens the link
    // on the new name; if that fails the link is left closed.
    std::optional<QString> setPortName(const QString &name);
    QString portName() const { return m_portName; }
    QString errorString() const { return m_errorString; }

protected:
    explicit DeviceLink(QString portName, QObject *parent = nullptr);

    virtual std::optional<QString> open() = 0;
    virtual void close() = 0;
    // Keeps the message for errorString() and returns it.
    std::optional<QString> fail(const QString &message);

    QString m_errorString;

private:
    QString m_portName;
};
