#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QSerialPort;

// The serial link to the IR receiver: one small class over QSerialPort with the fixed
// line settings (57600 8N1, RTS/CTS, read only). The window never sees QSerialPort.
// Errors are returned as messages that name the device and the reason.
class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // Opens or closes the link; asking for the state it already has does nothing.
    // A failed open leaves the link closed and returns the error.
    std::optional<QString> setConnected(bool connected);
    bool Connected() const;

    // A device name such as "ttyS0" or a path such as "/dev/pts/7". Changing it while
    // open reopens the link on the new name; if that fails the link is left closed.
    std::optional<QString> setPortName(const QString &name);
    QString portName() const;

    // Reads up to count bytes of what has arrived into area; returns how many were
    // read, or -1 on a device error (errorString() then tells why).
    qint64 Read(char *area, qint64 count);
    QString errorString() const;

signals:
    // Bytes have arrived; count is how many are waiting (1 or more).
    void RxChar(qint64 count);
    // The device failed while open (unplugged, pseudo-terminal master closed). The
    // link has already closed itself; this is emitted once per loss.
    void deviceLost(const QString &message);

private:
    QSerialPort *m_port;
};
