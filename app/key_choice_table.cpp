/*
 * Shows the exported signals in a two-column table and keeps the keys the user typed apart from
 * the cells. setNames() fills each row with its name and either the stored key or the one derived
 * from the name. An edit comes back through itemChanged to keyEdited(), which stores it by row and
 * emits keysChanged().
 */
#include "app/key_choice_table.h"

#include "formats/key_names.h"

#include <QHeaderView>

KeyChoiceTable::KeyChoiceTable(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setObjectName(QStringLiteral("ExportKeys"));
    setAccessibleName(QStringLiteral("Input key of each signal"));
    setHorizontalHeaderLabels({QStringLiteral("Signal"), QStringLiteral("Key (KEY_...)")});
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->hide();
    setTabKeyNavigation(false);
    // A few rows show at once; more scroll.
    setMaximumHeight(8 * verticalHeader()->defaultSectionSize());
    connect(this, &QTableWidget::itemChanged, this, &KeyChoiceTable::keyEdited);
}

void KeyChoiceTable::setNames(const QStringList &names)
{
    // setText() emits itemChanged at once; without this flag derived keys would be stored as typed
    // ones.
    m_filling = true;
    setRowCount(int(names.size()));
    // m_typed only grows, so a row that goes and returns gets its typed key back.
    while (m_typed.size() < names.size())
        m_typed += QString();
    // Items are changed in place: this runs while a key's edit is being reported.
    for (int row = 0; row < rowCount(); ++row) {
        if (!item(row, 0)) {
            auto *name = new QTableWidgetItem;
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            setItem(row, 0, name);
            setItem(row, 1, new QTableWidgetItem);
        }
        item(row, 0)->setText(names[row]);
        const QString typed = m_typed[row];
        item(row, 1)->setText(typed.isEmpty() ? IrFormats::keyNameFor(names[row]) : typed);
    }
    m_filling = false;
}

QStringList KeyChoiceTable::keys() const
{
    QStringList keys;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *key = item(row, 1);
        keys += key ? key->text().trimmed() : QString();
    }
    return keys;
}

void KeyChoiceTable::keyEdited(QTableWidgetItem *item)
{
    if (m_filling || item->column() != 1)
        return;
    // A cleared cell stores an empty string, so the next setNames() fills in the derived key
    // again.
    m_typed[item->row()] = item->text().trimmed();
    emit keysChanged();
}
