/*
 * Builds the objects behind the list, session, sending and learning commands, lets them fill the
 * menus, and passes their signals on as its own. The window can thus listen to this one object.
 * The decoding controls and their menu must exist beforehand, and the list commands come before
 * the learning panel, which uses them.
 */
#include "app/window_commands.h"

#include "app/decoding_controls.h"
#include "app/learn_panel.h"
#include "app/list_commands.h"
#include "app/main_menu.h"
#include "app/record_list_view.h"
#include "app/send_commands.h"
#include "app/session_commands.h"
#include "journal/journal_store.h"

#include <QBoxLayout>
#include <QMenu>

WindowCommands::WindowCommands(const Window &w)
    : QObject(&w.window)
{
    DecodingControls &decoding = w.decoding;
    MainMenu &menu = *decoding.menu();
    m_list = new ListCommands(w.window, w.dialogs, w.records, w.list, w.selection, decoding.timeBase());
    // Kept because the list's and the session's commands share this one menu, the list's being
    // filled in first.
    QMenu *fileMenu = menu.menuBefore(QStringLiteral("&File"), menu.viewMenu());
    m_list->fillFileMenu(fileMenu);
    m_list->fillEditMenu(menu.menuBefore(QStringLiteral("&Edit"), menu.viewMenu()));

    // The reference row is passed as a getter and a setter, so it is read when needed and not
    // copied here. Both capture decoding by reference, which must outlive their use.
    m_sessions = new SessionCommands(w.window, w.dialogs, w.records, *decoding.information(),
                                     {[&decoding] { return decoding.referenceRow(); },
                                      [&decoding](int row) { decoding.setReferenceRow(row); }},
                                     Journal::defaultFolder());
    connect(&decoding, &DecodingControls::referenceRowChanged, m_sessions,
            &SessionCommands::keepReferenceRow);
    m_sessions->fillFileMenu(fileMenu);

    m_sending = new SendCommands(w.window, w.dialogs, w.records, w.selection, decoding.timeBase(),
                                 *decoding.information(), {w.serial, w.links});
    m_sending->fillMenu(menu.menuBefore(QStringLiteral("&Send"), menu.viewMenu()));

    m_learning =
        new LearnPanel(w.records, decoding.timeBase(), *m_list, w.dialogs, w.besideList.parentWidget());
    w.besideList.addWidget(m_learning);
    m_learning->fillMenu(menu);

    // Signals are connected to signals, so each is re-emitted unchanged. Appending can come from
    // three sources, emptying from the list or a session.
    connect(m_list, &ListCommands::recordsAppended, this, &WindowCommands::recordsAppended);
    connect(m_sessions, &SessionCommands::recordsAppended, this, &WindowCommands::recordsAppended);
    connect(m_sending, &SendCommands::recordsAppended, this, &WindowCommands::recordsAppended);
    connect(m_list, &ListCommands::emptied, this, &WindowCommands::emptied);
    connect(m_sessions, &SessionCommands::emptied, this, &WindowCommands::emptied);
    connect(m_list, &ListCommands::rowSelectedAfterDelete, this, &WindowCommands::rowSelectedAfterDelete);
    connect(m_list, &ListCommands::failed, this, &WindowCommands::failed);
}
