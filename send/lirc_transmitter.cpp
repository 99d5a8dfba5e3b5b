/*
 * Sends a transmission through a LIRC device and turns each failure it detects into a sentence for
 * the user. sendThroughLirc() opens the device, asks for its features, sets carrier and duty cycle
 * where those can be set, then writes the pieces in order and sleeps through the spaces between
 * them. The system is reached only through DeviceCalls, whose real implementation here passes each
 * call on. The order matters: the features decide which settings are attempted, and the settings
 * must stand before the first write.
 */
#include "send/lirc_transmitter.h"

#include "capture/device_access.h"

#include <QFile>

#include <fcntl.h>
#include <linux/lirc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <thread>

namespace Sending {

namespace {

class SystemDeviceCalls : public DeviceCalls {
public:
    int open(const QString &path) override
    {
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
        return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    }
    int features(int fd, quint32 *features) override { return ::ioctl(fd, LIRC_GET_FEATURES, features); }
    // The ioctl reads the value through a pointer, hence the address of the local copy.
    int setCarrier(int fd, quint32 hz) override { return ::ioctl(fd, LIRC_SET_SEND_CARRIER, &hz); }
    int setDutyCycle(int fd, quint32 percent) override
    {
        return ::ioctl(fd, LIRC_SET_SEND_DUTY_CYCLE, &percent);
    }
    long write(int fd, const quint32 *values, size_t count) override
    {
        // count is in durations, while write(2) takes and returns bytes: 25 durations are 100
        // bytes. Callers compare the result with bytes.
        return long(::write(fd, values, count * sizeof(quint32)));
    }
    void close(int fd) override { ::close(fd); }
    void sleepUs(quint64 us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
};

QString openFailure(const QString &path, int cause)
{
    return QStringLiteral("Cannot open %1 for sending: ").arg(path)
           + DeviceAccess::lircOpenFailure(path, cause, true, QStringLiteral("transmitter"));
}

QString writeFailure(const QString &path, int cause)
{
    // The causes that mean a vanished device or an oversized signal get their own sentence; any
    // other falls back to the system's reason.
    switch (cause) {
    case ENODEV:
    case ENXIO:
    case EIO:
        return QStringLiteral("Sending through %1 failed: the device is gone (unplugged or removed).")
            .arg(path);
    case EINVAL:
        return QStringLiteral("%1 refused the signal: it is longer than the device can send at once.")
            .arg(path);
    default:
        return QStringLiteral("Sending through %1 failed: %2").arg(path, DeviceAccess::systemReason(cause));
    }
}

// Closes the device whichever way sending ends.
class OpenDevice {
public:
    OpenDevice(DeviceCalls &calls, int fd)
        : m_calls(calls)
        , m_fd(fd)
    {
    }
    ~OpenDevice() { m_calls.close(m_fd); }
    // A copy would close the same descriptor a second time.
    OpenDevice(const OpenDevice &) = delete;
    OpenDevice &operator=(const OpenDevice &) = delete;

private:
    DeviceCalls &m_calls;
    int m_fd;
};

} // namespace

std::unique_ptr<DeviceCalls> systemDeviceCalls()
{
    return std::make_unique<SystemDeviceCalls>();
}

bool canSend(quint32 features)
{
    return (features & LIRC_CAN_SEND_PULSE) != 0;
}

std::optional<QString> sendThroughLirc(DeviceCalls &calls, const QString &name,
                                       const Transmission &transmission)
{
    const QString path = DeviceAccess::devicePath(name);
    const int fd = calls.open(path);
    if (fd < 0)
        return openFailure(path, errno);
    // Created only after the open succeeded, so a negative descriptor is not closed. On an early
    // return the message is built before the destructor runs, so closing cannot change the errno
    // it reports.
    const OpenDevice device(calls, fd);

    quint32 features = 0;
    if (calls.features(fd, &features) < 0)
        return QStringLiteral("%1 is not a kernel IR device: %2")
            .arg(path, DeviceAccess::systemReason(errno));
    if (!canSend(features))
        return QStringLiteral("%1 cannot send: it only receives. Choose a transmitter.").arg(path);
    // A device without this feature is not an error: the signal is sent with the carrier it
    // already has.
    if (features & LIRC_CAN_SET_SEND_CARRIER) {
        if (calls.setCarrier(fd, quint32(transmission.carrierHz)) < 0)
            return QStringLiteral("%1 does not support a %2 Hz carrier: %3")
                .arg(path)
                .arg(transmission.carrierHz)
                .arg(DeviceAccess::systemReason(errno));
    }
    if (transmission.dutyCycle > 0 && (features & LIRC_CAN_SET_SEND_DUTY_CYCLE)) {
        // 0.33 becomes 33 percent; 0.004 rounds to 0 and is raised to 1. A duty cycle of zero or
        // less leaves the device's setting alone.
        const auto percent = quint32(std::clamp(std::lround(transmission.dutyCycle * 100), 1L, 99L));
        if (calls.setDutyCycle(fd, percent) < 0)
            return QStringLiteral("%1 does not support a %2 %% duty cycle: %3")
                .arg(path)
                .arg(percent)
                .arg(DeviceAccess::systemReason(errno));
    }
    // A failure ends the loop at once, but pieces written before it have already gone out.
    for (const Piece &piece : piecesOf(transmission, MaxWriteValues, MaxWriteUs)) {
        const long bytes = long(piece.us.size() * sizeof(quint32));
        const long written = calls.write(fd, piece.us.data(), piece.us.size());
        if (written < 0)
            return writeFailure(path, errno);
        if (written != bytes)
            return QStringLiteral("%1 sent only part of the signal.").arg(path);
        // The space at which the signal was cut is in neither piece, so it is waited out here.
        if (piece.gapAfterUs > 0)
            calls.sleepUs(piece.gapAfterUs);
    }
    return std::nullopt;
}

} // namespace Sending
