#pragma once

#include <QObject>
#include <QScopeGuard>

#include <utility>

class QListView;

// The record list's one selected line. The program moves the selection quietly; only a
// change it did not make itself is announced as chosen, so a line is never drawn twice.
class RecordSelection : public QObject {
    Q_OBJECT
public:
    // The view's model must be set before: the selection model is the view's.
    explicit RecordSelection(QListView &view);

    // The selected row, -1 for none.
    int selectedRow() const;
    // Makes row the current and only selected line, as a click on it would: announced.
    void choose(int row);
    // Selects row without announcing it.
    void select(int row);
    // Runs change (a removal, a clearing) without announcing what the view selects
    // meanwhile: the view would pick a neighbour of a removed line itself.
    template <typename Change> void quietly(Change &&change)
    {
        const bool outer = std::exchange(m_quiet, true);
        const auto restore = qScopeGuard([&] { m_quiet = outer; });
        change();
    }

signals:
    // The selection changed by a hand other than the program's: the user's, a test's.
    void chosen();

private:
    QListView &m_view;
    bool m_quiet = false;
};
