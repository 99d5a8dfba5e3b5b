#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

struct ArrivedRecords;
class DecodingControls;
class LearnPanel;
class RecordListModel;
class RecordListView;
class RecordSelection;
class QWidget;

// Keeps the drawing on the list's line of interest: records that arrive are listed and the
// newest shown, a chosen line is drawn, a deletion's next line is shown. The drawing
// itself is the window's: draw(record) draws it and says whether it could.
class ListDisplay : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget &window;
        RecordListModel &records;
        RecordSelection &selection;
        RecordListView &list;
        DecodingControls &decoding;
        LearnPanel &learning;
    };
    ListDisplay(const Parts &parts, std::function<bool(const QByteArray &)> draw);

    // Records from either receiver are listed the same way; a kernel capture's carrier
    // and overflow are kept beside its line.
    void listArrived(const ArrivedRecords &arrived);
    // Only the newest record of a slice is selected and drawn: the others would be drawn
    // over before anyone could see them.
    void showNewest(const QByteArray &record);
    // The line selected after a deletion.
    void showRow(int row);
    void showSelected();
    // A carrier measured after its record was listed goes beside that line.
    void keepLateCarrier(int hz);
    void focusList();

private:
    Parts m_parts;
    std::function<bool(const QByteArray &)> m_draw;
};
