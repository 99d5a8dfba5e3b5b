/*
 * Checks the advice given when a device may not be opened, the decoding of an ACL attribute and
 * the reading of a real file's rights. Most advice cases are made-up AccessFacts, which need no
 * device and no particular user: rootDevice gives the base, and the other helpers change a copy of
 * it. aclBytes builds the raw attributes that parseAcl has to accept or refuse.
 * inspectReadsBitsAndAcl joins the parts: it inspects a temporary file, gives it an ACL with
 * setfacl, inspects it again and passes those facts on for advice.
 */
#include "capture/device_access.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using DeviceAccess::AccessFacts;
using DeviceAccess::AclEntry;
using Kind = DeviceAccess::AclEntry::Kind;

// Lets AccessFacts be a column of advice_data and be fetched again in advice. The macro has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(DeviceAccess::AccessFacts)

namespace {

// The made-up facts do not need these ids to exist on the machine. Only Plugdev reaches a real
// file, and setfacl gets it as a number.
constexpr gid_t Tty = 5;
constexpr gid_t Dialout = 20;
constexpr gid_t Plugdev = 46;
constexpr uid_t Alice = 1000;

// A root-owned device and alice, who is in her own group only, asking to read it.
AccessFacts rootDevice(int mode, gid_t gid, const QString &group)
{
    AccessFacts facts;
    facts.mode = mode_t(mode);
    facts.ownerUid = 0;
    facts.ownerName = QStringLiteral("root");
    facts.groupGid = gid;
    facts.groupName = group;
    facts.userUid = Alice;
    facts.userName = QStringLiteral("alice");
    // The groups the running session holds are kept apart from those the account belongs to. They
    // are equal here; joinedLater makes them differ.
    facts.sessionGroups = {Alice};
    facts.memberGroups = {Alice};
    return facts;
}

// Asks for reading and writing instead of reading alone. Like the helpers below it takes the facts
// by value, so a shared base such as dialoutReads stays as it was.
AccessFacts writing(AccessFacts facts)
{
    facts.needWrite = true;
    return facts;
}

// Adds the group to the account but not to the session, as when a user has joined it since logging
// in.
AccessFacts joinedLater(AccessFacts facts, gid_t gid)
{
    facts.memberGroups << gid;
    return facts;
}

// Adds the group to both lists, so the rights it carries are already in force.
AccessFacts inSession(AccessFacts facts, gid_t gid)
{
    facts.sessionGroups << gid;
    facts.memberGroups << gid;
    return facts;
}

// The device root:root 0600 with an ACL beside it: the owning group's own entry, a named
// group, and the mask that the mode's group bits show.
AccessFacts withAcl(AccessFacts facts, int owningGroup, gid_t named, const QString &name, int namedRights,
                    int mask)
{
    // The mode passed in is replaced, which is why callers give rootDevice a 0. The mask takes the
    // place of the group bits: a mask of 4 gives 0640, whatever the owning group's own entry
    // allows.
    facts.mode = mode_t(0600 | (mask << 3));
    facts.acl = {{Kind::Owner, 0, 6, {}},
                 {Kind::OwningGroup, 0, owningGroup, {}},
                 {Kind::Group, named, namedRights, name},
                 {Kind::Mask, 0, mask, {}},
                 {Kind::Other, 0, 0, {}}};
    return facts;
}

// Builds the attribute from {tag, permissions, id} triples: a version of 4 bytes, then 8 bytes for
// each entry, all little-endian. No entries give the 4-byte header alone.
QByteArray aclBytes(const QList<std::array<quint32, 3>> &entries, quint32 version = 2)
{
    QByteArray bytes(4 + 8 * entries.size(), '\0');
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    qToLittleEndian<quint32>(version, out);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Each entry holds a 2-byte tag, 2 bytes of permissions and a 4-byte id. Entry 0 therefore
        // fills offsets 4, 6 and 8, and entry 1 offsets 12, 14 and 16.
        qToLittleEndian<quint16>(quint16(entries[i][0]), out + 4 + 8 * i);
        qToLittleEndian<quint16>(quint16(entries[i][1]), out + 6 + 8 * i);
        qToLittleEndian<quint32>(entries[i][2], out + 8 + 8 * i);
    }
    return bytes;
}

QString nameOfUser(uid_t uid)
{
    // getpwuid returns null for an unknown id and may reuse its storage at the next call, so the
    // name is copied out at once.
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString nameOfGroup(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString();
}

} // namespace

class TestDeviceAccess : public QObject {
    Q_OBJECT
private slots:
    void advice_data();
    void advice();
    void parseAcl_data();
    void parseAcl();
    void inspectReadsBitsAndAcl();
    void deviceOutOfSightNamesTheUsualGroups();
};

// Each row gives the facts, the phrases the advice must contain and those it must not. An empty
// list of absent phrases still leaves the check in advice() that root's group is not suggested.
void TestDeviceAccess::advice_data()
{
    QTest::addColumn<AccessFacts>("facts");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString udev = QStringLiteral("\"Device permissions\" in the README");
    const QString relogin = QStringLiteral("log out and log in again");
    const AccessFacts dialoutReads = rootDevice(0640, Dialout, QStringLiteral("dialout"));

    QTest::newRow("root's own device, 0600")
        << rootDevice(0600, 0, QStringLiteral("root"))
        << QStringList{QStringLiteral("Only its owner \"root\" may open"), udev}
        << QStringList{QStringLiteral("usermod")};
    // The group bits are 2, writing only, while reading is asked for. Joining tty would not help,
    // so the group must not even be mentioned.
    QTest::newRow("owning group may only write, as a pseudo-terminal")
        << rootDevice(0620, Tty, QStringLiteral("tty"))
        << QStringList{QStringLiteral("Only its owner \"root\""), udev}
        << QStringList{QStringLiteral("usermod"), QStringLiteral("tty")};
    // Here the group bits would allow reading, but the group is root's, so the advice is the same
    // as for 0600.
    QTest::newRow("root's group may read") << rootDevice(0640, 0, QStringLiteral("root"))
                                           << QStringList{QStringLiteral("Only its owner \"root\""), udev}
                                           << QStringList{QStringLiteral("usermod")};
    // With no bits at all not even the owner's class may read; root gets past the mode bits, so
    // the text speaks of root and not of the owner.
    QTest::newRow("no one but root, 0000")
        << rootDevice(0, Dialout, QStringLiteral("dialout"))
        << QStringList{QStringLiteral("Only root may open"), udev}
        << QStringList{QStringLiteral("usermod"), QStringLiteral("dialout")};
    QTest::newRow("owning group may read")
        << dialoutReads
        << QStringList{QStringLiteral("the group \"dialout\" that owns the device"),
                       QStringLiteral("sudo usermod -aG dialout $USER"), QStringLiteral("log in again")}
        << QStringList{udev};
    // The group has 4 and 6 is needed, so a group that helps a reader is no help here.
    QTest::newRow("owning group may read, writing needed")
        << writing(dialoutReads)
        << QStringList{QStringLiteral("Only its owner \"root\""), QStringLiteral("read and write")}
        << QStringList{QStringLiteral("usermod")};
    QTest::newRow("owning group may read and write, writing needed")
        << writing(rootDevice(0660, Dialout, QStringLiteral("dialout")))
        << QStringList{QStringLiteral("usermod -aG dialout $USER")} << QStringList{};
    // A group without a name is given to usermod by its number.
    QTest::newRow("a group without a name")
        << rootDevice(0640, 1234, QString()) << QStringList{QStringLiteral("usermod -aG 1234 $USER")}
        << QStringList{};
    // The account has the group already, so another usermod would change nothing; only a new
    // session picks it up.
    QTest::newRow("joined the owning group after logging in")
        << joinedLater(dialoutReads, Dialout)
        << QStringList{QStringLiteral("already in the group \"dialout\""), relogin}
        << QStringList{QStringLiteral("usermod")};
    QTest::newRow("another owner may read") <<
        [] {
            AccessFacts facts = rootDevice(0600, 0, QStringLiteral("root"));
            facts.ownerUid = 1001;
            facts.ownerName = QStringLiteral("bob");
            return facts;
        }() << QStringList{QStringLiteral("Only its owner \"bob\" may open")}
                                            << QStringList{QStringLiteral("usermod")};
    // The owner's bits decide for the owner, even where the group's would allow more. In 0040
    // alice gets nothing, and joining dialout would not change that.
    QTest::newRow("the user owns it without rights") <<
        [] {
            AccessFacts facts = rootDevice(0040, Dialout, QStringLiteral("dialout"));
            facts.ownerUid = Alice;
            facts.ownerName = QStringLiteral("alice");
            return facts;
        }() << QStringList{QStringLiteral("You own the device (as \"alice\")"), QStringLiteral("chmod u+r")}
                                                     << QStringList{QStringLiteral("usermod")};
    // The session holds dialout and 0640 lets it read, so the mode cannot explain the refusal and
    // neither usermod nor a new login is offered.
    QTest::newRow("the user's group may read: refused by something else")
        << inSession(dialoutReads, Dialout) << QStringList{QStringLiteral("something else refuses")}
        << QStringList{QStringLiteral("usermod"), relogin};

    // The mode comes out as 0640 with root as the owning group, yet the readable group is plugdev:
    // the 4 in the group bits is the mask, and the owning group's own entry is 0.
    const AccessFacts plugdevByAcl =
        withAcl(rootDevice(0, 0, QStringLiteral("root")), 0, Plugdev, QStringLiteral("plugdev"), 4, 4);
    QTest::newRow("an ACL entry lets a group read")
        << plugdevByAcl
        << QStringList{QStringLiteral("the group \"plugdev\", which an ACL entry lets open the device"),
                       QStringLiteral("usermod -aG plugdev $USER")}
        << QStringList{QStringLiteral("owns")};
    // An entry counts only as far as the mask allows: 6 & 0 = 0, so plugdev gains nothing.
    QTest::newRow("an ACL entry's rights cut by the mask")
        << withAcl(rootDevice(0, 0, QStringLiteral("root")), 0, Plugdev, QStringLiteral("plugdev"), 6, 0)
        << QStringList{QStringLiteral("Only its owner \"root\"")} << QStringList{QStringLiteral("usermod")};
    // The ACL names group 0 here. The rule against joining root's group holds for named entries as
    // well as for the owning group.
    QTest::newRow("an ACL entry for root's group")
        << withAcl(rootDevice(0, Dialout, QStringLiteral("dialout")), 0, 0, QStringLiteral("root"), 4, 4)
        << QStringList{QStringLiteral("Only its owner \"root\"")} << QStringList{QStringLiteral("usermod")};
    // The mask makes the mode 0640, which looks as if dialout could read. Its own entry is 0, so
    // advice drawn from the mode bits alone would be wrong.
    QTest::newRow("the owning group's ACL entry without rights, the mask with them")
        << withAcl(rootDevice(0, Dialout, QStringLiteral("dialout")), 0, Plugdev, QStringLiteral("plugdev"),
                   0, 4)
        << QStringList{QStringLiteral("Only its owner \"root\"")} << QStringList{QStringLiteral("dialout")};
    QTest::newRow("owning group and an ACL group may read: the owning one is named")
        << withAcl(rootDevice(0, Dialout, QStringLiteral("dialout")), 4, Plugdev, QStringLiteral("plugdev"),
                   4, 4)
        << QStringList{QStringLiteral("usermod -aG dialout $USER")} << QStringList{QStringLiteral("plugdev")};
    // dialout could read too, and in the row above it is the group named. A group the user has
    // already joined comes first, since a new login is then enough.
    QTest::newRow("joined the ACL's group after logging in")
        << joinedLater(withAcl(rootDevice(0, Dialout, QStringLiteral("dialout")), 4, Plugdev,
                               QStringLiteral("plugdev"), 4, 4),
                       Plugdev)
        << QStringList{QStringLiteral("already in the group \"plugdev\""), relogin}
        << QStringList{QStringLiteral("usermod")};
    QTest::newRow("in the ACL's group: refused by something else")
        << inSession(plugdevByAcl, Plugdev) << QStringList{QStringLiteral("something else refuses")}
        << QStringList{QStringLiteral("usermod")};
    // An entry for the user decides before any group is looked at. With 0 rights there, joining
    // plugdev would not help, so the advice turns to setfacl.
    QTest::newRow("an ACL entry for the user withholds reading")
        <<
        [&] {
            AccessFacts facts = plugdevByAcl;
            facts.acl.insert(1, AclEntry{Kind::User, Alice, 0, QStringLiteral("alice")});
            return facts;
        }()
        << QStringList{QStringLiteral("An ACL entry of the device for your user \"alice\""),
                       QStringLiteral("setfacl")}
        << QStringList{QStringLiteral("usermod")};
}

void TestDeviceAccess::advice()
{
    QFETCH(AccessFacts, facts);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString advice = DeviceAccess::permissionAdvice(facts);
    QVERIFY2(advice.startsWith(QStringLiteral("Permission denied. ")), qPrintable(advice));
    // Whatever the device, joining root's group is never the advice.
    QVERIFY2(!advice.contains(QStringLiteral("-aG root")), qPrintable(advice));
    // The failure message shows the whole advice, since the row's name alone does not tell what
    // was said instead.
    for (const QString &part : present)
        QVERIFY2(advice.contains(part), qPrintable(QStringLiteral("wanted \"%1\" in: %2").arg(part, advice)));
    for (const QString &part : absent)
        QVERIFY2(!advice.contains(part),
                 qPrintable(QStringLiteral("unwanted \"%1\" in: %2").arg(part, advice)));
}

// count matters only in valid rows; parseAcl returns before looking at it in the others.
void TestDeviceAccess::parseAcl_data()
{
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("count");

    // Entries that name no user or group carry 0xffffffff as their id. The order is the one in
    // which parseAcl expects the kinds back.
    const QList<std::array<quint32, 3>> full{{0x01, 6, 0xffffffff}, {0x02, 4, 1000},
                                             {0x04, 0, 0xffffffff}, {0x08, 6, 46},
                                             {0x10, 4, 0xffffffff}, {0x20, 0, 0xffffffff}};
    QTest::newRow("every kind of entry") << aclBytes(full) << true << 6;
    // An ACL without entries is valid and gives an empty list, which is not the same as a failed
    // parse.
    QTest::newRow("header only") << aclBytes({}) << true << 0;
    QTest::newRow("another version") << aclBytes(full, 1) << false << 0;
    // The full attribute has 4 + 6 × 8 = 52 bytes. Cutting 3 leaves the last entry with 5 of its
    // 8, and the whole attribute is refused, not just that entry.
    QTest::newRow("a cut entry") << aclBytes(full).chopped(3) << false << 0;
    QTest::newRow("an unknown tag") << aclBytes({{0x40, 4, 0}}) << false << 0;
    // The length is given because the second byte is zero and would otherwise end the string. Two
    // bytes are less than the 4 of the header.
    QTest::newRow("no header") << QByteArray("\x02\x00", 2) << false << 0;
}

void TestDeviceAccess::parseAcl()
{
    QFETCH(QByteArray, attribute);
    QFETCH(bool, valid);
    QFETCH(int, count);
    const auto entries = DeviceAccess::parseAcl(attribute);
    QCOMPARE(bool(entries), valid);
    if (!entries)
        return;
    QCOMPARE(entries->size(), count);
    // Only the row with every kind has six entries, so the fixed indexes below are valid there.
    if (count == 6) {
        const QList<Kind> kinds{Kind::Owner, Kind::User, Kind::OwningGroup,
                                Kind::Group, Kind::Mask, Kind::Other};
        for (int i = 0; i < count; ++i)
            QCOMPARE(entries->at(i).kind, kinds[i]);
        QCOMPARE(entries->at(1).id, 1000u);
        QCOMPARE(entries->at(1).permissions, 4);
        QCOMPARE(entries->at(3).id, 46u);
        QCOMPARE(entries->at(3).permissions, 6);
    }
}

void TestDeviceAccess::inspectReadsBitsAndAcl()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lirc0"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The mode is set by hand, since the umask has a say in the one the file is created with.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0620) == 0);

    std::optional<AccessFacts> facts = DeviceAccess::inspect(path, true);
    QVERIFY(facts);
    QCOMPARE(int(facts->mode), 0620);
    QCOMPARE(facts->ownerUid, ::geteuid());
    QCOMPARE(facts->ownerName, nameOfUser(::geteuid()));
    QCOMPARE(facts->groupGid, ::getegid());
    QCOMPARE(facts->groupName, nameOfGroup(::getegid()));
    // A file with nothing beyond its mode bits reports no ACL entries.
    QVERIFY(facts->acl.isEmpty());
    QCOMPARE(facts->userUid, ::geteuid());
    QVERIFY(facts->sessionGroups.contains(::getegid()));
    QVERIFY(facts->needWrite);

    const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
    if (setfacl.isEmpty())
        QSKIP("setfacl is not installed (Debian package acl), so no ACL can be given to the file");
    // Numeric ids, so the row needs no particular users or groups on the machine.
    QProcess process;
    process.start(setfacl, {QStringLiteral("-m"), QStringLiteral("u:4321:rw,g:%1:r").arg(Plugdev), path});
    QVERIFY(process.waitForFinished());
    // A file system without ACLs ends the test as skipped, not failed; the checks on the plain
    // mode above have run by then.
    if (process.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: %1")
                             .arg(QString::fromLocal8Bit(process.readAllStandardError()))));

    // The facts are a snapshot, so the file is inspected again after setfacl. This time only
    // reading is asked for, which the advice at the end depends on.
    facts = DeviceAccess::inspect(path, false);
    QVERIFY(facts);
    // The mode's group bits now show the mask: the union of the named entries and the group's.
    QCOMPARE(int(facts->mode), 0660);
    // An id of -1 stands for any id. It is used for the kinds that name no one, whose ids are not
    // checked here.
    const auto has = [&](Kind kind, quint32 id, int permissions) {
        for (const AclEntry &entry : std::as_const(facts->acl))
            if (entry.kind == kind && entry.permissions == permissions
                && (id == quint32(-1) || entry.id == id))
                return true;
        return false;
    };
    QVERIFY(has(Kind::Owner, quint32(-1), 6));
    QVERIFY(has(Kind::User, 4321, 6));
    // setfacl leaves the owning group's 2 as it was and works out the mask as 6 | 4 | 2 = 6. The
    // group bits of the mode therefore read 6 while the group itself has 2.
    QVERIFY(has(Kind::OwningGroup, quint32(-1), 2));
    QVERIFY(has(Kind::Group, Plugdev, 4));
    QVERIFY(has(Kind::Mask, quint32(-1), 6));
    QVERIFY(has(Kind::Other, quint32(-1), 0));
    for (const AclEntry &entry : std::as_const(facts->acl))
        if (entry.kind == Kind::Group)
            QCOMPARE(entry.name, nameOfGroup(Plugdev));

    // Seen by someone else, the read-only owning group does not count and the ACL's does.
    facts->userUid = 4322;
    // Both lists are replaced, or the groups of whoever runs the test would count. User 4322 is
    // then neither the named user 4321 nor in any group of the file. The owning group's 2 does not
    // allow reading, but plugdev's 4 under a mask of 6 does.
    facts->sessionGroups = {4322};
    facts->memberGroups = {4322};
    const QString advice = DeviceAccess::permissionAdvice(*facts);
    // Without a group 46 on the machine the advice has to give the number.
    const QString plugdev = nameOfGroup(Plugdev).isEmpty() ? QString::number(Plugdev) : nameOfGroup(Plugdev);
    QVERIFY2(advice.contains(QStringLiteral("usermod -aG %1 $USER").arg(plugdev)), qPrintable(advice));
    QVERIFY2(advice.contains(QStringLiteral("ACL entry")), qPrintable(advice));
}

// The device cannot be inspected, so the advice falls back on the groups passed in: all are
// listed, joined by "or", and the first goes into the command.
void TestDeviceAccess::deviceOutOfSightNamesTheUsualGroups()
{
    const QString advice =
        DeviceAccess::permissionAdvice(QStringLiteral("/nonexistent/kesmora/lirc0"), false,
                                       {QStringLiteral("video"), QStringLiteral("plugdev")});
    QVERIFY2(advice.startsWith(QStringLiteral("Permission denied. ")), qPrintable(advice));
    QVERIFY2(advice.contains(QStringLiteral("usually video or plugdev")), qPrintable(advice));
    QVERIFY2(advice.contains(QStringLiteral("usermod -aG video $USER")), qPrintable(advice));
}

// No window is needed, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDeviceAccess)
#include "tst_device_access.moc"
