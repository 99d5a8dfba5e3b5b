#include "records/record_commands.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first sample record, exactly as the receiver frames it.
const QByteArray sampleRecord1 =
    " 32964 190 32795 69 32796 21 32795 69 32796 22 32795 21 32793 23 32793 22 32795 21 32794 70 "
    "32796 21 32795 69 32794 24 32794 21 32795 21 32795 21 32795 21 32793 23 32794 21 32794 69 "
    "32795 23 32795 20 32795 22 32795 21 32793 22 32795 69 32795 70 32796 21 32795 69 32794 70 "
    "32796 69 32795 70 32796 70 32796 32767 ";

// Every byte value but the end marker, which a framed record never holds.
QByteArray everyByteButE()
{
    QByteArray bytes;
    for (int b = 0; b <= 0xFF; ++b) {
        if (b != 'e')
            bytes.append(char(b));
    }
    return bytes;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Everything below dir, by relative path: a failed save must change none of it and leave
// no temporary file behind.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        entries.insert(QDir(dir).relativeFilePath(path),
                       info.isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return entries;
}

// What a save run in a child process reported: its message, empty when it saved.
struct ChildSave {
    bool ran = false; // the child exited normally with 0 (saved) or 1 (failed)
    bool saved = false;
    QString error;
};

// Saves in a forked child, so that a file size limit (sizeLimit >= 0, cutting the write
// short with EFBIG as SIGXFSZ is ignored) or dropped privileges (asNobody, when running
// as root) touch nothing else in the test. The child reports the error message and its
// exit code: 0 saved, 1 failed.
ChildSave saveInChild(const QString &target, const QByteArray &record, int sizeLimit, bool asNobody)
{
    const ChildOutcome child = runInChild(
        [&](QByteArray &report) {
            if (sizeLimit >= 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 2;
            }
            const std::optional<QString> error = RecordCommands::saveRecord(target, record);
            report = error ? error->toUtf8() : QByteArray();
            return error ? 1 : 0;
        },
        asNobody);
    if (child.exitCode != 0 && child.exitCode != 1)
        return {};
    return {true, child.exitCode == 0, QString::fromUtf8(child.report)};
}

// The file's identity: a save that replaces the file gives a new one, one in place keeps it.
ino_t inode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class TestRecordCommands : public QObject {
    Q_OBJECT

private slots:
    void rowAfterDelete_data();
    void rowAfterDelete();
    void saveWritesExactBytes_data();
    void saveWritesExactBytes();
    void saveFailureKeepsFiles_data();
    void saveFailureKeepsFiles();
    void saveCutShortKeepsOldFile_data();
    void saveCutShortKeepsOldFile();
    void saveAsUserWithoutRoot_data();
    void saveAsUserWithoutRoot();
};

void TestRecordCommands::rowAfterDelete_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("expected");

    QTest::newRow("second of two selects the first") << 1 << 1 << 0;
    QTest::newRow("first of three selects the new first") << 0 << 2 << 0;
    QTest::newRow("middle row selects the row above") << 3 << 5 << 2;
    QTest::newRow("last row selects the new last") << 4 << 4 << 3;
    QTest::newRow("only row leaves nothing selected") << 0 << 0 << -1;
    QTest::newRow("stale index stays inside the list") << 9 << 2 << 1;
}

void TestRecordCommands::rowAfterDelete()
{
    QFETCH(int, deleted);
    QFETCH(int, rowsLeft);
    QFETCH(int, expected);

    QCOMPARE(RecordCommands::rowAfterDelete(deleted, rowsLeft), expected);
}

void TestRecordCommands::saveWritesExactBytes_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("existing"); // null: no file there yet
    QTest::addColumn<qint64>("expectedSize");

    QTest::newRow("first sample record") << sampleRecord1 << QByteArray() << qint64(311);
    QTest::newRow("empty record") << QByteArray("") << QByteArray() << qint64(0);
    QTest::newRow("every byte but e") << everyByteButE() << QByteArray() << qint64(255);
    QTest::newRow("over a longer file")
        << QByteArray("  40  ") << QByteArray(" 32769 5 32767 ").repeated(40) << qint64(6);
    QTest::newRow("empty over a file") << QByteArray("") << sampleRecord1 << qint64(0);
}

void TestRecordCommands::saveWritesExactBytes()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, existing);
    QFETCH(qint64, expectedSize);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Knopka.txt"));

    // Permissions to expect: an existing file keeps its own, a new one gets what any
    // newly created file gets here (not the owner-only mode of a temporary file).
    QFile::Permissions expectedPermissions;
    if (existing.isNull()) {
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(writeFile(plain, {}));
        expectedPermissions = QFileInfo(plain).permissions();
    } else {
        QVERIFY(writeFile(target, existing));
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        expectedPermissions = QFileInfo(target).permissions();
    }

    const std::optional<QString> error = RecordCommands::saveRecord(target, record);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));

    const QByteArray saved = readFile(target);
    QCOMPARE(saved.size(), expectedSize);
    QCOMPARE(saved, record);
    QCOMPARE(QFileInfo(target).permissions(), expectedPermissions);
}

void TestRecordCommands::saveFailureKeepsFiles_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");

    // Each folder holds the file "old.txt" and the folder "sub" before the save.
    QTest::newRow("parent is a regular file")
        << QStringLiteral("old.txt/Knopka.txt") << systemReason(ENOTDIR);
    QTest::newRow("parent folder missing") << QStringLiteral("missing/Knopka.txt") << systemReason(ENOENT);
    QTest::newRow("target is a folder") << QStringLiteral("sub") << QString();
}

void TestRecordCommands::saveFailureKeepsFiles()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("old.txt")), sampleRecord1));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("sub/inside.txt")), "  40  "));
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    const QString path = dir.filePath(target);
    const std::optional<QString> error = RecordCommands::saveRecord(path, sampleRecord1);

    QVERIFY(error);
    QVERIFY2(error->contains(QDir::toNativeSeparators(path)), qPrintable(*error));
    if (!reason.isEmpty())
        QVERIFY2(error->contains(reason), qPrintable(*error));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestRecordCommands::saveCutShortKeepsOldFile_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("sizeLimit");

    QTest::newRow("nothing fits") << sampleRecord1 << 0;
    QTest::newRow("part fits") << sampleRecord1 << 100;
    QTest::newRow("large record, part fits") << everyByteButE().repeated(400) << 20000;
}

// The file size limit cuts the write short (EFBIG): the temporary file is discarded and
// the old file stays as it was.
void TestRecordCommands::saveCutShortKeepsOldFile()
{
    QFETCH(QByteArray, record);
    QFETCH(int, sizeLimit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Knopka.txt"));
    const QByteArray old = QByteArray(" 32769 5 32767 ").repeated(10);
    QVERIFY(writeFile(target, old));
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    const ChildSave result = saveInChild(target, record, sizeLimit, false);

    QVERIFY(result.ran);
    QVERIFY(!result.saved);
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(target)), qPrintable(result.error));
    QVERIFY2(result.error.contains(systemReason(EFBIG)), qPrintable(result.error));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestRecordCommands::saveAsUserWithoutRoot_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("existingMode"); // "" no file, "rw" writable, "r" read-only
    QTest::addColumn<int>("sizeLimit");        // -1: none
    QTest::addColumn<QString>("outcome");      // "replaced", "in place", or the expected reason
    QTest::addColumn<bool>("oldContentKept");

    QTest::newRow("writable folder: file replaced whole") << true << "rw" << -1 << "replaced" << false;
    QTest::newRow("read-only folder, writable file: written in place")
        << false << "rw" << -1 << "in place" << false;
    QTest::newRow("read-only folder, cut short in place: reported")
        << false << "rw" << 100 << systemReason(EFBIG) << false;
    QTest::newRow("read-only folder, new file: refused") << false << "" << -1 << systemReason(EACCES) << true;
    QTest::newRow("read-only folder, read-only file: refused") << false << "r" << -1 << QString() << true;
}

// A user who may write a file in a folder where he may not create one can save over it.
// Run as "nobody" in a child, as root may write anywhere; the folder and file are made
// ready first with that user as owner where they should be writable.
void TestRecordCommands::saveAsUserWithoutRoot()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, existingMode);
    QFETCH(int, sizeLimit);
    QFETCH(QString, outcome);
    QFETCH(bool, oldContentKept);

    const bool root = ::geteuid() == 0;
    // Under /tmp, which every user can pass through.
    QTemporaryDir top(QStringLiteral("/tmp/kesmora-save-XXXXXX"));
    QVERIFY(top.isValid());
    QVERIFY(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::ExeOther));
    const QString folder = top.filePath(QStringLiteral("codes"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/Knopka.txt");
    const QByteArray old = QByteArray(" 32769 5 32767 ").repeated(30);
    if (!existingMode.isEmpty()) {
        QVERIFY(writeFile(target, old));
        QVERIFY(QFile::setPermissions(target, existingMode == QLatin1String("rw")
                                                  ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                  : QFile::ReadOwner | QFile::ReadOther));
        if (root)
            QCOMPARE(::chown(QFile::encodeName(target).constData(), Nobody, Nobody), 0);
    }
    const QFile::Permissions folderModes =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    if (folderWritable && root)
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), Nobody, Nobody), 0);
    QVERIFY(QFile::setPermissions(folder, folderWritable ? folderModes | QFile::WriteOwner : folderModes));
    // Without root the test's own user owns everything: let it clean up.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, folderModes | QFile::WriteOwner); });

    const QMap<QString, QByteArray> before = snapshot(folder);
    const ino_t oldInode = inode(target);
    const ChildSave result = saveInChild(target, sampleRecord1, sizeLimit, true);
    QVERIFY(result.ran);

    if (outcome == QLatin1String("replaced") || outcome == QLatin1String("in place")) {
        QVERIFY2(result.saved, qPrintable(result.error));
        QCOMPARE(readFile(target), sampleRecord1);
        // Nothing but the file itself: no temporary file left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Knopka.txt")});
        if (outcome == QLatin1String("replaced"))
            QVERIFY(inode(target) != oldInode);
        else
            QCOMPARE(inode(target), oldInode);
        return;
    }
    QVERIFY(!result.saved);
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(target)), qPrintable(result.error));
    QVERIFY2(result.error.contains(outcome), qPrintable(result.error));
    if (oldContentKept) {
        QCOMPARE(snapshot(folder), before);
    } else {
        // The old content is gone: the message must not let the user think it kept.
        QVERIFY2(result.error.contains(QStringLiteral("written in place")), qPrintable(result.error));
        QCOMPARE(readFile(target), sampleRecord1.left(sizeLimit));
    }
}

QTEST_GUILESS_MAIN(TestRecordCommands)
#include "tst_record_commands.moc"
