/*
 * Ties a symbolic link to the lifetime of an object: create() makes it, and the destructor removes
 * it if it still holds the same target.
 */
#include "port_symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString failure(const QByteArray &path, const char *reason)
{
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(reason));
}

} // namespace

PortSymlink::~PortSymlink()
{
    if (m_path.isEmpty())
        return;
    // Only our own link goes: someone may have pointed the name elsewhere meanwhile.
    char target[4096];
    const ssize_t length = readlink(m_path.constData(), target, sizeof target);
    if (length >= 0 && QByteArray(target, length) == m_target)
        unlink(m_path.constData());
}

std::optional<QString> PortSymlink::create(const QByteArray &path, const QByteArray &target)
{
    struct stat status;
    // lstat() looks at the link itself, so one left dangling by an earlier run is found and
    // replaced too.
    if (lstat(path.constData(), &status) == 0) {
        if (!S_ISLNK(status.st_mode))
            return failure(path, "exists and is not a symbolic link; not replacing it");
        if (unlink(path.constData()) != 0)
            return failure(path, std::strerror(errno));
    }
    if (symlink(target.constData(), path.constData()) != 0)
        return failure(path, std::strerror(errno));
    // Set only on success: after a failed create() the destructor finds no path and removes
    // nothing.
    m_path = path;
    m_target = target;
    return std::nullopt;
}
