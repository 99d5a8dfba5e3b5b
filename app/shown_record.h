#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class InformationArea;
class TimeBase;
class WaveformView;
namespace RecordReadout {
struct Analysis;
}

// Keeps the shown record decoded and tells the user about it: the decoding and totals in
// the information area and on the waveform's overlay, the pulse under the pointer, a
// measured interval, and calibration of the time unit. A record is decoded once when it
// is shown (and again only when the unit changes), never while painting.
class ShownRecord : public QObject {
    Q_OBJECT
public:
    ShownRecord(TimeBase &timeBase, InformationArea &information, WaveformView &view,
                QObject *parent = nullptr);
    ~ShownRecord() override;

    // The record just drawn, with the drawing's error if it could not be drawn whole.
    void show(const QByteArray &record, const std::optional<QString> &drawingError);
    // Nothing is shown.
    void clear();
    // Sets the unit from the shown record's protocol timings and says what it did.
    void calibrate();

    const RecordReadout::Analysis *analysis() const { return m_analysis.get(); }

signals:
    // Another analysis, or none, is shown.
    void shown();

private:
    void analyse();
    void showPointer(double x);
    void showPulse(int index);
    void showPointerLine(const QString &text);
    void showMeasurement();

    TimeBase &m_timeBase;
    InformationArea &m_information;
    WaveformView &m_view;
    std::shared_ptr<const RecordReadout::Analysis> m_analysis;
};
