#pragma once

#include <QComboBox>

// The serial port chooser: the system's serial ports sorted without regard to case,
// refreshed each time the list drops down so a receiver plugged in after start shows
// up. It is editable because Qt lists no pseudo-terminals or udev symlinks
// (/dev/pts/7, /dev/ttyIR), which a user may type instead.
class PortChooser : public QComboBox {
    Q_OBJECT
public:
    explicit PortChooser(QWidget *parent = nullptr);

    // Fills the list from the system, keeping the text shown.
    void refreshPorts();
    // Shows name as the chosen port, selecting its entry when it is listed.
    void showPort(const QString &name);
    // Where kernel IR devices are looked for (/dev and /sys/class/rc); takes effect at the
    // next refresh.
    void setKernelDeviceRoots(const QString &devRoot, const QString &rcClassRoot);

signals:
    // The user picked an entry or finished typing a name.
    void portChosen(const QString &name);

protected:
    void showPopup() override;

private:
    void choose(const QString &name);
    void display(const QString &text);
    // Kernel IR receivers (/dev/lirc*) are listed after the serial ports.
    void addKernelDevices();
    // The port name an entry's text stands for: a kernel device's path, else the text.
    QString portNameOf(const QString &text) const;

    QString m_chosen;
    QString m_devRoot = QStringLiteral("/dev");
    QString m_rcClassRoot = QStringLiteral("/sys/class/rc");
};
