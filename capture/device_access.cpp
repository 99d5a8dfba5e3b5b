/*
 * Turns a failed open of a device node into text telling the user what stands in the way and what
 * to change. lircOpenFailure picks the text by errno value; for a refused permission, inspect
 * gathers owner, mode, ACL and group facts into one AccessFacts, and permissionAdvice reasons over
 * that snapshot alone. The advice first replays the kernel's access check with the groups the
 * process runs with, then asks which groups would get through and whether the user database
 * already lists the user in one. When the device cannot be examined, a general text naming the
 * usual groups takes its place.
 */
#include "capture/device_access.h"

#include <QFile>
#include <QtEndian>

#include <grp.h>
#include <linux/posix_acl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace DeviceAccess {

// A bare name such as "lirc0" becomes "/dev/lirc0", while "./lirc0" and absolute paths pass
// through unchanged.
QString devicePath(const QString &name)
{
    // QSerialPort's own rule, so both links read a typed name the same way.
    if (name.startsWith(u'/') || name.startsWith(u"./") || name.startsWith(u"../"))
        return name;
    return QStringLiteral("/dev/") + name;
}

// strerror may return a shared buffer that a later call overwrites, so its text is copied into a
// QString at once.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Null means the attribute is malformed; a bare header is valid and gives an empty list. Three
// entries, for example, take 4 + 3 * 8 = 28 bytes.
std::optional<QList<AclEntry>> parseAcl(const QByteArray &attribute)
{
    // The kernel's layout (linux/posix_acl_xattr.h): a little-endian version word, then
    // entries of tag (16 bits), permissions (16 bits) and id (32 bits).
    constexpr qsizetype HeaderSize = 4;
    constexpr qsizetype EntrySize = 8;
    constexpr quint32 Version = 2;
    const auto *bytes = reinterpret_cast<const uchar *>(attribute.constData());
    // The length is tested first, so the version word is read only when its four bytes exist, and
    // the loop below never meets a partial entry.
    if (attribute.size() < HeaderSize || (attribute.size() - HeaderSize) % EntrySize != 0
        || qFromLittleEndian<quint32>(bytes) != Version)
        return std::nullopt;
    QList<AclEntry> entries;
    for (qsizetype at = HeaderSize; at < attribute.size(); at += EntrySize) {
        AclEntry entry;
        switch (qFromLittleEndian<quint16>(bytes + at)) {
        case ACL_USER_OBJ:
            entry.kind = AclEntry::Kind::Owner;
            break;
        case ACL_USER:
            entry.kind = AclEntry::Kind::User;
            break;
        case ACL_GROUP_OBJ:
            entry.kind = AclEntry::Kind::OwningGroup;
            break;
        case ACL_GROUP:
            entry.kind = AclEntry::Kind::Group;
            break;
        case ACL_MASK:
            entry.kind = AclEntry::Kind::Mask;
            break;
        case ACL_OTHER:
            entry.kind = AclEntry::Kind::Other;
            break;
        default:
            // One unknown tag rejects the whole attribute, since a list with an entry left out
            // could give a wrong answer about access.
            return std::nullopt;
        }
        entry.permissions = qFromLittleEndian<quint16>(bytes + at + 2) & 7;
        // The id means something only for User and Group entries; the other kinds name nobody by
        // id.
        entry.id = qFromLittleEndian<quint32>(bytes + at + 4);
        entries << entry;
    }
    return entries;
}

namespace {

// These are the bit values of one rwx digit of the mode and of an ACL entry alike, so the same
// test serves both.
constexpr int Read = 4;
constexpr int Write = 2;

std::vector<char> lookupBuffer(int which)
{
    // sysconf returns -1 when the system states no size, hence the fallback.
    const long size = ::sysconf(which);
    return std::vector<char>(size > 0 ? size_t(size) : 16384);
}

// Empty when the uid has no entry or the lookup fails; the texts then show the number instead. The
// found name points into the local buffer, so it must be converted before returning.
QString userName(uid_t uid)
{
    std::vector<char> buffer = lookupBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd entry;
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer = lookupBuffer(_SC_GETGR_R_SIZE_MAX);
    group entry;
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

// The groups this process runs with; getgroups may leave out the effective group.
QList<gid_t> sessionGroups()
{
    QList<gid_t> groups{::getegid()};
    // With a size of 0, getgroups only reports how many groups there are.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> list(size_t(count), 0);
        // If this second call fails it returns -1, the loop runs zero times and the effective
        // group alone remains.
        const int got = ::getgroups(count, list.data());
        for (int i = 0; i < got; ++i)
            if (!groups.contains(list[size_t(i)]))
                groups << list[size_t(i)];
    }
    return groups;
}

// The groups the user database gives the user now: its primary group and every group
// that lists it.
QList<gid_t> memberGroups(uid_t uid)
{
    std::vector<char> buffer = lookupBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd entry;
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    int count = 32;
    std::vector<gid_t> list;
    // When the list is too small, getgrouplist returns -1 and puts the size it needs in count, so
    // the next attempt allocates that much. The limit on attempts ends the loop even if the call
    // keeps failing.
    for (int attempt = 0; attempt < 4; ++attempt) {
        list.assign(size_t(count), 0);
        // On success count is the number of groups written, which may be below the 32 allotted, so
        // only that part of the list is returned.
        if (::getgrouplist(found->pw_name, found->pw_gid, list.data(), &count) >= 0)
            return QList<gid_t>(list.begin(), list.begin() + count);
    }
    return {};
}

QList<AclEntry> readAcl(const QByteArray &native)
{
    const char *name = "system.posix_acl_access";
    // ENODATA: only the permission bits; ENOTSUP: a file system without ACLs.
    const ssize_t size = ::getxattr(native.constData(), name, nullptr, 0);
    // The first call asks only for the size. Errors and an empty attribute alike give an empty
    // list, which the checks below treat as a device with permission bits only.
    if (size <= 0)
        return {};
    QByteArray attribute(size, '\0');
    const ssize_t got = ::getxattr(native.constData(), name, attribute.data(), size_t(size));
    if (got <= 0)
        return {};
    // The ACL may have shrunk between the two calls; leftover zero bytes would spoil parseAcl's
    // length check.
    attribute.truncate(got);
    QList<AclEntry> entries = parseAcl(attribute).value_or(QList<AclEntry>());
    for (AclEntry &entry : entries) {
        if (entry.kind == AclEntry::Kind::User)
            entry.name = userName(entry.id);
        else if (entry.kind == AclEntry::Kind::Group)
            entry.name = groupName(entry.id);
    }
    return entries;
}

// Reading is always required, so the result is 4, or 6 when writing is needed too.
int needed(const AccessFacts &facts)
{
    return Read | (facts.needWrite ? Write : 0);
}

// All needed bits must be present: for read and write, permissions of 4 give 4 & 6 = 4, which is
// not 6, so they are refused.
bool grants(int permissions, const AccessFacts &facts)
{
    return (permissions & needed(facts)) == needed(facts);
}

// The first entry of that kind, for named entries the one with that id.
const AclEntry *findEntry(const AccessFacts &facts, AclEntry::Kind kind, std::optional<quint32> id = {})
{
    // The result points into facts.acl, so it is valid only as long as that list lives unchanged.
    for (const AclEntry &entry : facts.acl)
        if (entry.kind == kind && (!id || entry.id == *id))
            return &entry;
    return nullptr;
}

// With an ACL, its mask limits every entry but the owner's and the others'.
int maskOf(const AccessFacts &facts)
{
    const AclEntry *mask = findEntry(facts, AclEntry::Kind::Mask);
    // Without a mask entry, 7 leaves the permissions it is combined with untouched.
    return mask ? mask->permissions : 7;
}

int owningGroupPermissions(const AccessFacts &facts)
{
    // With an ACL the group bits of the mode show the mask; the ACL keeps the group's own.
    const AclEntry *own = findEntry(facts, AclEntry::Kind::OwningGroup);
    // With mode 0660, a mask of 6 and an owning group entry of 4, the mode's group digit reads 6,
    // yet the group really has 6 & 4 = 4.
    return own ? own->permissions & maskOf(facts) : (facts.mode >> 3) & 7;
}

// The kernel's check (acl(5), "Access check algorithm") for the user with these groups.
bool mayOpen(const AccessFacts &facts, const QList<gid_t> &groups)
{
    // The first class that matches the user decides. An owner under mode 0060 is refused here even
    // when the owning group, which the user may belong to, has both rights.
    if (facts.userUid == facts.ownerUid)
        return grants((facts.mode >> 6) & 7, facts);
    if (const AclEntry *user = findEntry(facts, AclEntry::Kind::User, facts.userUid))
        return grants(user->permissions & maskOf(facts), facts);
    // One matching group entry must grant everything by itself: a group with read and another with
    // write do not add up to both.
    bool inAGroupEntry = false;
    if (groups.contains(facts.groupGid)) {
        inAGroupEntry = true;
        if (grants(owningGroupPermissions(facts), facts))
            return true;
    }
    for (const AclEntry &entry : facts.acl) {
        if (entry.kind == AclEntry::Kind::Group && groups.contains(gid_t(entry.id))) {
            inAGroupEntry = true;
            if (grants(entry.permissions & maskOf(facts), facts))
                return true;
        }
    }
    // The others' bits count only for a user whom no group entry matched. A member of a refused
    // group stays refused even if others may open the device.
    return !inAGroupEntry && grants(facts.mode & 7, facts);
}

// An empty name means the gid has no entry in the group database, and the number is shown in its
// place.
struct GroupGrant {
    gid_t gid = 0;
    QString name;
    bool owning = false;

    QString shownName() const { return name.isEmpty() ? QString::number(gid) : name; }
};

// The groups whose members may open the device, the owning group first. Root's group is
// left out: joining it gives far more than one device.
QList<GroupGrant> groupsThatMayOpen(const AccessFacts &facts)
{
    QList<GroupGrant> found;
    if (facts.groupGid != 0 && grants(owningGroupPermissions(facts), facts))
        found << GroupGrant{facts.groupGid, facts.groupName, true};
    for (const AclEntry &entry : facts.acl)
        if (entry.kind == AclEntry::Kind::Group && entry.id != 0 && gid_t(entry.id) != facts.groupGid
            && grants(entry.permissions & maskOf(facts), facts))
            found << GroupGrant{gid_t(entry.id), entry.name, false};
    return found;
}

QString rightsText(const AccessFacts &facts)
{
    return facts.needWrite ? QStringLiteral("read and write it") : QStringLiteral("read it");
}

QString quoted(const QString &name, uint id)
{
    return QLatin1Char('"') + (name.isEmpty() ? QString::number(id) : name) + QLatin1Char('"');
}

// Ends the advice where joining a group would not help: the owner is judged by the owner bits
// alone, or no suitable group exists.
const QString UdevHint = QStringLiteral("A udev rule can give a group access to it (see \"Device "
                                        "permissions\" in the README).");

} // namespace

// stat needs search rights on the folders but none on the device itself, so this works for a
// device that refused to open. It follows symbolic links, so the facts describe the target.
std::optional<AccessFacts> inspect(const QString &path, bool needWrite)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0)
        return std::nullopt;
    AccessFacts facts;
    facts.mode = info.st_mode & 07777;
    facts.ownerUid = info.st_uid;
    facts.ownerName = userName(info.st_uid);
    facts.groupGid = info.st_gid;
    facts.groupName = groupName(info.st_gid);
    facts.acl = readAcl(native);
    // The effective uid is taken, as opening is checked against it and not against the real one.
    facts.userUid = ::geteuid();
    facts.userName = userName(facts.userUid);
    facts.sessionGroups = sessionGroups();
    facts.memberGroups = memberGroups(facts.userUid);
    facts.needWrite = needWrite;
    return facts;
}

// The cases follow the order of mayOpen, so the text names the rule that actually refused. Moving
// the group advice ahead of the owner or named user cases would recommend a membership that
// changes nothing.
QString permissionAdvice(const AccessFacts &facts)
{
    const QString head = QStringLiteral("Permission denied. ");
    if (mayOpen(facts, facts.sessionGroups))
        return head
               + QStringLiteral("The device's permission bits and ACL let your user %1, so "
                                "something else refuses: a security policy (AppArmor, SELinux) or "
                                "a file system mounted without device access (nodev).")
                     .arg(rightsText(facts));
    if (facts.userUid == facts.ownerUid)
        return head
               + QStringLiteral("You own the device (as %1), but its permission bits do not let "
                                "its owner %2; chmod u+%3 on it gives you the right until the "
                                "device is made again. %4")
                     .arg(quoted(facts.ownerName, facts.ownerUid), rightsText(facts),
                          QLatin1String(facts.needWrite ? "rw" : "r"), UdevHint);
    if (findEntry(facts, AclEntry::Kind::User, facts.userUid))
        return head
               + QStringLiteral("An ACL entry of the device for your user %1 does not let you %2; "
                                "its owner %3 can change it with setfacl.")
                     .arg(quoted(facts.userName, facts.userUid), rightsText(facts),
                          quoted(facts.ownerName, facts.ownerUid));

    const QList<GroupGrant> groups = groupsThatMayOpen(facts);
    // A group found here cannot be among the session's groups, or mayOpen would have succeeded
    // above. The user database therefore knows a membership this process does not run with.
    for (const GroupGrant &group : groups)
        if (facts.memberGroups.contains(group.gid))
            return head
                   + QStringLiteral("Your user is already in the group \"%1\", which may open the "
                                    "device, but this session started before it joined: log out "
                                    "and log in again (group membership is read at login).")
                         .arg(group.shownName());
    if (!groups.isEmpty()) {
        const GroupGrant &group = groups.first();
        const QString which = group.owning ? QStringLiteral("the group \"%1\" that owns the device")
                                           : QStringLiteral("the group \"%1\", which an ACL entry "
                                                            "lets open the device");
        // The inner arg fills the group name into the phrase first; the outer two-argument arg
        // then replaces both places in one pass, so a percent sign in a name is not taken for a
        // placeholder.
        return head
               + QStringLiteral("Your user must be a member of %1; add it (for example: sudo "
                                "usermod -aG %2 $USER) and log in again.")
                     .arg(which.arg(group.shownName()), group.shownName());
    }
    // Root is named when even the owner's bits fall short, since permission bits do not hold root
    // back.
    const bool ownerMay = grants((facts.mode >> 6) & 7, facts);
    const QString who = ownerMay ? QStringLiteral("its owner %1").arg(quoted(facts.ownerName, facts.ownerUid))
                                 : QStringLiteral("root");
    return head
           + QStringLiteral("Only %1 may open the device: no group you could join may %2. %3")
                 .arg(who, rightsText(facts), UdevHint);
}

// The first of usualGroups goes into the sample command, and the whole list is joined with "or" in
// the explanation.
QString permissionAdvice(const QString &path, bool needWrite, const QStringList &usualGroups)
{
    if (const std::optional<AccessFacts> facts = inspect(path, needWrite))
        return permissionAdvice(*facts);
    // A folder on the way that the user may not search hides the device itself.
    return QStringLiteral("Permission denied. Your user must be a member of the group that "
                          "owns the device (usually %1); add it (for example: sudo usermod -aG "
                          "%2 $USER) and log in again.")
        .arg(usualGroups.join(QStringLiteral(" or ")), usualGroups.value(0));
}

QString lircOpenFailure(const QString &path, int cause, bool needWrite, const QString &device)
{
    // Debian's udev rules give raw IR devices to one of these; the device itself tells which.
    static const QStringList usualGroups{QStringLiteral("video"), QStringLiteral("plugdev")};
    switch (cause) {
    case ENOENT:
        return QStringLiteral("there is no such device. Is the %1 plugged in and its driver loaded?")
            .arg(device);
    // Only a refused permission leads to a look at the device, made after the failed open, so the
    // advice reflects its state at that later moment.
    case EACCES:
    case EPERM:
        return permissionAdvice(path, needWrite, usualGroups);
    case ENODEV:
    case ENXIO:
        return QStringLiteral("the device is gone (unplugged or removed).");
    case EBUSY:
        return QStringLiteral("the device is in use by another program.");
    default:
        return systemReason(cause);
    }
}

} // namespace DeviceAccess
