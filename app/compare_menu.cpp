#include "compare_menu.h"

CompareMenu::CompareMenu(QWidget *parent) : QMenu(QStringLiteral("C&ompare"), parent)
{
    setObjectName(QStringLiteral("CompareMenu"));
    setAccessibleName(QStringLiteral("Compare menu"));
    setReference = addCommand(QStringLiteral("Set as &reference"), QKeySequence(Qt::CTRL | Qt::Key_R));
    clearReference = addCommand(QStringLiteral("&Clear reference"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addSeparator();
    showReencoded = addCommand(QStringLiteral("Show re-&encoded"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    showReencoded->setCheckable(true);
    addSeparator();
    nextDifferentCode = addCommand(QStringLiteral("&Next different code"), QKeySequence(Qt::Key_F3));
}

QAction *CompareMenu::addCommand(const QString &text, const QKeySequence &key)
{
    QAction *action = addAction(text);
    action->setShortcut(key);
    // The menu bar sits inside the window: the keys work wherever the window has focus.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}
