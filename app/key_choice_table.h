#pragma once

#include <QStringList>
#include <QTableWidget>

// The input key each exported signal stands for in a kernel keymap: one row a signal,
// its name and its key, which starts as the key the name stands for and may be typed
// over. An empty key takes the one the name stands for; with none, the export warns.
class KeyChoiceTable : public QTableWidget {
    Q_OBJECT
public:
    explicit KeyChoiceTable(QWidget *parent = nullptr);

    // The signals' names, in export order. Keys typed for a row stay with it.
    void setNames(const QStringList &names);
    // Each row's key, as typed or as its name gives it.
    QStringList keys() const;

signals:
    void keysChanged();

private:
    void keyEdited(QTableWidgetItem *item);

    // The key typed for each row, empty where none was typed.
    QStringList m_typed;
    bool m_filling = false;
};
