/*
 * Ties a spin box to the shared TimeBase both ways: edits go to setUnitUs, and unitChanged brings
 * changes back.
 */
#include "app/time_unit_editor.h"

#include "app/time_base.h"

TimeUnitEditor::TimeUnitEditor(TimeBase &timeBase, QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(TimeBase::Decimals);
    setRange(TimeBase::MinimumUnitUs, TimeBase::MaximumUnitUs);
    setSingleStep(0.01);
    setPrefix(QStringLiteral("Unit "));
    setSuffix(QStringLiteral(" µs"));
    // Otherwise typing 23.2 would store 2 and then 23 on the way.
    setKeyboardTracking(false);
    setAccessibleName(QStringLiteral("Microseconds per unit"));
    setToolTip(QStringLiteral("How long one unit of the receiver lasts"));
    setValue(timeBase.unitUs());
    connect(this, &QDoubleSpinBox::valueChanged, &timeBase, &TimeBase::setUnitUs);
    connect(&timeBase, &TimeBase::unitChanged, this, [this](double unitUs) {
        // Keeps setValue from sending the value back to setUnitUs.
        const QSignalBlocker blocker(this);
        setValue(unitUs);
    });
}
