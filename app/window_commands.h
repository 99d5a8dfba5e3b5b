#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DecodingControls;
class LearnPanel;
class ListCommands;
class QBoxLayout;
class QWidget;
class ReceiverLinks;
class RecordListModel;
class RecordListView;
class RecordSelection;
class SendCommands;
class SerialLink;
class SessionCommands;
class UserDialogs;

// The window's commands beyond its buttons, each a feature of its own: the list's files
// and editing, sessions kept across runs, sending, and learning a remote. Built here with
// their menus; the window hears only what it must show.
class WindowCommands : public QObject {
    Q_OBJECT
public:
    struct Window {
        QWidget &window;
        UserDialogs &dialogs;
        RecordListModel &records;
        RecordListView &list;
        RecordSelection &selection;
        DecodingControls &decoding;
        SerialLink &serial;
        ReceiverLinks &links;
        // Where the learning panel sits, beside the list.
        QBoxLayout &besideList;
    };

    explicit WindowCommands(const Window &window);

    ListCommands &list() const { return *m_list; }
    LearnPanel &learning() const { return *m_learning; }

signals:
    // Lines were appended by a command; the newest is the last line and should be shown.
    void recordsAppended(const QByteArray &newest);
    // The list was emptied, or a row is to be shown after a deletion.
    void emptied();
    void rowSelectedAfterDelete(int row);
    // A command failed with an error nothing else reported.
    void failed(const QString &message);

private:
    ListCommands *m_list;
    SessionCommands *m_sessions;
    SendCommands *m_sending;
    LearnPanel *m_learning;
};
