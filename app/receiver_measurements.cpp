/*
 * Collects up to two lines about a row, carrier and overflow, and hands them to the information
 * area's receiver section.
 */
#include "app/receiver_measurements.h"

#include "app/information_area.h"
#include "app/record_list_model.h"
#include "app/shown_record.h"

ReceiverMeasurements::ReceiverMeasurements(const RecordListModel &records, InformationArea &information)
    : m_records(records)
    , m_information(information)
{
}

void ReceiverMeasurements::show(int row)
{
    QStringList lines;
    // 38460 Hz reads as 38.5 kHz; zero or less adds no line.
    if (const int hz = m_records.carrierHzAt(row); hz > 0)
        lines += QStringLiteral("Carrier %1 kHz, measured by the receiver").arg(hz / 1000.0, 0, 'f', 1);
    if (m_records.overflowAt(row))
        lines += QStringLiteral("Receiver overflow: samples were lost; the capture is kept as received");
    // Called with an empty list too, when the row has neither.
    m_information.setLines(InformationSection::Receiver, lines);
}
