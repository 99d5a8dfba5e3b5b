#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QFileDialog;
class QMenu;
class QWidget;
class UserDialogs;

// The File menu's commands and dropped files: Open reads files of any IR format into
// record lines; Export writes the selected line or all lines in a chosen format.
class FileCommands : public QObject {
    Q_OBJECT
public:
    // What the commands need of the record list.
    struct RecordList {
        std::function<QList<QByteArray>()> allRecords;
        // The selected line's record; -1 rows mean none.
        std::function<int()> selectedRow;
        // Appends the records as lines, selects the last and draws it.
        std::function<void(const QList<QByteArray> &)> appendAndShowLast;
        // Gives the list the keyboard focus, as after every command.
        std::function<void()> focus;
    };

    // Runs a command's handler so that nothing it throws reaches the event loop.
    using Runner = std::function<void(const std::function<void()> &)>;

    // Files dropped on window open as Open would; unitUs gives the time unit in use.
    FileCommands(QWidget *window, UserDialogs &dialogs, RecordList list, std::function<double()> unitUs,
                 Runner run);

    // Adds Open (Ctrl+O), Export selected (Ctrl+E) and Export all lines.
    void fillMenu(QMenu *menu);

    void open();
    void openFiles(const QStringList &paths);
    void exportSelected();
    void exportAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void exportRecords(const QList<QByteArray> &records);

    QWidget *m_window;
    UserDialogs &m_dialogs;
    RecordList m_list;
    std::function<double()> m_unitUs;
    Runner m_run;
    QFileDialog *m_openDialog;
    QFileDialog *m_exportFileDialog;
    QAction *m_open;
    QAction *m_exportSelected;
    QAction *m_exportAll;
};
