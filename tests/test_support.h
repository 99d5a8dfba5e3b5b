#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QTest>

#include <grp.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

// What several test programs need alike: fixture files, a child process without root's
// rights, CPU time, and a way to let the event loop catch up before checking that
// nothing more happened.
// Writes bytes to path, making its folder first; true when every byte is written.
inline bool writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes, or a marker no fixture holds when it cannot be read, so that a
// comparison with what was expected fails and shows why.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a child process gave back: its exit code (-1 when it did not end by itself, or
// could not be started) and the bytes it reported.
struct ChildOutcome {
    int exitCode = -1;
    QByteArray report;
};

// The user and group nobody, who owns nothing of the test's.
constexpr uid_t Nobody = 65534;
// Exit code of a child that could not become nobody.
constexpr int ChildCouldNotDropRoot = 2;

// Runs work in a forked child, so that what it changes about its process (its user, its
// limits) touches nothing else in the test. With asNobody, a child of root first becomes
// the user nobody (uid and gid 65534), who may not read or write what root may. work
// fills the report and returns the child's exit code; the parent receives the report
// whole.
inline ChildOutcome runInChild(const std::function<int(QByteArray &report)> &work, bool asNobody)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return {};
    }
    if (child == 0) {
        ::close(ends[0]);
        QByteArray report = "could not drop root's rights";
        int code = ChildCouldNotDropRoot;
        if (!asNobody || ::geteuid() != 0
            || (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0)) {
            report.clear();
            code = work(report);
        }
        for (qsizetype sent = 0; sent < report.size();) {
            const ssize_t n = ::write(ends[1], report.constData() + sent, size_t(report.size() - sent));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(code);
    }

    ::close(ends[1]);
    ChildOutcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        outcome.report.append(buffer, n);
    }
    ::close(ends[0]);
    int status = 0;
    pid_t ended;
    do
        ended = ::waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    if (ended == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

// What open answers for a user without root's rights: run here for an ordinary user,
// in a child that becomes nobody when the test runs as root.
inline QString answerWithoutRoot(const std::function<QString()> &open)
{
    if (::geteuid() != 0)
        return open();
    const ChildOutcome child = runInChild(
        [&](QByteArray &report) {
            report = open().toUtf8();
            return 0;
        },
        true);
    return QString::fromUtf8(child.report);
}

// CPU time this process has used, to tell a busy loop from waiting.
inline double processCpuSeconds()
{
    timespec now;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU time the process uses while its event loop runs for ms: a program waiting for input
// uses next to none, a busy loop nearly all of it. The wait is the measurement itself.
inline double cpuSecondsWhileRunning(int ms)
{
    const double before = processCpuSeconds();
    QTest::qWait(ms);
    return processCpuSeconds() - before;
}

// Runs the event loop until an event posted now has been delivered. Whatever was already
// waiting (posted events, due timers, descriptors ready to read) has had its turn by
// then, so a check that nothing more happened need not guess how long to wait.
inline bool eventLoopCaughtUp()
{
    QObject marker;
    bool delivered = false;
    QMetaObject::invokeMethod(
        &marker, [&] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return delivered; });
}
