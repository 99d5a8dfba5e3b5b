/*
 * Reads and moves the view's selection through its selection model, and passes a change on as
 * chosen unless m_quiet is set.
 */
#include "app/record_selection.h"

#include <QItemSelectionModel>
#include <QListView>

RecordSelection::RecordSelection(QListView &view)
    : QObject(&view)
    , m_view(view)
{
    connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_quiet)
            emit chosen();
    });
}

int RecordSelection::selectedRow() const
{
    const auto selected = m_view.selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void RecordSelection::choose(int row)
{
    // As a single-selection list selects the current line: it alone.
    m_view.selectionModel()->setCurrentIndex(m_view.model()->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect);
}

void RecordSelection::select(int row)
{
    // selectionChanged arrives while choose is still running, so m_quiet is still set when the
    // constructor's lambda checks it.
    quietly([&] { choose(row); });
}
