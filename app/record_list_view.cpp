/*
 * Sets up the list with its model, delegate and selection. The model must be set before
 * RecordSelection is made, since that connects to the selection model the view creates with it.
 */
#include "app/record_list_view.h"

#include "app/focus_ring.h"
#include "app/record_line_delegate.h"
#include "app/record_list_model.h"
#include "app/record_selection.h"

#include <QKeyEvent>

RecordListView::RecordListView(QWidget *parent)
    : QListView(parent)
    , m_records(new RecordListModel(this))
{
    setModel(m_records);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lines of one height let the view place a line without measuring the others.
    setUniformItemSizes(true);
    setItemDelegate(new RecordLineDelegate(this));
    m_selection = new RecordSelection(*this);
    new FocusRing(*this, *this);
}

void RecordListView::keyPressEvent(QKeyEvent *event)
{
    // Delete stops here and only emits the signal; the view itself removes no line.
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    QListView::keyPressEvent(event);
}
