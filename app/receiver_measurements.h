#pragma once

class InformationArea;
class RecordListModel;

// Says in the information area what a kernel IR receiver measured for the shown line (its
// carrier, an overflow). The list's model keeps the measurements beside the line, never
// in its text.
class ReceiverMeasurements {
public:
    ReceiverMeasurements(const RecordListModel &records, InformationArea &information);

    // Says what was measured for the shown row, or nothing.
    void show(int row);

private:
    const RecordListModel &m_records;
    InformationArea &m_information;
};
