#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Journal {

// Appends entries to a journal file from a thread of its own, each batch written and
// synced to the disk before the next, so a crash or power cut loses at most the entry
// being written, and capture never waits for the disk. The first failure (a folder that
// cannot be written, a full disk) is reported once; later entries are dropped.
class JournalWriter : public QObject {
    Q_OBJECT
public:
    // Nothing is written before start(); entries appended until then wait for it.
    JournalWriter(const QString &path, const QByteArray &header, QObject *parent = nullptr);
    ~JournalWriter() override;

    // Creates the file (and its folder) on the writer's thread, starting with the header.
    // Connect to failed() first: a folder that cannot be written fails at once.
    void start();

    QString path() const { return m_path; }
    void append(const QByteArray &entry);
    // After start(): blocks until every entry appended so far is on the disk, or writing
    // has failed.
    void waitUntilWritten();

signals:
    // Emitted once, from the writer's thread; a receiver in another thread gets it queued.
    void failed(const QString &reason);

private:
    void run();
    bool writeAll(int fd, const QByteArray &bytes);
    void fail(const QString &reason);

    const QString m_path;
    const QByteArray m_header;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pending;
    // Entries taken from m_pending and not yet synced; at first, the header.
    int m_inFlight = 1;
    bool m_stopping = false;
    bool m_failed = false;
    std::thread m_thread;
};

} // namespace Journal
