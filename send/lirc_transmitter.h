#pragma once

#include "send/transmission.h"

#include <QString>

#include <memory>
#include <optional>

// Sending through a kernel IR transmitter (/dev/lircN): the carrier and, where the device
// can, the duty cycle are set, then the durations are written as 32-bit words. The device
// is reached through DeviceCalls, so tests can check the exact calls.
namespace Sending {

// The system calls a transmission makes; each returns -1 and sets errno on failure, as
// the system does.
class DeviceCalls {
public:
    virtual ~DeviceCalls() = default;
    virtual int open(const QString &path) = 0;
    virtual int features(int fd, quint32 *features) = 0;
    virtual int setCarrier(int fd, quint32 hz) = 0;
    virtual int setDutyCycle(int fd, quint32 percent) = 0;
    virtual long write(int fd, const quint32 *values, size_t count) = 0;
    virtual void close(int fd) = 0;
    // Waits between writes, for the space left out between two of them.
    virtual void sleepUs(quint64 us) = 0;
};

// The real device, through open(2), ioctl(2) and write(2).
std::unique_ptr<DeviceCalls> systemDeviceCalls();

// The kernel takes at most this many durations in one write, lasting at most
// MaxWriteUs together; longer transmissions are written in pieces cut at spaces.
constexpr int MaxWriteValues = 1024;
constexpr quint64 MaxWriteUs = 500000;

// Whether the device can send, from its LIRC features.
bool canSend(quint32 features);

// Sends the transmission through the device at path (a bare name such as "lirc1" lives in
// /dev). Nothing on success, else a sentence saying what happened and what to do.
std::optional<QString> sendThroughLirc(DeviceCalls &calls, const QString &path,
                                       const Transmission &transmission);

} // namespace Sending
