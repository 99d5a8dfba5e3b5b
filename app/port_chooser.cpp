#include "port_chooser.h"

#include "lirc_devices.h"

#include <QLineEdit>
#include <QSerialPortInfo>

#include <algorithm>

PortChooser::PortChooser(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    refreshPorts();
    connect(this, &QComboBox::textActivated, this, &PortChooser::choose);
    // An editable combo box reports nothing when typing ends without a matching entry.
    // Leaving the field unchanged (tabbing through it) chooses nothing.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString name = currentText().trimmed();
        if (!name.isEmpty() && name != m_chosen)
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
    m_chosen = name;
    emit portChosen(portNameOf(name));
}

void PortChooser::showPort(const QString &name)
{
    m_chosen = name;
    display(name);
}

void PortChooser::display(const QString &text)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(findText(text));
    setEditText(text);
}

void PortChooser::showPopup()
{
    refreshPorts();
    QComboBox::showPopup();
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
