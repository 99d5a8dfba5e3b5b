/*
 * Fills the Compare menu with its commands and their shortcuts, grouped by separators. The menu
 * holds only the actions: DecodingControls::bindMenu() connects the handlers through the public
 * pointers, so this constructor has to set them all first.
 */
#include "app/compare_menu.h"

#include "app/main_menu.h"

CompareMenu::CompareMenu(QWidget *parent)
    : QMenu(QStringLiteral("C&ompare"), parent)
{
    setObjectName(QStringLiteral("CompareMenu"));
    setAccessibleName(QStringLiteral("Compare menu"));
    setReference =
        MainMenu::addCommand(this, QStringLiteral("Set as &reference"), {QKeySequence(Qt::CTRL | Qt::Key_R)});
    clearReference = MainMenu::addCommand(this, QStringLiteral("&Clear reference"),
                                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)});
    addSeparator();
    showReencoded = MainMenu::addCommand(this, QStringLiteral("Show re-&encoded"),
                                         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)});
    // Checkable, so the action itself stores whether the signal is shown; it starts unchecked.
    showReencoded->setCheckable(true);
    addSeparator();
    nextDifferentCode =
        MainMenu::addCommand(this, QStringLiteral("&Next different code"), {QKeySequence(Qt::Key_F3)});
}
