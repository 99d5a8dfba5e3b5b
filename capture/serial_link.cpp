#include "capture/serial_link.h"

#include "capture/device_access.h"

#include <QFile>
#include <QSerialPort>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using DeviceAccess::devicePath;
using DeviceAccess::systemReason;

const QStringList UsualGroups{QStringLiteral("dialout")};

// Reading is what capture needs; writing is tried too but never required.
constexpr bool NeedsWrite = false;

// QSerialPort's errorString for a failed open is often bare or stale ("Permission error
// while locking the device"), so look at the device ourselves to name the real cause.
QString openFailure(const QString &path, QSerialPort::SerialPortError error, const QString &portReason)
{
    const QString head = QStringLiteral("Cannot open %1: ").arg(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0) {
        const int cause = errno;
        return head
               + (cause == EACCES ? DeviceAccess::permissionAdvice(path, NeedsWrite, UsualGroups)
                                  : systemReason(cause));
    }
    if (::access(native.constData(), R_OK) != 0 && errno == EACCES)
        return head + DeviceAccess::permissionAdvice(path, NeedsWrite, UsualGroups);
    if (!S_ISCHR(info.st_mode))
        return head + QStringLiteral("it is not a serial port.");
    if (error == QSerialPort::PermissionError)
        return head + portReason + QStringLiteral(". Is the port in use by another program?");
    // Qt passes on the system's reason: ENOTTY means a device that is no terminal.
    if (portReason == systemReason(ENOTTY))
        return head + QStringLiteral("it is not a serial port.");
    if (error == QSerialPort::UnsupportedOperationError)
        return head + portReason
               + QStringLiteral(" (the port refuses 57600 baud, 8N1 or RTS/CTS flow control).");
    return head + portReason;
}

QString lossMessage(const QString &path, const QString &portReason)
{
    struct stat info;
    const bool gone = ::stat(QFile::encodeName(path).constData(), &info) != 0;
    const QString reason = gone ? QStringLiteral("the device is gone (unplugged or removed)") : portReason;
    return QStringLiteral("Lost the connection to %1: %2. The link is closed; connect again "
                          "once the receiver is back.")
        .arg(path, reason);
}

} // namespace

// ttyS0 is the Linux counterpart of the first COM port.
SerialLink::SerialLink(QObject *parent)
    : DeviceLink(QStringLiteral("ttyS0"), parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::offerWaiting);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(error); });
}

bool SerialLink::Connected() const
{
    return m_state != State::Closed;
}

SerialLink::~SerialLink()
{
    // No signal may reach this half-destroyed object while the port closes.
    m_port->disconnect(this);
    close();
}

qint64 SerialLink::Read(char *area, qint64 count)
{
    if (count <= 0)
        return 0;
    if (!m_leftover.isEmpty()) {
        const qint64 taken = qMin(count, qint64(m_leftover.size()));
        std::memcpy(area, m_leftover.constData(), size_t(taken));
        m_leftover.remove(0, taken);
        m_bytesRead += quint64(taken);
        if (m_readObserver)
            m_readObserver(QByteArrayView(area, taken));
        return taken;
    }
    if (!m_port->isOpen()) {
        m_errorString =
            QStringLiteral("Cannot read from %1: the link is not open.").arg(devicePath(portName()));
        return -1;
    }
    const qint64 taken = m_port->read(area, count);
    if (taken < 0) {
        m_errorString =
            QStringLiteral("Cannot read from %1: %2").arg(devicePath(portName()), m_port->errorString());
        return -1;
    }
    m_bytesRead += quint64(taken);
    if (m_readObserver && taken > 0)
        m_readObserver(QByteArrayView(area, taken));
    return taken;
}

bool SerialLink::canWrite() const
{
    return m_port->isOpen() && m_writable;
}

bool SerialLink::Write(QByteArrayView bytes)
{
    if (!canWrite()) {
        m_errorString = QStringLiteral("Cannot write to %1: the port is open for reading only.")
                            .arg(devicePath(portName()));
        return false;
    }
    if (m_port->write(bytes.data(), bytes.size()) != bytes.size()) {
        m_errorString =
            QStringLiteral("Cannot write to %1: %2").arg(devicePath(portName()), m_port->errorString());
        m_port->clearError();
        return false;
    }
    return true;
}

void SerialLink::setReadObserver(std::function<void(QByteArrayView)> observer)
{
    m_readObserver = std::move(observer);
}

std::optional<QString> SerialLink::open()
{
    m_leftover.clear();
    if (portName().isEmpty())
        return fail(QStringLiteral("No serial port is chosen."));
    const QString path = devicePath(portName());
    m_port->setPortName(path);
    // Applied by open() itself, so the line never runs with other settings.
    m_port->setBaudRate(SerialLink::BaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    // CRTSCTS: the driver lowers RTS while its input is full, so the receiver waits.
    m_port->setFlowControl(QSerialPort::HardwareControl);
    // Unbounded: Qt keeps reading from the device whatever the receiver has not taken
    // yet, so no byte is dropped however slow the window is.
    m_port->setReadBufferSize(0);
    // Written to only when the user sends through the receiver's LED; a port the user may
    // only read is opened for reading, and capture works as before. Qt locks the port (a
    // lock file and TIOCEXCL), so no other program can open it beside us.
    m_writable = m_port->open(QIODevice::ReadWrite);
    if (!m_writable)
        m_port->clearError();
    if (!m_writable && !m_port->open(QIODevice::ReadOnly)) {
        const QString message = openFailure(path, m_port->error(), m_port->errorString());
        m_port->clearError();
        return fail(message);
    }
    // The receiver may take a raised DTR as the sign that someone listens. A
    // pseudo-terminal has no modem lines and refuses it; the data flows regardless.
    if (!m_port->setDataTerminalReady(true))
        m_port->clearError();
    purgeInput();
    m_state = State::Open;
    return std::nullopt;
}

void SerialLink::close()
{
    m_state = State::Closed;
    m_leftover.clear();
    if (m_port->isOpen()) {
        purgeInput();
        m_port->close();
    }
}

// A pseudo-terminal, or a device held open elsewhere, keeps what arrives while this
// link is closed and hands it all over on the next open: records from before the user
// connected. Dropping the device's pending input on closing and again right after
// opening makes a connection list only what arrives while it is open.
void SerialLink::purgeInput()
{
    if (!m_port->clear(QSerialPort::Input))
        m_port->clearError();
}

qint64 SerialLink::waiting() const
{
    return m_leftover.size() + (m_port->isOpen() ? m_port->bytesAvailable() : 0);
}

void SerialLink::offerWaiting()
{
    for (;;) {
        const qint64 count = waiting();
        if (count <= 0)
            return;
        const quint64 before = m_bytesRead;
        emit RxChar(count);
        // A receiver that took nothing is told again when more arrives.
        if (m_bytesRead == before)
            return;
    }
}

void SerialLink::onError(int error)
{
    // Errors of a failed open are returned by open(); repeats after a loss are ignored.
    if (m_state != State::Open)
        return;
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    m_state = State::Losing;
    // Closing here would delete Qt's read notifier from inside its own call.
    QMetaObject::invokeMethod(this, &SerialLink::finishLoss, Qt::QueuedConnection);
}

void SerialLink::finishLoss()
{
    if (m_state != State::Losing)
        return; // the link was closed or reopened meanwhile
    const QString path = devicePath(portName());
    const QString portReason = m_port->errorString();
    // Take what arrived before the loss out of the port, then close before anyone runs
    // a handler: an open port on a lost device keeps Qt reporting the error in a loop.
    QByteArray leftover = m_port->readAll();
    m_port->close();
    m_port->clearError();
    m_state = State::Closed;
    m_leftover = std::move(leftover);
    offerWaiting();
    // A handler may have reopened the link; it is no longer the lost one then.
    if (m_state == State::Closed) {
        m_leftover.clear();
        m_errorString = lossMessage(path, portReason);
        emit deviceLost(m_errorString);
    }
}
