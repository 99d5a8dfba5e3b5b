#pragma once

#include <QObject>
#include <QString>

class PortChooser;
class QPushButton;
class QWidget;
class ReceiverLinks;

// Connecting and disconnecting the receiver: the name the chooser shows is opened, the
// two buttons show whether a link is open, and a lost link is said. Errors go out as
// failed; after a command the list gets the keyboard focus back. Every command and every
// loss ends with linkChanged, whatever it did.
class PortCommands : public QObject {
    Q_OBJECT
public:
    PortCommands(ReceiverLinks &links, PortChooser &chooser, QPushButton &connectButton,
                 QPushButton &disconnectButton, QWidget &list);

    void connectShown();
    void disconnect();
    void choose(const QString &name);

signals:
    // The link may have opened, closed or moved to another device; sent before failed,
    // whose box may wait for the user.
    void linkChanged();
    void failed(const QString &message);

private:
    void showOpen(bool open);
    void refuse(const QString &message);
    void lost(const QString &message);

    ReceiverLinks &m_links;
    PortChooser &m_chooser;
    QPushButton &m_connectButton;
    QPushButton &m_disconnectButton;
    QWidget &m_list;
};
