/*
 * Holds the analysis of the record on display and feeds it to the waveform view and the
 * information area, so that drawing and text rest on the same result. A new record or a changed
 * time unit builds a new analysis; pointer, cursor and measurement signals from the view are
 * turned into text.
 */
#include "app/shown_record.h"

#include "app/information_area.h"
#include "app/time_base.h"
#include "app/waveform_view.h"
#include "readout/record_readout.h"

namespace {

constexpr auto RecordSection = InformationSection::Record;
constexpr auto PointerSection = InformationSection::Pointer;
constexpr auto MeasureSection = InformationSection::Measure;
constexpr auto CalibrateSection = InformationSection::Calibrate;

} // namespace

ShownRecord::ShownRecord(TimeBase &timeBase, InformationArea &information, WaveformView &view,
                         QObject *parent)
    : QObject(parent)
    , m_timeBase(timeBase)
    , m_information(information)
    , m_view(view)
{
    // The measurement is written again even when no record is shown, as its text depends on the
    // unit too.
    connect(&m_timeBase, &TimeBase::unitChanged, this, [this] {
        if (m_analysis)
            analyse();
        showMeasurement();
    });
    connect(&m_view, &WaveformView::pointerMoved, this, &ShownRecord::showPointer);
    connect(&m_view, &WaveformView::cursorMoved, this, &ShownRecord::showPulse);
    connect(&m_view, &WaveformView::pointerLeft, this,
            [this] { m_information.clearSection(PointerSection); });
    connect(&m_view, &WaveformView::measured, this, &ShownRecord::showMeasurement);
    connect(&m_view, &WaveformView::measurementCleared, this, &ShownRecord::showMeasurement);
}

ShownRecord::~ShownRecord() = default;

void ShownRecord::show(const QByteArray &record, const std::optional<QString> &drawingError)
{
    // Showing the same record again does nothing, unless the unit or the drawing error differs.
    if (m_analysis && m_analysis->record == record && m_analysis->unitUs == m_timeBase.unitUs()
        && m_analysis->error == drawingError)
        return;
    m_analysis = std::make_shared<RecordReadout::Analysis>(
        RecordReadout::analyse(record, m_timeBase.unitUs(), drawingError));
    // A calibration result belongs to what was shown before, so it goes with each new analysis.
    m_information.clearSection(CalibrateSection);
    m_information.setLines(RecordSection, RecordReadout::describe(*m_analysis));
    m_view.setAnalysis(m_analysis);
    emit shown();
}

void ShownRecord::analyse()
{
    // Needs an analysis to be present. Record and error are copied out first because reset may
    // free them, and the reset makes sure show does not return early.
    const QByteArray record = m_analysis->record;
    const std::optional<QString> error = m_analysis->error;
    m_analysis.reset();
    show(record, error);
}

void ShownRecord::clear()
{
    m_analysis.reset();
    m_information.clearSection(RecordSection);
    m_information.clearSection(PointerSection);
    m_information.clearSection(CalibrateSection);
    // An interval measured on a record that is gone means nothing.
    m_view.clearMeasurement();
    m_view.setAnalysis(nullptr);
    emit shown();
}

void ShownRecord::calibrate()
{
    if (!m_analysis) {
        m_information.setLine(CalibrateSection, QStringLiteral("Calibrate: no record shown"));
        return;
    }
    const std::optional<double> unitUs = IrDecode::calibrateUnit(m_analysis->record, m_timeBase.unitUs());
    if (!unitUs) {
        m_information.setLine(CalibrateSection,
                              QStringLiteral("Calibrate: the record decodes as no known protocol"));
        return;
    }
    // The order matters: a changed unit runs analyse and show at once, and show clears the
    // calibrate section. Written earlier, the result would be wiped.
    m_timeBase.setUnitUs(*unitUs);
    m_information.setLine(
        CalibrateSection,
        QStringLiteral("Calibrated: unit %1 µs").arg(QString::number(m_timeBase.unitUs(), 'f', 2)));
}

void ShownRecord::showPointer(double x)
{
    if (m_analysis)
        showPointerLine(RecordReadout::pointerText(*m_analysis, x));
}

// The keyboard's cursor is read as the pointer is, in the same line.
void ShownRecord::showPulse(int index)
{
    // A negative index names no pulse and would become a huge number as size_t.
    if (m_analysis && index >= 0)
        showPointerLine(RecordReadout::pulseText(*m_analysis, std::size_t(index)));
}

void ShownRecord::showPointerLine(const QString &text)
{
    if (text.isEmpty())
        m_information.clearSection(PointerSection);
    else
        m_information.setLine(PointerSection, text);
}

// Asks the view for its present interval, so the same method serves a new measurement, a cleared
// one and a changed unit.
void ShownRecord::showMeasurement()
{
    const auto measurement = m_view.measurement();
    if (!measurement)
        return m_information.clearSection(MeasureSection);
    m_information.setLine(MeasureSection, RecordReadout::intervalText(measurement->first, measurement->second,
                                                                      m_timeBase.unitUs()));
}
