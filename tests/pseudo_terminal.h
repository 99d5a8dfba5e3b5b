#pragma once

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

// A pseudo-terminal stands in for the receiver: the test writes on the master, the link
// opens the slave by its path.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios raw;
        ::tcgetattr(m_master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_master, TCSANOW, &raw);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_path = QString::fromLocal8Bit(::ttyname(m_slave));
    }
    ~PseudoTerminal()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0 && !m_path.isEmpty(); }
    QString path() const { return m_path; }
    int slave() const { return m_slave; }
    // The receiver's side, for a test that also reads what the program writes; non-blocking.
    int master() const { return m_master; }

    // Writes everything, letting the link read while the pseudo-terminal is full.
    bool write(QByteArrayView bytes)
    {
        QDeadlineTimer deadline(5000);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                if (deadline.hasExpired())
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        return true;
    }

    // Bytes waiting in the slave's input queue, whoever holds the slave open.
    int queued() const
    {
        int count = 0;
        return ::ioctl(m_slave, TIOCINQ, &count) == 0 ? count : -1;
    }
    // Waits, without running the event loop (so no link reads them), until at least
    // count bytes written on the master wait on the slave.
    bool waitUntilQueued(int count) const
    {
        QDeadlineTimer deadline(5000);
        while (queued() < count) {
            if (deadline.hasExpired())
                return false;
            const timespec pause{0, 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
        return true;
    }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Whether the slave is in exclusive mode (TIOCEXCL), as a locked serial port is.
    bool exclusive() const
    {
        int on = 0;
        return ::ioctl(m_slave, TIOCGEXCL, &on) == 0 && on != 0;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
