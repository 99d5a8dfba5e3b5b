#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Tests never read or write the user's own settings: before anything opens them, the
// settings place moves to a folder of its own that is removed when the test ends.
inline const bool temporarySettingsPlace = [] {
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    return folder.isValid();
}();

// Empties the program's settings, so that a test function starts from the defaults
// whatever the ones before it stored: called from init(). False if the place is not
// the test's own or the file cannot be written.
inline bool settingsReset()
{
    if (!temporarySettingsPlace)
        return false;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kesmora"),
                       QStringLiteral("Kesmora"));
    settings.clear();
    settings.sync();
    return settings.status() == QSettings::NoError;
}
