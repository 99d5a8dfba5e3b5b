#include "app/port_commands.h"

#include "app/port_chooser.h"
#include "capture/receiver_links.h"

#include <QPushButton>

PortCommands::PortCommands(ReceiverLinks &links, PortChooser &chooser, QPushButton &connectButton,
                           QPushButton &disconnectButton, QWidget &list)
    : QObject(&links)
    , m_links(links)
    , m_chooser(chooser)
    , m_connectButton(connectButton)
    , m_disconnectButton(disconnectButton)
    , m_list(list)
{
    connect(&m_links, &ReceiverLinks::deviceLost, this, &PortCommands::lost);
}

void PortCommands::showOpen(bool open)
{
    m_connectButton.setEnabled(!open);
    m_disconnectButton.setEnabled(open);
}

void PortCommands::connectShown()
{
    // Connect opens what the chooser shows, even a name typed without Enter.
    if (const auto error = m_links.setPortName(m_chooser.shownPort()))
        return refuse(*error);
    if (const auto error = m_links.setConnected(true))
        return refuse(*error);
    if (m_links.Connected())
        showOpen(true);
    m_list.setFocus();
    emit linkChanged();
}

void PortCommands::disconnect()
{
    if (const auto error = m_links.setConnected(false))
        return refuse(*error);
    if (!m_links.Connected())
        showOpen(false);
    m_list.setFocus();
    emit linkChanged();
}

void PortCommands::choose(const QString &name)
{
    if (const auto error = m_links.setPortName(name))
        return refuse(*error);
    m_list.setFocus();
    emit linkChanged();
}

// Closing a lost link keeps what was received: a record cut short is completed by
// whatever arrives after the user connects again.
void PortCommands::lost(const QString &message)
{
    showOpen(false);
    refuse(message);
}

// A refused command may still have closed the link: a name that fails to open while the
// link is open leaves it closed.
void PortCommands::refuse(const QString &message)
{
    emit linkChanged();
    emit failed(message);
}
