/*
 * Journals the record list to a file from construction on, and brings lines back from earlier
 * journals or from session files. Recovering appends below the lines present, while opening
 * replaces them. Both read the whole source first and stop on an error before the list is touched;
 * then they append the lines, set the reference row, announce the newest line and last report what
 * was left out. The reference row is owned elsewhere: the hooks read and set it, and
 * keepReferenceRow passes its changes to the journal.
 */
#include "app/session_commands.h"

#include "app/information_area.h"
#include "app/main_menu.h"
#include "app/record_list_model.h"
#include "app/remembered_folder.h"
#include "app/user_dialogs.h"
#include "journal/journal_store.h"
#include "journal/journal_writer.h"
#include "journal/model_journal.h"
#include "records/record_commands.h"

#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMenu>

namespace {

const QString SessionFilter = QStringLiteral("Kesmora sessions (*.kesmora-session);;All files (*)");

// "17 Dec 2026 14:03 · 12 lines · Power, Vol+": enough to tell sessions apart.
QString sessionItem(const Journal::SessionSummary &session)
{
    QStringList parts{QLocale().toString(session.started.toLocalTime(), QLocale::ShortFormat),
                      session.lineCount == 1 ? QStringLiteral("1 line")
                                             : QStringLiteral("%1 lines").arg(session.lineCount)};
    // Seven names show as the first five followed by ", …"; up to five are shown in full, and a
    // session without names gets no third part.
    if (!session.names.isEmpty()) {
        constexpr int ShownNames = 5;
        QString names = session.names.mid(0, ShownNames).join(QStringLiteral(", "));
        if (session.names.size() > ShownNames)
            names += QStringLiteral(", …");
        parts << names;
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

SessionCommands::SessionCommands(QWidget &window, UserDialogs &dialogs, RecordListModel &records,
                                 InformationArea &information, ReferenceHooks reference,
                                 const QString &folder)
    : QObject(&window)
    , m_dialogs(dialogs)
    , m_records(records)
    , m_information(information)
    , m_reference(std::move(reference))
    , m_folder(folder)
{
    // The new path is settled before pruning, so that prune can be told which file belongs to this
    // session.
    const QString path = Journal::newJournalPath(folder);
    Journal::prune(folder, path);
    // The order matters: the failure handler is connected and the model's journal attached before
    // the writer starts, so that an early failure is reported.
    m_writer = std::make_unique<Journal::JournalWriter>(path, Journal::journalHeader());
    // Writing fails at most once; the reason stays in view, capture goes on.
    connect(m_writer.get(), &Journal::JournalWriter::failed, this, [this](const QString &reason) {
        m_information.setLine(InformationSection::Journal,
                              QStringLiteral("Lines are not being kept for recovery: ") + reason);
    });
    m_journal = new Journal::ModelJournal(&records, m_writer.get(), this);
    m_writer->start();

    // Both dialogs are made once and used again; only their folder is set anew before each use.
    m_saveDialog = new QFileDialog(&window, QStringLiteral("Save session"));
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setNameFilter(SessionFilter);
    m_saveDialog->setDefaultSuffix(QStringLiteral("kesmora-session"));
    m_openDialog = new QFileDialog(&window, QStringLiteral("Open session"));
    m_openDialog->setFileMode(QFileDialog::ExistingFile);
    m_openDialog->setNameFilter(SessionFilter);

    m_recover = MainMenu::makeAction(this, QStringLiteral("&Recover…"), {}, "recoverAction");
    m_save = MainMenu::makeAction(this, QStringLiteral("Save &session…"), {}, "saveSessionAction");
    m_open = MainMenu::makeAction(this, QStringLiteral("Open s&ession…"), {}, "openSessionAction");
    connect(m_recover, &QAction::triggered, this, &SessionCommands::recover);
    connect(m_save, &QAction::triggered, this, &SessionCommands::saveSession);
    connect(m_open, &QAction::triggered, this, &SessionCommands::openSession);
}

// The journal's last entries are on the disk before the window goes.
SessionCommands::~SessionCommands() = default;

void SessionCommands::fillFileMenu(QMenu *menu)
{
    menu->addSeparator();
    menu->addAction(m_recover);
    menu->addAction(m_save);
    menu->addAction(m_open);
}

QString SessionCommands::journalPath() const
{
    return m_writer->path();
}

// Tells the journal alone and does not call the reference hooks, so a change made through setRow
// can be passed on here without going round in a circle.
void SessionCommands::keepReferenceRow(int row)
{
    m_journal->setReferenceRow(row);
}

void SessionCommands::recover()
{
    // This session's own journal lies in the same folder, so its path goes along with the request.
    const std::vector<Journal::SessionSummary> sessions = Journal::earlierSessions(m_folder, journalPath());
    if (sessions.empty()) {
        m_dialogs.message(QMessageBox::Information, QStringLiteral("Recover"),
                          QStringLiteral("There is no earlier session to recover."));
        return;
    }
    // Items keep the order of sessions, so the chosen index leads straight back to its session. A
    // negative index means nothing was chosen.
    QStringList items;
    for (const Journal::SessionSummary &session : sessions)
        items << sessionItem(session);
    const int chosen = m_dialogs.chooseItem(QStringLiteral("Recover"),
                                            QStringLiteral("Append the lines of the session begun:"), items);
    if (chosen < 0)
        return;
    const Journal::ListState state = Journal::recover(sessions[size_t(chosen)].path);
    if (state.error) {
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), *state.error);
        return;
    }
    // Taken before the append, because saved reference rows count from the session's own first
    // line: with 10 lines present, a saved row 2 becomes row 12.
    const int firstRow = m_records.rowCount();
    m_records.appendLines(state.lines);
    // The session's reference comes back with its line unless the window has one pinned.
    if (state.referenceRow >= 0 && m_reference.row && m_reference.row() < 0 && m_reference.setRow)
        m_reference.setRow(firstRow + state.referenceRow);
    // A session without lines has no newest one, and back() must not be called on an empty vector.
    if (!state.lines.empty())
        emit recordsAppended(state.lines.back().record);
    reportSkipped(state.skipped);
}

void SessionCommands::saveSession()
{
    // Set at each use, as opening or saving elsewhere may have changed the remembered folder
    // since.
    m_saveDialog->setDirectory(RememberedFolder::folder());
    const QString path = m_dialogs.chooseSaveFile(*m_saveDialog);
    if (path.isEmpty())
        return;
    // Remembered before writing, so the folder is kept even if saving then fails.
    RememberedFolder::rememberFileIn(path);
    // Without a row hook the session is saved with -1, which stands for no reference line.
    const QByteArray text =
        Journal::sessionText(m_records.allLines(), m_reference.row ? m_reference.row() : -1);
    if (const std::optional<QString> error = RecordCommands::saveFile(path, text))
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), *error);
}

void SessionCommands::openSession()
{
    m_openDialog->setDirectory(RememberedFolder::folder());
    const QStringList paths = m_dialogs.chooseOpenFiles(*m_openDialog);
    if (paths.isEmpty())
        return;
    RememberedFolder::rememberFileIn(paths.constFirst());
    QFile file(paths.constFirst());
    if (!file.open(QIODevice::ReadOnly)) {
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"),
                          QStringLiteral("Cannot open %1: %2").arg(paths.constFirst(), file.errorString()));
        return;
    }
    // Read and checked in full while the window's list is still untouched, so a file that fails
    // leaves the present lines in place.
    const Journal::ListState state = Journal::replay(file.readAll());
    if (state.error) {
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"),
                          QStringLiteral("%1: %2").arg(paths.constFirst(), *state.error));
        return;
    }
    // The session's list replaces the window's, as it was saved.
    m_records.clear();
    m_records.appendLines(state.lines);
    // The list was emptied first, so saved rows fit as they are, without the shift that recover
    // needs.
    if (state.referenceRow >= 0 && m_reference.setRow)
        m_reference.setRow(state.referenceRow);
    // Listeners have either a newest line to show or, through emptied, the news that there is
    // none.
    if (state.lines.empty())
        emit emptied();
    else
        emit recordsAppended(state.lines.back().record);
    QStringList skipped = state.skipped;
    // A file that is cut off is not an error: the lines read from it are kept, and the cut is
    // reported with the skipped entries.
    if (state.cutOff)
        skipped << QStringLiteral("the file ends inside its last entry");
    reportSkipped(skipped);
}

// Stays silent when nothing was left out, so callers need not check first.
void SessionCommands::reportSkipped(const QStringList &skipped)
{
    if (skipped.isEmpty())
        return;
    m_dialogs.message(QMessageBox::Warning, QStringLiteral("Entries left out"),
                      QStringLiteral("The other lines were read; left out:\n")
                          + skipped.join(QLatin1Char('\n')));
}
