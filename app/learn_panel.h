#pragma once

#include "learn/learning_session.h"

#include <QFrame>
#include <QHash>
#include <QPersistentModelIndex>

class ListCommands;
class MainMenu;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class RecordListModel;
class TimeBase;
class UserDialogs;

// The panel beside the list that learns a whole remote: the buttons to learn, then one
// prompt after another as the presses arrive, and at the end what was learned. Every
// press stays a line of the list; the panel only names the line of each learned button.
// Lines are remembered by persistent index, so deleting or clearing lines meanwhile
// leaves nothing pointing at the wrong line.
class LearnPanel : public QFrame {
    Q_OBJECT
public:
    LearnPanel(RecordListModel &records, const TimeBase &timeBase, ListCommands &listCommands,
               UserDialogs &dialogs, QWidget *parent = nullptr);

    // Adds Remote > Learn remote… (Ctrl+L).
    void fillMenu(MainMenu &menu);
    // Shows the panel and gives it the keyboard.
    void open();

    // The list's lines from firstRow to its end were just captured: each is a press
    // while the panel is shown; a closed panel names nothing behind the user's back.
    void takePresses(int firstRow);

    const Learning::Session &session() const { return m_session; }

private:
    void buildControls();
    void bindControls();
    void addTypedButton();
    void addCommonButtons();
    void removeButton();
    void start();
    void skip();
    void redo();
    void back();
    void undoLastPress();
    void finish();
    void exportRemote();

    void take(const Learning::PressReport &report);
    void nameLearnedLine(const Learning::PressReport &report);
    void unnameLine(int button);
    void tell(const QString &text, const QStringList &details = {});
    void refresh();
    void showPrompt(const QString &text);
    void showButtons();

    RecordListModel &m_records;
    const TimeBase &m_timeBase;
    ListCommands &m_listCommands;
    UserDialogs &m_dialogs;
    Learning::Session m_session;
    std::vector<Learning::Button> m_buttons;
    // Each press's line, by the number the session gave the press.
    QHash<int, QPersistentModelIndex> m_pressLines;
    // The line named after each learned button.
    QHash<int, QPersistentModelIndex> m_namedLines;
    // The button list shows the session's progress until it is edited again.
    bool m_listShowsSession = false;
    // The session was learning when last shown: its end moves the keyboard on.
    bool m_wasLearning = false;

    QLineEdit *m_remoteName = nullptr;
    QListWidget *m_buttonList = nullptr;
    QLineEdit *m_newButton = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_addCommon = nullptr;
    QPushButton *m_remove = nullptr;
    QSpinBox *m_presses = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_prompt = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_redo = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_finish = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
};
