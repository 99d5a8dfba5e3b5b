/*
 * Keeps one folder path in the user's settings and falls back to the home folder when the stored
 * one is empty or no longer a directory.
 */
#include "app/remembered_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace RememberedFolder {

namespace {

constexpr auto FolderKey = "Files/lastFolder";

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kesmora"),
                     QStringLiteral("Kesmora"));
}

} // namespace

QString folder()
{
    const QString remembered = userSettings().value(QLatin1String(FolderKey)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QDir::homePath();
}

void rememberFileIn(const QString &filePath)
{
    // Stores the folder without the file name: "/a/b.txt" leaves "/a".
    userSettings().setValue(QLatin1String(FolderKey), QFileInfo(filePath).absolutePath());
}

} // namespace RememberedFolder
