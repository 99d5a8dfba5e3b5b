#include "receiver_measurements.h"

#include "information_area.h"
#include "mode2_capture.h"

#include <QListWidget>

namespace {

// Beside RecordBytesRole (Qt::UserRole), which holds the line's bytes.
constexpr int CarrierHzRole = Qt::UserRole + 1;
constexpr int OverflowRole = Qt::UserRole + 2;

const QString Section = QStringLiteral("receiver");

} // namespace

ReceiverMeasurements::ReceiverMeasurements(QListWidget &list, InformationArea &information)
    : m_list(list), m_information(information)
{
}

void ReceiverMeasurements::keep(QListWidgetItem *line, const Mode2Capture &capture)
{
    if (capture.carrierHz > 0)
        line->setData(CarrierHzRole, capture.carrierHz);
    line->setData(OverflowRole, capture.overflow);
    m_lastLine = m_list.indexFromItem(line);
}

void ReceiverMeasurements::keepLateCarrier(int hz, int shownRow)
{
    if (!m_lastLine.isValid() || hz <= 0)
        return;
    m_list.model()->setData(m_lastLine, hz, CarrierHzRole);
    if (m_lastLine.row() == shownRow)
        show(shownRow);
}

int ReceiverMeasurements::carrierHzAt(int row) const
{
    const QListWidgetItem *line = m_list.item(row);
    return line ? line->data(CarrierHzRole).toInt() : 0;
}

bool ReceiverMeasurements::overflowAt(int row) const
{
    const QListWidgetItem *line = m_list.item(row);
    return line && line->data(OverflowRole).toBool();
}

QList<int> ReceiverMeasurements::carriers() const
{
    QList<int> carriers;
    for (int row = 0; row < m_list.count(); ++row)
        carriers += carrierHzAt(row);
    return carriers;
}

void ReceiverMeasurements::show(int row)
{
    QStringList lines;
    if (const int hz = carrierHzAt(row); hz > 0)
        lines += QStringLiteral("Carrier %1 kHz, measured by the receiver").arg(hz / 1000.0, 0, 'f', 1);
    if (overflowAt(row))
        lines += QStringLiteral("Receiver overflow: samples were lost; the capture is kept as received");
    m_information.setLines(Section, lines);
}
