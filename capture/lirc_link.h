#pragma once

#include "capture/device_link.h"
#include "capture/mode2_reader.h"

#include <QString>

#include <optional>

// The link to a kernel IR receiver (/dev/lircN, any device rc-core drives: GPIO
// receivers, USB receivers, built-in CIR ports). It opens the device read only, asks it
// for raw mode2 timings and hands on each signal as a capture. The same shape as
// SerialLink: open or closed, errors returned as messages that name the device and the
// reason, and a lost device reported once.
class LircLink : public DeviceLink {
    Q_OBJECT
public:
    explicit LircLink(QObject *parent = nullptr);
    ~LircLink() override;

    // The name is "lirc0" or a path such as "/dev/lirc0".
    bool Connected() const override;

    // Reads mode2 words from a descriptor already open (a pipe replaying a session),
    // as if the device named portName() had been opened; the link owns it from now on.
    void adoptDescriptor(int descriptor, quint32 timeoutUs = Mode2Reader::DefaultTimeoutUs);

signals:
    void captured(const Mode2Capture &capture);
    // A carrier measured after the signal ended: it belongs to the last capture.
    void carrierMeasured(int hz);
    // The device went away while open; the link has closed itself. Emitted once.
    void deviceLost(const QString &message);

private:
    enum class State { Closed, Open };

    std::optional<QString> open() override;
    void close() override;
    void start(int descriptor, quint32 timeoutUs);
    void onEnded(int errorNumber);

    State m_state = State::Closed;
    int m_descriptor = -1;
    Mode2Reader *m_reader = nullptr;
    // Carrier measuring was switched on by this link and is switched off on close: on
    // some receivers it selects a short-range learning sensor other programs do not want.
    bool m_measuringCarrier = false;
};
