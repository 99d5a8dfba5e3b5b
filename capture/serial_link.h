#pragma once

#include "capture/device_link.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QSerialPort;

// The serial link to the IR receiver: one small class over QSerialPort with the fixed
// line settings (57600 8N1, RTS/CTS). It opens the port for reading and writing, so a
// receiver with an IR LED can be told to send, and for reading alone where writing is
// not allowed. The window never sees QSerialPort.
// Errors are returned as messages that name the device and the reason.
class SerialLink : public DeviceLink {
    Q_OBJECT
public:
    // The receiver's fixed line speed, which the window also shows.
    static constexpr qint32 BaudRate = 57600;

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // Opening and closing both drop the input the device holds, so a connection starts
    // from a clean line. The name is a device such as "ttyS0" or a path such as
    // "/dev/pts/7".
    bool Connected() const override;

    // Reads up to count bytes of what has arrived into area; returns how many were
    // read, or -1 on a device error (errorString() then tells why).
    qint64 Read(char *area, qint64 count);

    // Whether the open port takes writes (opened for writing too).
    bool canWrite() const;
    // Writes a line to the receiver; false when it cannot be written (errorString() says why).
    bool Write(QByteArrayView bytes);
    // Called with every piece Read hands out, for a reader of the receiver's replies; an
    // empty function stops it.
    void setReadObserver(std::function<void(QByteArrayView)> observer);

signals:
    // Bytes have arrived; count is how many are waiting (1 or more). Emitted again
    // while the receiver keeps reading and bytes remain, so a receiver that reads in
    // pieces is not left holding bytes until the next ones arrive.
    void RxChar(qint64 count);
    // The device failed while open (unplugged, pseudo-terminal master closed). The
    // bytes that had arrived were offered through RxChar first, and the link has
    // already closed itself; this is emitted once per loss.
    void deviceLost(const QString &message);

private:
    // Losing lies between the device failing and the close: Qt reports the failure
    // from inside its read and repeats it while the port stays open, so the close is
    // deferred to a queued call and the repeats are ignored until then.
    enum class State { Closed, Open, Losing };

    std::optional<QString> open() override;
    void close() override;
    void purgeInput();
    qint64 waiting() const;
    void offerWaiting();
    void onError(int error);
    void finishLoss();

    QSerialPort *m_port;
    State m_state = State::Closed;
    // Bytes the port still held when the device was lost, offered before deviceLost.
    QByteArray m_leftover;
    // Grows with every byte Read hands out, so offerWaiting can tell whether the
    // receiver took anything.
    quint64 m_bytesRead = 0;
    bool m_writable = false;
    std::function<void(QByteArrayView)> m_readObserver;
};
