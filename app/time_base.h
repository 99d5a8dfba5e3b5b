#pragma once

#include <QObject>

// The receiver's time unit: how many microseconds one count of a pulse width lasts. It
// is the user's setting, kept in the user's settings place (~/.config/Kesmora/Kesmora.conf
// on Linux) so it survives a restart. A TimeBase reads the stored value when it is made;
// parts of one program share one TimeBase so they all see a change. Needs only Qt Core.
class TimeBase : public QObject {
    Q_OBJECT
public:
    // Measured on the two sample records the receiver ships with.
    static constexpr double DefaultUnitUs = 23.2;
    // The range a user may set; the receiver's timer cannot count finer or coarser.
    static constexpr double MinimumUnitUs = 1.0;
    static constexpr double MaximumUnitUs = 1000.0;
    static constexpr int Decimals = 2;

    explicit TimeBase(QObject *parent = nullptr);

    // Microseconds per unit, with two decimals.
    double unitUs() const { return m_unitUs; }
    // Rounds to two decimals, clamps to the range, stores the value and tells if it
    // changed. A value that is not a number is ignored.
    void setUnitUs(double unitUs);

signals:
    void unitChanged(double unitUs);

private:
    double m_unitUs = DefaultUnitUs;
};
