#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class InformationArea;
class QAction;
class QFileDialog;
class QMenu;
class QWidget;
class RecordListModel;
class UserDialogs;

namespace Journal {
class JournalWriter;
class ModelJournal;
} // namespace Journal

// The list kept across sessions: a journal of every change, so a crash loses nothing,
// File > Recover to bring an earlier session's lines back, and sessions saved to and
// opened from files of their own.
class SessionCommands : public QObject {
    Q_OBJECT
public:
    // The reference line for comparing lives elsewhere; these read and set its row.
    struct ReferenceHooks {
        std::function<int()> row;
        std::function<void(int)> setRow;
    };

    // Journals the list from now on into a new file in folder, pruning old ones there.
    SessionCommands(QWidget &window, UserDialogs &dialogs, RecordListModel &records,
                    InformationArea &information, ReferenceHooks reference, const QString &folder);
    ~SessionCommands() override;

    // Adds Recover…, Save session… and Open session….
    void fillFileMenu(QMenu *menu);
    QString journalPath() const;

    // The reference line for comparing became the one at row (-1: none); the journal keeps it.
    void keepReferenceRow(int row);

    void recover();
    void saveSession();
    void openSession();

signals:
    // Lines were appended or opened; the newest is the last line and should be shown.
    void recordsAppended(const QByteArray &newest);
    // An opened session had no lines.
    void emptied();

private:
    void reportSkipped(const QStringList &skipped);

    UserDialogs &m_dialogs;
    RecordListModel &m_records;
    InformationArea &m_information;
    ReferenceHooks m_reference;
    const QString m_folder;
    std::unique_ptr<Journal::JournalWriter> m_writer;
    Journal::ModelJournal *m_journal;
    QFileDialog *m_saveDialog;
    QFileDialog *m_openDialog;
    QAction *m_recover;
    QAction *m_save;
    QAction *m_open;
};
