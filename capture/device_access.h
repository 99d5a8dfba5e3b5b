#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>

// What the serial and the kernel IR links share about opening a device node: how a bare
// name maps to a path, and what to tell a user who may not open it.
namespace DeviceAccess {

// A bare name such as "ttyS0" or "lirc0" lives in /dev; a path is taken as it is.
QString devicePath(const QString &name);

// The system's text for an errno value.
QString systemReason(int error);

// One entry of a POSIX access ACL, as the kernel keeps it.
struct AclEntry {
    enum class Kind { Owner, User, OwningGroup, Group, Mask, Other };
    Kind kind = Kind::Other;
    // The user's or group's id for User and Group entries; unused for the others.
    quint32 id = 0;
    // Read 4, write 2, execute 1, like one digit of the permission bits.
    int permissions = 0;
    // The user's or group's name for User and Group entries; empty when it has none.
    QString name;
};

// The entries of a "system.posix_acl_access" attribute; nothing when the bytes are not
// one (a wrong version, a cut entry, an unknown tag).
std::optional<QList<AclEntry>> parseAcl(const QByteArray &attribute);

// Everything that decides whether a user may open a device, and what to advise if not.
struct AccessFacts {
    mode_t mode = 0; // the permission bits
    uid_t ownerUid = 0;
    QString ownerName;
    gid_t groupGid = 0;
    QString groupName;
    QList<AclEntry> acl; // empty when the permission bits are the whole story
    uid_t userUid = 0;
    QString userName;
    // The groups this program runs with: those the user was in at login.
    QList<gid_t> sessionGroups;
    // The groups the user database names the user in now, which a new login would get.
    QList<gid_t> memberGroups;
    bool needWrite = false;
};

// The facts about the device at path and the user running this program; nothing when the
// device cannot be looked at.
std::optional<AccessFacts> inspect(const QString &path, bool needWrite);

// "Permission denied. ..." with advice that follows from the facts: the group (owning,
// or named by an ACL entry) to join when one may open the device, to log in again when
// the user joined it after logging in, else that only the owner may and a udev rule helps.
// Never a group with gid 0.
QString permissionAdvice(const AccessFacts &facts);

// The advice for the device at path; when it cannot be looked at, names the groups that
// usually own such devices (the first in the example command).
QString permissionAdvice(const QString &path, bool needWrite, const QStringList &usualGroups);

// Why a kernel IR device at path would not open, with what to do: plug it in, the group to
// join, or close the program that holds it. `device` names it for the advice ("receiver").
QString lircOpenFailure(const QString &path, int cause, bool needWrite, const QString &device);

} // namespace DeviceAccess
