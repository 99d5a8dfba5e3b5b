/*
 * Keeps the list, the selection, the drawing and the keyboard focus in step as records arrive or
 * another line is shown. The selection is set before the window's draw callback runs, because that
 * callback reads the selected row.
 */
#include "app/list_display.h"

#include "app/decoding_controls.h"
#include "app/learn_panel.h"
#include "app/record_list_model.h"
#include "app/record_list_view.h"
#include "app/record_selection.h"
#include "app/typing_focus.h"
#include "capture/capture_pump.h"

ListDisplay::ListDisplay(const Parts &parts, std::function<bool(const QByteArray &)> draw)
    : QObject(&parts.window)
    , m_parts(parts)
    , m_draw(std::move(draw))
{
}

void ListDisplay::listArrived(const ArrivedRecords &arrived)
{
    RecordListModel &records = m_parts.records;
    // Taken before the append, so it is the row of the first new line: with 4 lines listed, the
    // new ones start at row 4.
    const int firstNew = records.rowCount();
    if (arrived.capture)
        records.appendCapture(arrived.records.constFirst(), arrived.capture->carrierHz,
                              arrived.capture->overflow);
    else
        records.append(arrived.records);
    m_parts.learning.takePresses(firstNew);
    if (arrived.showNewest)
        showNewest(arrived.records.constLast());
}

void ListDisplay::showNewest(const QByteArray &record)
{
    m_parts.selection.select(m_parts.records.rowCount() - 1);
    m_parts.list.scrollToBottom();
    // A record never takes the keyboard from someone typing a port name or a unit.
    if (TypingFocus::mayMoveToList(m_parts.window))
        focusList();
    m_draw(record);
}

void ListDisplay::showRow(int row)
{
    if (m_draw(m_parts.records.recordAt(row)))
        focusList();
}

void ListDisplay::showSelected()
{
    if (const int row = m_parts.selection.selectedRow(); row >= 0)
        m_draw(m_parts.records.recordAt(row));
}

void ListDisplay::keepLateCarrier(int hz)
{
    // A negative row means no line took the carrier. The measurements are shown again only if the
    // line that took it is the selected one.
    if (const int row = m_parts.records.keepLateCarrier(hz);
        row >= 0 && row == m_parts.selection.selectedRow())
        m_parts.decoding.showMeasurements(row);
}

void ListDisplay::focusList()
{
    m_parts.list.setFocus();
}
