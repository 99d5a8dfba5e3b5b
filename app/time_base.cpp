#include "app/time_base.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr auto UnitKey = "TimeBase/unitUs";

// Named explicitly rather than from the application object, so the command-line tools
// and the window share the one file whatever their own names are.
std::unique_ptr<QSettings> userSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Kesmora"), QStringLiteral("Kesmora"));
}

double normalised(double unitUs)
{
    const double clamped = std::clamp(unitUs, TimeBase::MinimumUnitUs, TimeBase::MaximumUnitUs);
    return std::round(clamped * 100.0) / 100.0;
}

} // namespace

TimeBase::TimeBase(QObject *parent)
    : QObject(parent)
{
    bool ok = false;
    const double stored = userSettings()->value(QLatin1String(UnitKey)).toDouble(&ok);
    if (ok && std::isfinite(stored))
        m_unitUs = normalised(stored);
}

void TimeBase::setUnitUs(double unitUs)
{
    if (!std::isfinite(unitUs))
        return;
    const double value = normalised(unitUs);
    if (value == m_unitUs)
        return;
    m_unitUs = value;
    userSettings()->setValue(QLatin1String(UnitKey), value);
    emit unitChanged(value);
}
