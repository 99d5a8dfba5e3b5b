#include "app/port_chooser.h"

#include "capture/lirc_devices.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSerialPortInfo>

#include <algorithm>

PortChooser::PortChooser(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    refreshPorts();
    connect(this, &QComboBox::textActivated, this, [this](const QString &name) {
        if (!m_focusLeaving)
            choose(name);
    });
    // An editable combo box reports no activation for Enter on a name it does not list.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (const QString name = shownPort(); !name.isEmpty())
            choose(name);
    });
}

void PortChooser::refreshPorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    // Plain text order without regard to case, so ttyS10 comes before ttyS2.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    const QString shown = currentText();
    const QSignalBlocker blocker(this);
    clear();
    addItems(names);
    addKernelDevices();
    display(shown);
}

void PortChooser::choose(const QString &name)
{
    // Showing the name first selects its entry, so Qt's own handling of the same Enter
    // finds nothing left to activate.
    display(name);
    emit portChosen(portNameOf(name));
}

void PortChooser::showPort(const QString &name)
{
    display(name);
}

QString PortChooser::shownPort() const
{
    return portNameOf(currentText().trimmed());
}

void PortChooser::display(const QString &text)
{
    const QSignalBlocker blocker(this);
    // A kernel device's path shows as its entry.
    int index = findText(text);
    if (index < 0 && !text.isEmpty())
        index = findData(text);
    setCurrentIndex(index);
    setEditText(index >= 0 ? itemText(index) : text);
}

void PortChooser::showPopup()
{
    refreshPorts();
    QComboBox::showPopup();
}

void PortChooser::focusOutEvent(QFocusEvent *event)
{
    const QScopedValueRollback leaving(m_focusLeaving, true);
    QComboBox::focusOutEvent(event);
}

// Kernel IR receivers follow the serial ports, shown by a name the user recognises
// ("lirc0 (gpio_ir_recv)") and chosen by their path.
void PortChooser::addKernelDevices()
{
    const auto devices = LircDevices::list(m_devRoot, m_rcClassRoot);
    for (const LircDevices::Device &device : devices) {
        addItem(device.name, device.path);
        setItemData(count() - 1, device.protocols.join(QStringLiteral(", ")), Qt::ToolTipRole);
    }
}

void PortChooser::setKernelDeviceRoots(const QString &devRoot, const QString &rcClassRoot)
{
    m_devRoot = devRoot;
    m_rcClassRoot = rcClassRoot;
}

QString PortChooser::portNameOf(const QString &text) const
{
    const int index = findText(text);
    const QVariant path = index >= 0 ? itemData(index) : QVariant();
    return path.isValid() ? path.toString() : text;
}
