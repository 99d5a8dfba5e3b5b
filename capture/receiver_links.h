#pragma once

#include "capture/mode2_reader.h"

#include <QObject>
#include <QString>

#include <optional>

class DeviceLink;
class LircLink;
class SerialLink;

// The one link the window opens and closes, whichever kind of receiver the chosen name
// names: a kernel IR device (/dev/lircN) goes to the kernel link, anything else to the
// serial link. Choosing a name of the other kind while open moves the open link over,
// as choosing another serial port does.
class ReceiverLinks : public QObject {
    Q_OBJECT
public:
    // serial stays its owner's; the kernel link is made and owned here.
    explicit ReceiverLinks(SerialLink *serial, QObject *parent = nullptr);

    std::optional<QString> setConnected(bool connected);
    bool Connected() const;
    std::optional<QString> setPortName(const QString &name);
    QString portName() const;

    LircLink *kernelLink() const { return m_kernel; }

signals:
    // A signal captured by a kernel IR device (serial bytes go by the serial link's RxChar).
    void captured(const Mode2Capture &capture);
    void carrierMeasured(int hz);
    // Either link lost its device; it has closed itself.
    void deviceLost(const QString &message);

private:
    DeviceLink *chosen() const;

    SerialLink *m_serial;
    LircLink *m_kernel;
    // The chosen name is a kernel IR device's.
    bool m_kernelChosen = false;
};
