/*
 * Carries out the commands on the record list and tells the window through signals what to draw
 * afterwards. Commands on one line first ask selectedLineFor for a row and stop when it is
 * negative. Open and a file drop meet in openFiles, and the exports meet in exportRecords. Menu
 * actions and drops run inside guarded, which turns a reported error into the failed signal;
 * commands called directly leave that to the caller. The three file dialogs are made once and
 * prepared again before each use.
 */
#include "app/list_commands.h"

#include "app/export_dialog.h"
#include "app/guarded.h"
#include "app/main_menu.h"
#include "app/record_list_model.h"
#include "app/record_selection.h"
#include "app/remembered_folder.h"
#include "app/time_base.h"
#include "app/user_dialogs.h"
#include "formats/record_files.h"
#include "records/record_commands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

using namespace IrFormats;

namespace {

// Web links in the data are passed over, so a drop of one local file and one web address gives one
// path. No data or no local file gives an empty list, which eventFilter takes as a drop that is
// not for the window.
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths += url.toLocalFile();
    }
    return paths;
}

// Where the save dialog opens: the program's own folder, as the receiver's users keep
// their codes beside the program; an installed program's folder is not writable, so
// then the home folder.
QString initialSaveFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo(programFolder).isWritable())
        return programFolder;
    return QDir::homePath();
}

// Keeps a line edit's completion list to when there is typed text to complete. Enter on a
// typed folder in a file dialog goes into the folder and empties the name field, and Qt's
// completer then opens its list again under the empty field once the folder is read.
class CompletionWhileTyping : public QObject {
public:
    // The edit must already have a completer, since its popup is used at once; makeFileDialog
    // checks this. The edit is the parent, so nobody else has to delete this object.
    explicit CompletionWhileTyping(QLineEdit &edit)
        : QObject(&edit)
        , m_edit(edit)
    {
        QWidget *list = edit.completer()->popup();
        list->installEventFilter(this);
        // Covers a list that is already open when the text becomes empty; the event filter covers
        // one that opens later.
        connect(&edit, &QLineEdit::textChanged, list, [list](const QString &text) {
            if (text.isEmpty())
                list->hide();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The popup is still being shown when this event arrives, so the hide is queued and takes
        // effect once control is back in the event loop.
        if (event->type() == QEvent::Show && m_edit.text().isEmpty())
            QMetaObject::invokeMethod(watched, "hide", Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit &m_edit;
};

QFileDialog *makeFileDialog(QWidget &window, const char *name, const QString &caption,
                            QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    auto *dialog = new QFileDialog(&window, caption);
    dialog->setObjectName(QString::fromLatin1(name));
    // Qt's own dialog, so the suffix, filters and overwrite question behave the same on
    // every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Qt wants DontUseNativeDialog chosen before other properties are changed, so these calls stay
    // below it.
    dialog->setAcceptMode(mode);
    dialog->setFileMode(files);
    // The name field can be found by this object name only in Qt's own dialog. If it is not found,
    // the dialog still works, just without the completion rule.
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name && name->completer())
        new CompletionWhileTyping(*name);
    return dialog;
}

} // namespace

// The references are kept, not copied, so the objects behind them must live as long as a command
// can be triggered.
ListCommands::ListCommands(QWidget &window, UserDialogs &dialogs, RecordListModel &records, QListView &view,
                           RecordSelection &selection, const TimeBase &timeBase)
    : QObject(&window)
    , m_window(window)
    , m_dialogs(dialogs)
    , m_records(records)
    , m_view(view)
    , m_selection(selection)
    , m_timeBase(timeBase)
{
    m_saveDialog = makeFileDialog(window, "SaveDialog1", QStringLiteral("Save file"), QFileDialog::AcceptSave,
                                  QFileDialog::AnyFile);
    // Shows the file types as "Text files (.txt)" and "All files (*)".
    m_saveDialog->setOption(QFileDialog::HideNameFilterDetails);
    // With the details hidden Qt strips the last pair of brackets, so the extension has to be
    // written twice to stay visible. The stripped pattern still does the filtering.
    m_saveDialog->setNameFilters(
        {QStringLiteral("Text files (.txt) (*.txt)"), QStringLiteral("All files (*) (*)")});
    // A name typed without a suffix gets this one: Knopka becomes Knopka.txt.
    m_saveDialog->setDefaultSuffix(QStringLiteral("txt"));
    m_saveDialog->setSizeGripEnabled(true);

    m_open = addWindowCommand("ActionOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                              &ListCommands::open);
    m_exportSelected = addWindowCommand("ActionExportSelected", QStringLiteral("&Export selected..."),
                                        QKeySequence(Qt::CTRL | Qt::Key_E), &ListCommands::exportSelected);
    m_exportAll = addWindowCommand("ActionExportAll", QStringLiteral("Export &all lines..."), QKeySequence(),
                                   &ListCommands::exportAll);
    m_name = addWindowCommand("ActionNameLine", QStringLiteral("&Name line..."), QKeySequence(Qt::Key_F2),
                              &ListCommands::nameSelected);
    // Nothing to export from an empty list: the menu says so before it is opened.
    const auto offerExport = [this] {
        // A disabled action ignores its keys too, so Ctrl+E and F2 do nothing on an empty list.
        // Open is left out because it is a way to fill that list.
        const bool anyLine = m_records.rowCount() > 0;
        m_exportSelected->setEnabled(anyLine);
        m_exportAll->setEnabled(anyLine);
        m_name->setEnabled(anyLine);
    };
    connect(&m_records, &QAbstractItemModel::rowsInserted, this, offerExport);
    connect(&m_records, &QAbstractItemModel::rowsRemoved, this, offerExport);
    connect(&m_records, &QAbstractItemModel::modelReset, this, offerExport);
    // The signals above tell only of later changes, so the state for the present lines is set
    // here.
    offerExport();

    m_openDialog = makeFileDialog(window, "OpenDialog", QStringLiteral("Open IR files"),
                                  QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
    // The content tells the format, so every file is offered.
    m_openDialog->setNameFilters({QStringLiteral("All files (*)")});
    m_exportFileDialog = makeFileDialog(window, "ExportFileDialog", QStringLiteral("Export to file"),
                                        QFileDialog::AcceptSave, QFileDialog::AnyFile);

    // Both calls are needed: without the first the window gets no drag events, without the second
    // this object does not see them.
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

// The action is added to the window itself, so its keys work whether or not a menu holds it. This
// object owns it.
QAction *ListCommands::addWindowCommand(const char *name, const QString &text, const QKeySequence &keys,
                                        void (ListCommands::*command)())
{
    QAction *action = MainMenu::makeAction(this, text, {keys}, name);
    m_window.addAction(action);
    connect(action, &QAction::triggered, this, [this, command] { guarded([&] { (this->*command)(); }); });
    return action;
}

template <typename Handler> void ListCommands::guarded(Handler &&handler)
{
    runGuarded(handler, [this](const QString &message) { emit failed(message); });
}

// The menu shows the actions but does not own them, so their enabled state stays under the control
// of the constructor's offerExport.
void ListCommands::fillFileMenu(QMenu *menu)
{
    menu->addAction(m_open);
    menu->addSeparator();
    menu->addAction(m_exportSelected);
    menu->addAction(m_exportAll);
}

void ListCommands::fillEditMenu(QMenu *menu)
{
    menu->addAction(m_name);
}

void ListCommands::focusList()
{
    m_view.setFocus();
}

// The user has already been told when this gives -1, so callers just stop. The word is put into
// the sentence: "delete" gives "First select line to delete."
int ListCommands::selectedLineFor(const QString &what)
{
    if (m_records.rowCount() == 0) {
        m_dialogs.beep();
        return -1;
    }
    const int row = m_selection.selectedRow();
    if (row < 0)
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"),
                          QStringLiteral("First select line to %1.").arg(what));
    return row;
}

void ListCommands::deleteSelected()
{
    const int row = selectedLineFor(QStringLiteral("delete"));
    if (row < 0)
        return;
    // The removal runs inside quietly, and the window then hears one signal: emptied when removeAt
    // gives a negative row, otherwise the row to show next.
    int next = -1;
    m_selection.quietly([&] { next = m_records.removeAt(row); });
    if (next < 0)
        return emit emptied();
    // The selection comes before the signal, because the window's drawing step reads the selected
    // row.
    m_selection.select(next);
    emit rowSelectedAfterDelete(next);
}

void ListCommands::clear()
{
    // Needs no selected line and does not beep; emptied goes out even if there was nothing to
    // clear.
    m_selection.quietly([this] { m_records.clear(); });
    emit emptied();
    focusList();
}

void ListCommands::saveSelected()
{
    if (const int row = selectedLineFor(QStringLiteral("save")); row >= 0) {
        // The dialog is reused, so folder, filter and name are all set back; what was chosen for
        // the last save does not carry over. Open and Export start from the remembered folder
        // instead.
        m_saveDialog->setDirectory(initialSaveFolder());
        m_saveDialog->selectNameFilter(m_saveDialog->nameFilters().constFirst());
        m_saveDialog->selectFile(QStringLiteral("Knopka"));
        const QString path = m_dialogs.chooseSaveFile(*m_saveDialog);
        // An empty path counts as a cancelled dialog: nothing is written and no box appears.
        if (!path.isEmpty()) {
            if (const auto error = RecordCommands::saveRecord(path, m_records.recordAt(row)))
                m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), *error);
        }
    }
    focusList();
}

void ListCommands::open()
{
    m_openDialog->setDirectory(RememberedFolder::folder());
    const QStringList paths = m_dialogs.chooseOpenFiles(*m_openDialog);
    if (!paths.isEmpty()) {
        // Remembered before the files are read, so the folder is kept even when opening fails.
        // Dropped files go straight to openFiles and leave it unchanged.
        RememberedFolder::rememberFileIn(paths.constFirst());
        openFiles(paths);
    }
    focusList();
}

void ListCommands::openFiles(const QStringList &paths)
{
    // All paths are read before the list is touched, so a failure here adds no line at all.
    const OpenedRecords opened = openRecordFiles(paths, m_timeBase.unitUs());
    if (opened.failure) {
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), opened.failure->text());
        return;
    }
    if (!opened.records.isEmpty()) {
        std::vector<Journal::Line> lines;
        // A missing name is allowed: value(i) gives an empty string past the end of names, where
        // indexing would go out of range.
        for (qsizetype i = 0; i < opened.records.size(); ++i)
            lines.push_back({opened.records[i], opened.names.value(i).toUtf8(), 0, false, false});
        m_records.appendLines(lines);
        // Sent once for the whole batch and after the append, because the window's handler selects
        // the last row of the list.
        emit recordsAppended(opened.records.constLast());
    }
    // The good signals are in; one box names every one left out and why.
    if (!opened.skipped.isEmpty()) {
        QStringList lines;
        for (const SkippedOnOpen &skipped : opened.skipped)
            lines += skipped.text();
        // Two skipped beside some opened gives "2 signals were left out; the others were opened:",
        // and one skipped with none opened gives "1 signal was left out:".
        const QString count = opened.skipped.size() == 1
                                  ? QStringLiteral("1 signal was")
                                  : QStringLiteral("%1 signals were").arg(opened.skipped.size());
        const QString opening =
            QStringLiteral("%1 left out%2:")
                .arg(count,
                     opened.records.isEmpty() ? QString() : QStringLiteral("; the others were opened"));
        m_dialogs.message(QMessageBox::Warning, QStringLiteral("Signals left out"),
                          opening + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    }
}

void ListCommands::exportSelected()
{
    // One line is passed as three lists of one entry, so it takes the same way as an export of
    // many.
    if (const int row = selectedLineFor(QStringLiteral("export")); row >= 0)
        exportRecords({m_records.recordAt(row)}, {m_records.carrierHzAt(row)}, {m_records.nameAt(row)});
    focusList();
}

void ListCommands::exportAll()
{
    if (m_records.rowCount() == 0)
        m_dialogs.beep();
    else
        exportRecords(m_records.allRecords(), m_records.carriers(), m_records.names());
    focusList();
}

// Entry i of each list describes the same line, so the three must be filled in step. Rows 4, 1 are
// exported as 4 and then 1, and a repeated row is exported twice. The rows must exist in the list.
void ListCommands::exportRows(const QList<int> &rows)
{
    QList<QByteArray> records;
    QList<int> carriers;
    QStringList names;
    for (const int row : rows) {
        records << m_records.recordAt(row);
        carriers << m_records.carrierHzAt(row);
        names << m_records.nameAt(row);
    }
    exportRecords(records, carriers, names);
}

void ListCommands::nameSelected()
{
    if (const int row = selectedLineFor(QStringLiteral("name")); row >= 0) {
        const std::optional<QString> name =
            m_dialogs.editText(QStringLiteral("Name line"), QStringLiteral("Name of line %1:").arg(row + 1),
                               m_records.nameAt(row));
        if (name)
            m_records.setName(row, name->trimmed());
    }
    focusList();
}

void ListCommands::exportRecords(const QList<QByteArray> &records, const QList<int> &measuredCarriersHz,
                                 const QStringList &names)
{
    // The export dialog settles the format and the text, then the file dialog asks for the path;
    // leaving either one writes nothing. The export dialog must stay alive to the end, as its
    // result is read when the file is written.
    ExportDialog dialog(records, m_timeBase.unitUs(), measuredCarriersHz, &m_window, names);
    if (!m_dialogs.confirmExport(dialog))
        return;
    const Format format = dialog.format();
    // Filter and suffix follow the format just chosen, so the reused dialog is set up anew for
    // each export.
    m_exportFileDialog->setNameFilters(
        {QStringLiteral("%1 (*.%2)").arg(formatTitle(format), formatSuffix(format)),
         QStringLiteral("All files (*)")});
    m_exportFileDialog->setDefaultSuffix(formatSuffix(format));
    m_exportFileDialog->setDirectory(RememberedFolder::folder());
    m_exportFileDialog->selectFile(dialog.baseName().isEmpty() ? QStringLiteral("Signal")
                                                               : dialog.baseName());
    const QString path = m_dialogs.chooseSaveFile(*m_exportFileDialog);
    if (path.isEmpty())
        return;
    RememberedFolder::rememberFileIn(path);
    // Written as a saved record is: a failed export leaves the old file as it was.
    if (const std::optional<QString> failure = RecordCommands::saveFile(path, dialog.result().text))
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), *failure);
}

bool ListCommands::eventFilter(QObject *watched, QEvent *event)
{
    // DragMove is answered like DragEnter, so the drop stays allowed while the pointer moves.
    // Without a local file the event falls through to the normal handling.
    if (watched == &m_window && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == &m_window && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            // A drop does not come through an action, so it needs its own guard: an exception must
            // not escape into Qt's event delivery.
            guarded([&] {
                openFiles(paths);
                focusList();
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
