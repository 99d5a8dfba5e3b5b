#include "record_commands.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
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

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
                       info.isDir() ? QByteArray("<folder>") : contents(path));
    }
    return entries;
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
    QTest::newRow("over a longer file") << QByteArray("  40  ")
                                        << QByteArray(" 32769 5 32767 ").repeated(40) << qint64(6);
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
        QVERIFY(QFile::setPermissions(target,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        expectedPermissions = QFileInfo(target).permissions();
    }

    const std::optional<QString> error = RecordCommands::saveRecord(target, record);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));

    const QByteArray saved = contents(target);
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
    QTest::newRow("parent folder missing")
        << QStringLiteral("missing/Knopka.txt") << systemReason(ENOENT);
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

// The file size limit cuts the write short (EFBIG, with SIGXFSZ ignored). It is set in a
// child process, so that nothing else in the test is limited; the child reports the
// error message through a pipe and its exit code: 0 saved, 1 failed.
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

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        const std::optional<QString> error = RecordCommands::saveRecord(target, record);
        const QByteArray report = error ? error->toUtf8() : QByteArray();
        for (qsizetype sent = 0; sent < report.size();) {
            const ssize_t n = ::write(fds[1], report.constData() + sent, report.size() - sent);
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(error ? 1 : 0);
    }

    ::close(fds[1]);
    QByteArray report;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        report.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);

    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    const QString error = QString::fromUtf8(report);
    QVERIFY2(error.contains(QDir::toNativeSeparators(target)), qPrintable(error));
    QVERIFY2(error.contains(systemReason(EFBIG)), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestRecordCommands)
#include "tst_record_commands.moc"
