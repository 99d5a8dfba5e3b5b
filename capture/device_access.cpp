#include "capture/device_access.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace DeviceAccess {

QString devicePath(const QString &name)
{
    // QSerialPort's own rule, so both links read a typed name the same way.
    if (name.startsWith(u'/') || name.startsWith(u"./") || name.startsWith(u"../"))
        return name;
    return QStringLiteral("/dev/") + name;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> owningGroup(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    group entry;
    group *found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return QString::fromLocal8Bit(found->gr_name);
}

QString permissionAdvice(const std::optional<QString> &group, const QStringList &usualGroups)
{
    const QString example = group.value_or(usualGroups.value(0));
    const QString who = group ? QStringLiteral("the group \"%1\" that owns the device").arg(*group)
                              : QStringLiteral("the group that owns the device (usually %1)")
                                    .arg(usualGroups.join(QStringLiteral(" or ")));
    return QStringLiteral("Permission denied. Your user must be a member of %1; add it "
                          "(for example: sudo usermod -aG %2 $USER) and log in again.")
        .arg(who, example);
}

} // namespace DeviceAccess
