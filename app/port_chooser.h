#pragma once

#include <QComboBox>

// The serial port chooser: the system's serial ports sorted without regard to case,
// refreshed each time the list drops down so a receiver plugged in after start shows
// up. It is editable because Qt lists no pseudo-terminals or udev symlinks
// (/dev/pts/7, /dev/ttyIR), which a user may type instead.
//
// A name counts as chosen only when the user says so: Enter in the field or a pick
// from the list. Leaving the field (to another control or another window) chooses
// nothing, so a half-typed path never moves an open link.
class PortChooser : public QComboBox {
    Q_OBJECT
public:
    explicit PortChooser(QWidget *parent = nullptr);

    // Fills the list from the system, keeping the text shown.
    void refreshPorts();
    // Shows name as the chosen port, selecting its entry when it is listed.
    void showPort(const QString &name);
    // The name the field shows, whether or not it was chosen yet; for a listed kernel IR
    // device, the path its entry stands for.
    QString shownPort() const;
    // Where kernel IR devices are looked for (/dev and /sys/class/rc); takes effect at the
    // next refresh.
    void setKernelDeviceRoots(const QString &devRoot, const QString &rcClassRoot);

signals:
    // The user picked an entry or pressed Enter on a typed name.
    void portChosen(const QString &name);

protected:
    void showPopup() override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(const QString &name);
    void display(const QString &text);
    // Kernel IR receivers (/dev/lirc*) are listed after the serial ports.
    void addKernelDevices();
    // The port name an entry's text stands for: a kernel device's path, else the text.
    QString portNameOf(const QString &text) const;

    // Set while the focus leaves: Qt then activates a listed entry matching the text
    // typed, which the user did not ask for.
    bool m_focusLeaving = false;
    QString m_devRoot = QStringLiteral("/dev");
    QString m_rcClassRoot = QStringLiteral("/sys/class/rc");
};
