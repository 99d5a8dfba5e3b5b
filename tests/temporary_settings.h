#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

// Tests never read or write the user's own settings: before anything opens them, the
// settings place moves to a folder of its own that is removed when the test ends.
// Settings written inside one test program stay for its later cases.
inline const bool temporarySettingsPlace = [] {
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    return folder.isValid();
}();
