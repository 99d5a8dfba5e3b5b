/*
 * Queues entries in memory and writes them to a file from one worker thread. append() only adds to
 * m_pending under the mutex; run() takes all that is queued, writes and syncs it, then reports it
 * done by zeroing m_inFlight. The worker and waitUntilWritten() sleep on the same condition
 * variable, so each change is announced with notify_all. A failure ends the worker for good.
 */
#include "journal/journal_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Journal {

JournalWriter::JournalWriter(const QString &path, const QByteArray &header, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_header(header)
{
}

void JournalWriter::start()
{
    // The thread stays joinable until the destructor joins it, so a second start() does nothing,
    // even after a failure.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

JournalWriter::~JournalWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // run() leaves its loop only once the queue is empty, so entries still pending are written
    // before the join returns. The join must come before the members the thread uses are
    // destroyed.
    if (m_thread.joinable())
        m_thread.join();
}

void JournalWriter::append(const QByteArray &entry)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return;
        m_pending.push_back(entry);
    }
    m_changed.notify_all();
}

void JournalWriter::waitUntilWritten()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: a batch leaves m_pending before it is on the disk, and
    // m_inFlight covers that gap.
    m_changed.wait(lock, [this] { return m_failed || (m_pending.empty() && m_inFlight == 0); });
}

bool JournalWriter::writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // A signal interrupted the call before it wrote anything, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may be partial: if 60 of 100 bytes went out, the next call starts at offset 60
        // with 40 left.
        written += n;
    }
    return true;
}

void JournalWriter::fail(const QString &reason)
{
    // Reported before anyone waiting is woken, so a waiter that returns has seen it.
    emit failed(reason);
    {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_pending.clear();
        m_inFlight = 0;
    }
    m_changed.notify_all();
}

void JournalWriter::run()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("cannot create the folder %1").arg(folder));
        return;
    }
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(QStringLiteral("cannot write %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    QByteArray batch = m_header;
    for (;;) {
        if (!batch.isEmpty()) {
            if (!writeAll(fd, batch) || ::fdatasync(fd) != 0) {
                // Saved first, because close() may change errno before the message is built.
                const int error = errno;
                ::close(fd);
                fail(QStringLiteral("cannot write %1: %2")
                         .arg(m_path, QString::fromLocal8Bit(std::strerror(error))));
                return;
            }
        }
        std::unique_lock lock(m_mutex);
        m_inFlight = 0;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty())
            break;
        // Whatever arrived while the last batch was synced goes in one write and one sync.
        batch.clear();
        while (!m_pending.empty()) {
            batch += m_pending.front();
            m_pending.pop_front();
            ++m_inFlight;
        }
    }
    ::close(fd);
}

} // namespace Journal
