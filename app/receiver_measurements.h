#pragma once

#include <QList>
#include <QPersistentModelIndex>

class InformationArea;
class QListWidget;
class QListWidgetItem;
struct Mode2Capture;

// What a kernel IR receiver measured for a line (its carrier, an overflow): kept beside
// the line as item data, never in its text, and said in the information area while the
// line is shown.
class ReceiverMeasurements {
public:
    ReceiverMeasurements(QListWidget &list, InformationArea &information);

    // Keeps what the capture measured with its line.
    void keep(QListWidgetItem *line, const Mode2Capture &capture);
    // A carrier some drivers report only after the signal: it belongs to the line kept last.
    void keepLateCarrier(int hz, int shownRow);

    // The carrier in Hz, 0 when none was measured; whether samples were lost.
    int carrierHzAt(int row) const;
    bool overflowAt(int row) const;
    QList<int> carriers() const;

    // Says what was measured for the shown row, or nothing.
    void show(int row);

private:
    QListWidget &m_list;
    InformationArea &m_information;
    QPersistentModelIndex m_lastLine;
};
