/*
 * Lists the kernel IR devices that can send, opening just those that also receive, to ask for
 * their features.
 */
#include "send/transmitters.h"

#include "capture/lirc_devices.h"

namespace Sending {

namespace {

// A device that cannot be opened or queried counts as not sending; once opened, it is closed on
// either outcome.
bool featuresSaySend(DeviceCalls &calls, const QString &path)
{
    const int fd = calls.open(path);
    if (fd < 0)
        return false;
    quint32 features = 0;
    const bool sends = calls.features(fd, &features) == 0 && canSend(features);
    calls.close(fd);
    return sends;
}

} // namespace

QList<KernelTransmitter> kernelTransmitters(DeviceCalls &calls, const QString &devRoot,
                                            const QString &rcClassRoot)
{
    QList<KernelTransmitter> transmitters;
    for (const LircDevices::Device &device : LircDevices::listAll(devRoot, rcClassRoot)) {
        if (!device.receives || featuresSaySend(calls, device.path))
            transmitters.append({device.path, device.name});
    }
    return transmitters;
}

} // namespace Sending
