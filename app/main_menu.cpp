/*
 * Builds the menu bar with its View and Decode menus and makes actions for the window's commands.
 * Entries added with addCommand come from makeAction, so they share its shortcut rules. The
 * actions are only created here; connecting them is left to their users.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>

MainMenu::MainMenu(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenu"));
    setAccessibleName(QStringLiteral("Menu bar"));
    // Belongs to the window's own layout, never moved into a desktop's global menu.
    setNativeMenuBar(false);

    m_view = addMenu(QStringLiteral("&View"));
    m_view->setObjectName(QStringLiteral("ViewMenu"));
    // On many keyboards plus needs Shift, so Ctrl with the equals key zooms in as well.
    zoomIn = addCommand(m_view, QStringLiteral("Zoom &in"),
                        {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOut = addCommand(m_view, QStringLiteral("Zoom &out"), {QKeySequence::ZoomOut});
    fit = addCommand(m_view, QStringLiteral("&Fit"), {QKeySequence(Qt::CTRL | Qt::Key_9)});
    actualSize = addCommand(m_view, QStringLiteral("&Actual size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    m_view->addSeparator();
    showOverlay =
        addCommand(m_view, QStringLiteral("Show &overlay"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
    showOverlay->setCheckable(true);
    showOverlay->setChecked(true);

    m_decode = addMenu(QStringLiteral("&Decode"));
    m_decode->setObjectName(QStringLiteral("DecodeMenu"));
    calibrate = addCommand(m_decode, QStringLiteral("&Calibrate unit"),
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
    setTimeUnit = addCommand(m_decode, QStringLiteral("Set time &unit"),
                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)});
}

void MainMenu::actionEvent(QActionEvent *event)
{
    // The base class goes first, so that the size hint already counts the entry added or removed.
    // Only the width follows it.
    QMenuBar::actionEvent(event);
    resize(sizeHint().width(), height());
}

QMenu *MainMenu::menuBefore(const QString &title, QMenu *before)
{
    // Titles are compared with their ampersand, so "&File" and "File" would be two menus.
    for (QAction *action : actions()) {
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    }
    auto *menu = new QMenu(title, this);
    // Without a menu to stand before, the new one goes to the end of the bar.
    insertMenu(before ? before->menuAction() : nullptr, menu);
    return menu;
}

QAction *MainMenu::makeAction(QObject *parent, const QString &text, const QList<QKeySequence> &keys,
                              const char *objectName)
{
    auto *action = new QAction(text, parent);
    if (objectName)
        action->setObjectName(QString::fromLatin1(objectName));
    QList<QKeySequence> shortcuts = keys;
    // Callers pass an empty sequence for a command without keys; dropping it leaves no shortcut to
    // register.
    shortcuts.removeAll(QKeySequence());
    action->setShortcuts(shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

QAction *MainMenu::addCommand(QMenu *menu, const QString &text, const QList<QKeySequence> &keys)
{
    QAction *action = makeAction(menu, text, keys);
    menu->addAction(action);
    return action;
}
