#pragma once

#include "send/lirc_transmitter.h"
#include "send/serial_sending.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class InformationArea;
class QAction;
class QActionGroup;
class QMenu;
class QThread;
class QTimer;
class QWidget;
class ReceiverLinks;
class RecordListModel;
class RecordSelection;
class SerialLink;
class TimeBase;
class UserDialogs;

// The Send menu: the selected line sent through a kernel IR transmitter or the connected
// receiver's IR LED, as often as the repeat count says, and new lines made from a
// protocol's fields. What was sent, or why not, goes to the information area; the list,
// the selection and the drawing stay as they are.
class SendCommands : public QObject {
    Q_OBJECT
public:
    struct Devices {
        SerialLink &serial;
        ReceiverLinks &links;
        // The calls a kernel transmitter is reached through, and where its nodes are.
        std::function<std::unique_ptr<Sending::DeviceCalls>()> calls = Sending::systemDeviceCalls;
        QString devRoot = QStringLiteral("/dev");
        QString rcClassRoot = QStringLiteral("/sys/class/rc");
    };

    SendCommands(QWidget &window, UserDialogs &dialogs, RecordListModel &records, RecordSelection &selection,
                 TimeBase &timeBase, InformationArea &information, Devices devices);
    ~SendCommands() override;

    // Adds the Send menu's commands.
    void fillMenu(QMenu *menu);

    void sendSelected();
    void askRepeatCount();
    void newSignal();
    bool busy() const { return m_busy; }

signals:
    // A line was made and appended; the newest is the last line and should be shown.
    void recordsAppended(const QByteArray &newest);

private:
    struct Target {
        // Empty for the connected serial receiver.
        QString kernelPath;
        QString name;
    };

    void listTransmitters();
    std::optional<Target> chosenTarget() const;
    void sendToKernel(const Target &target, const Sending::Transmission &transmission);
    void sendToReceiver(const Sending::Transmission &transmission);
    void sendNextLine();
    void takeReplies(QByteArrayView bytes);
    void finish(const std::optional<QString> &failure);

    QWidget &m_window;
    UserDialogs &m_dialogs;
    RecordListModel &m_records;
    RecordSelection &m_selection;
    TimeBase &m_timeBase;
    InformationArea &m_information;
    Devices m_devices;

    QAction *m_send;
    QAction *m_repeat;
    QAction *m_whileHeld;
    QAction *m_newSignal;
    QMenu *m_transmitterMenu = nullptr;
    QActionGroup *m_transmitterGroup;
    // Chosen in the menu; nothing until the user chooses, when the first available is taken.
    std::optional<Target> m_target;
    int m_repeats = 1;

    bool m_busy = false;
    QString m_sending;
    // The kernel transmitter's write blocks until sent, so it runs on a thread of its own.
    QThread *m_thread = nullptr;
    // The receiver's LED: lines waiting, each sent once the one before is answered.
    QList<Sending::LinePiece> m_lines;
    Sending::ReplyReader m_replies;
    QTimer *m_replyTimeout;
    QString m_receiverName;
    // When the last send of which row ended, so that a held key sends repeat frames.
    QElapsedTimer m_sinceLast;
    int m_lastRow = -1;
};
