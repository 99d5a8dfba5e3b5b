/*
 * Carries out the File menu's commands and takes files dropped on the window. Triggers and drops
 * go through m_run; opening by either way ends in openFiles(), which reads the files, appends the
 * records to the list and then reports what was skipped. Both exports end in exportRecords(),
 * which asks for the options, then for a path, then writes the text the dialog produced. The list
 * is reached only through the callbacks in m_list, and the commands give it the focus when they
 * finish.
 */
#include "file_commands.h"

#include "export_dialog.h"
#include "record_commands.h"
#include "record_files.h"
#include "user_dialogs.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

using namespace IrFormats;

namespace {

// Keeps the dropped URLs that name local files and leaves out others, such as web links. No data
// or no such URL gives an empty list, by which eventFilter() knows the drag is not for it.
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

// An empty key sequence leaves the action without a shortcut, as for Export all lines.
QAction *makeAction(QObject *parent, const char *name, const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    return action;
}

} // namespace

FileCommands::FileCommands(QWidget *window, UserDialogs &dialogs, RecordList list, std::function<double()> unitUs,
                           Runner run)
    : QObject(window), m_window(window), m_dialogs(dialogs), m_list(std::move(list)), m_unitUs(std::move(unitUs)),
      m_run(std::move(run))
{
    m_open = makeAction(this, "ActionOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_exportSelected =
        makeAction(this, "ActionExportSelected", QStringLiteral("&Export selected..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    m_exportAll = makeAction(this, "ActionExportAll", QStringLiteral("Export &all lines..."), QKeySequence());
    for (QAction *action : {m_open, m_exportSelected, m_exportAll}) {
        // The shortcuts work wherever the focus is in the window, menu bar or not.
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut works only while a widget holds the action; the window holds these
        // even before fillMenu() puts them in a menu.
        window->addAction(action);
    }
    connect(m_open, &QAction::triggered, this, [this] { m_run([this] { open(); }); });
    connect(m_exportSelected, &QAction::triggered, this, [this] { m_run([this] { exportSelected(); }); });
    connect(m_exportAll, &QAction::triggered, this, [this] { m_run([this] { exportAll(); }); });

    m_openDialog = new QFileDialog(window, QStringLiteral("Open IR files"));
    m_openDialog->setObjectName(QStringLiteral("OpenDialog"));
    // Set before the other properties, as Qt asks for this option.
    m_openDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_openDialog->setFileMode(QFileDialog::ExistingFiles);
    // The content tells the format, so every file is offered.
    m_openDialog->setNameFilters({QStringLiteral("All files (*)")});

    m_exportFileDialog = new QFileDialog(window, QStringLiteral("Export to file"));
    m_exportFileDialog->setObjectName(QStringLiteral("ExportFileDialog"));
    m_exportFileDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_exportFileDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_exportFileDialog->setFileMode(QFileDialog::AnyFile);

    window->setAcceptDrops(true);
    // Drag and drop events go to the window, not to this object, so they are caught by filtering
    // the window's events.
    window->installEventFilter(this);
}

void FileCommands::fillMenu(QMenu *menu)
{
    menu->addAction(m_open);
    menu->addSeparator();
    menu->addAction(m_exportSelected);
    menu->addAction(m_exportAll);
}

void FileCommands::open()
{
    if (m_openDialog->directory().isEmpty())
        m_openDialog->setDirectory(QDir::homePath());
    const QStringList paths = m_dialogs.chooseOpenFiles(*m_openDialog);
    if (!paths.isEmpty())
        openFiles(paths);
    m_list.focus();
}

void FileCommands::openFiles(const QStringList &paths)
{
    const OpenedRecords opened = openRecordFiles(paths, m_unitUs());
    // A failure ends the call before anything is appended, so the list stays as it was.
    if (opened.failure) {
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), opened.failure->text());
        return;
    }
    if (!opened.records.isEmpty())
        m_list.appendAndShowLast(opened.records);
    // The good signals are in; one box names every one left out and why.
    if (!opened.skipped.isEmpty()) {
        QStringList lines;
        for (const SkippedOnOpen &skipped : opened.skipped)
            lines += skipped.text();
        // Three skipped beside some good ones read "3 signals were left out; the others were
        // opened:"; a single one with nothing opened reads "1 signal was left out:".
        const QString count = opened.skipped.size() == 1 ? QStringLiteral("1 signal was")
                                                         : QStringLiteral("%1 signals were").arg(opened.skipped.size());
        const QString opening = QStringLiteral("%1 left out%2:").arg(
            count, opened.records.isEmpty() ? QString() : QStringLiteral("; the others were opened"));
        m_dialogs.message(QMessageBox::Warning, QStringLiteral("Signals left out"),
                          opening + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    }
}

void FileCommands::exportSelected()
{
    const QList<QByteArray> records = m_list.allRecords();
    const int row = m_list.selectedRow();
    // An empty list only beeps; the message is for a list with lines but no valid selection. The
    // bounds test also keeps records[row] in range.
    if (records.isEmpty()) {
        m_dialogs.beep();
    } else if (row < 0 || row >= records.size()) {
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("First select line to export."));
    } else {
        exportRecords({records[row]}, {measuredCarrier(row)});
    }
    m_list.focus();
}

void FileCommands::exportAll()
{
    const QList<QByteArray> records = m_list.allRecords();
    if (records.isEmpty())
        m_dialogs.beep();
    else
        exportRecords(records, m_list.measuredCarriers ? m_list.measuredCarriers() : QList<int>());
    m_list.focus();
}

int FileCommands::measuredCarrier(int row) const
{
    // A row past the end of the carrier list, or no callback at all, gives 0, which the export
    // dialog takes as no measured carrier.
    return m_list.measuredCarriers ? m_list.measuredCarriers().value(row, 0) : 0;
}

void FileCommands::exportRecords(const QList<QByteArray> &records, const QList<int> &measuredCarriersHz)
{
    ExportDialog dialog(records, m_unitUs(), measuredCarriersHz, m_window);
    if (!m_dialogs.confirmExport(dialog))
        return;
    const Format format = dialog.format();
    m_exportFileDialog->setNameFilters({QStringLiteral("%1 (*.%2)").arg(formatTitle(format), formatSuffix(format)),
                                        QStringLiteral("All files (*)")});
    // Gives a name typed without an extension the suffix of the chosen format.
    m_exportFileDialog->setDefaultSuffix(formatSuffix(format));
    if (m_exportFileDialog->directory().isEmpty())
        m_exportFileDialog->setDirectory(QDir::homePath());
    m_exportFileDialog->selectFile(dialog.baseName().isEmpty() ? QStringLiteral("Signal") : dialog.baseName());
    const QString path = m_dialogs.chooseSaveFile(*m_exportFileDialog);
    if (path.isEmpty())
        return;
    // Written as a saved record is: a failed export leaves the old file as it was.
    if (const std::optional<QString> failure = RecordCommands::saveFile(path, dialog.result().text))
        m_dialogs.message(QMessageBox::Critical, QStringLiteral("Error"), *failure);
}

bool FileCommands::eventFilter(QObject *watched, QEvent *event)
{
    // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both. Returning true
    // keeps the event from the window; a drag without local files falls through to the normal
    // handling.
    if (watched == m_window && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == m_window && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            // The lambda holds paths by reference, so m_run has to call it before returning, not
            // queue it for later.
            m_run([&] {
                openFiles(paths);
                m_list.focus();
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
