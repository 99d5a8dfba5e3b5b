#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CompareMenu;
class InformationArea;
class LineTags;
class MainMenu;
class QListView;
class QWidget;
class ReceiverMeasurements;
class RecordListModel;
class RecordSelection;
class ReferenceComparison;
class ShownRecord;
class TimeBase;
class TimeUnitEditor;
class UserDialogs;
class WaveformView;

// What the window tells about records beside drawing them: the menu bar's View, Decode
// and Compare commands, the time unit, the information area with the shown record's
// decoding and what the receiver measured for it, the code tags on the list's lines and
// the comparison with a reference. Built on the button panel, right of its buttons.
class DecodingControls : public QObject {
    Q_OBJECT
public:
    DecodingControls(QWidget &panel, WaveformView &view, RecordListModel &records, QListView &list,
                     RecordSelection &selection, UserDialogs &dialogs);
    ~DecodingControls() override;

    MainMenu *menu() const { return m_menu; }
    TimeBase &timeBase() const { return *m_timeBase; }
    TimeUnitEditor *unitEditor() const { return m_unitEditor; }
    InformationArea *information() const { return m_information; }

    // The record just drawn at row (-1 for none), with the drawing's error if it could
    // not be drawn whole.
    void show(const QByteArray &record, const std::optional<QString> &drawingError, int row);
    // Nothing is shown.
    void clear();
    // Says again what the receiver measured for row, after a late measurement.
    void showMeasurements(int row);
    // The reference line for comparing: its row, -1 for none; setting it to a row the
    // list does not have leaves it as it is.
    int referenceRow() const;
    void setReferenceRow(int row);

signals:
    // A menu command failed with an error nothing else reported.
    void failed(const QString &message);
    // The reference line for comparing is now the one at row, -1 for none.
    void referenceRowChanged(int row);

private:
    void bindMenu(WaveformView &view, UserDialogs &dialogs);

    RecordSelection &m_selection;
    MainMenu *m_menu;
    CompareMenu *m_compareMenu;
    TimeBase *m_timeBase;
    TimeUnitEditor *m_unitEditor;
    InformationArea *m_information;
    std::unique_ptr<ReceiverMeasurements> m_measurements;
    ShownRecord *m_shown;
    LineTags *m_lineTags;
    ReferenceComparison *m_comparison;
};
