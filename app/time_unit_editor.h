#pragma once

#include <QDoubleSpinBox>

class TimeBase;

// Edits the receiver's time unit in µs per unit, two decimals; shows the unit whoever
// changes it (the user, or calibration).
class TimeUnitEditor : public QDoubleSpinBox {
    Q_OBJECT
public:
    TimeUnitEditor(TimeBase &timeBase, QWidget *parent = nullptr);
};
