#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QFileDialog;
class QListView;
class QMenu;
class QWidget;
class RecordListModel;
class RecordSelection;
class TimeBase;
class UserDialogs;

// Every command on the record list: Delete, Clear, Save selected line, Open, Export
// selected or all lines, and files dropped on the window. Commands on one line share one
// rule: an empty list beeps; a list without a selected line says so in an "Error" box.
// The list gets the keyboard focus after each command, as the user works from it.
//
// What the window must draw afterwards it learns from the signals, connected once.
class ListCommands : public QObject {
    Q_OBJECT
public:
    // Files dropped on window open as Open would.
    ListCommands(QWidget &window, UserDialogs &dialogs, RecordListModel &records, QListView &view,
                 RecordSelection &selection, const TimeBase &timeBase);

    // Adds Open (Ctrl+O), Export selected (Ctrl+E) and Export all lines.
    void fillFileMenu(QMenu *menu);
    // Adds Name line (F2).
    void fillEditMenu(QMenu *menu);
    QFileDialog *saveDialog() const { return m_saveDialog; }

    void deleteSelected();
    void clear();
    void saveSelected();
    void open();
    void openFiles(const QStringList &paths);
    void exportSelected();
    void exportAll();
    // Exports these lines, in this order, as Export does.
    void exportRows(const QList<int> &rows);
    // Names the selected line, or takes its name away when given an empty one.
    void nameSelected();

signals:
    // Records were appended; the newest is the last line and should be shown.
    void recordsAppended(const QByteArray &newest);
    // After a deletion this row is selected and should be drawn.
    void rowSelectedAfterDelete(int row);
    // No line is left to show.
    void emptied();
    // A command failed with an error nothing else reported.
    void failed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selected row when a line is selected; otherwise beeps on an empty list or says
    // "First select line to <what>." and gives -1.
    int selectedLineFor(const QString &what);
    void exportRecords(const QList<QByteArray> &records, const QList<int> &measuredCarriersHz,
                       const QStringList &names);
    void focusList();
    QAction *addWindowCommand(const char *name, const QString &text, const QKeySequence &keys,
                              void (ListCommands::*command)());
    template <typename Handler> void guarded(Handler &&handler);

    QWidget &m_window;
    UserDialogs &m_dialogs;
    RecordListModel &m_records;
    QListView &m_view;
    RecordSelection &m_selection;
    const TimeBase &m_timeBase;
    QFileDialog *m_saveDialog;
    QFileDialog *m_openDialog;
    QFileDialog *m_exportFileDialog;
    QAction *m_open;
    QAction *m_exportSelected;
    QAction *m_exportAll;
    QAction *m_name;
};
