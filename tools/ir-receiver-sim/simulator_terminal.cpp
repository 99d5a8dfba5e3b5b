/*
 * Opens a pseudo-terminal pair, sets both ends raw and feeds bytes into the master for a reader of
 * the slave. open() must succeed before the other calls are of use. Writing never blocks inside
 * write() itself: writeAll() waits through StopSignals, so a stop signal can end it while no one
 * reads.
 */
#include "simulator_terminal.h"

#include "stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// Reads errno, so call it straight after the call that failed.
QString systemError(const char *what)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(what), reason);
}

// No line discipline may echo, translate or hold back bytes on either side.
bool makeRaw(int fd)
{
    termios settings;
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B57600);
    cfsetospeed(&settings, B57600);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

} // namespace

SimulatorTerminal::~SimulatorTerminal()
{
    // Each descriptor is -1 until opened, so this also tidies up after an open() that gave up
    // halfway.
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

std::optional<QString> SimulatorTerminal::open()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return systemError("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return systemError("unlocking the pseudo-terminal");
    char name[256];
    if (ptsname_r(m_master, name, sizeof name) != 0)
        return systemError("ptsname_r");
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return systemError(name);
    if (!makeRaw(m_master) || !makeRaw(m_slave))
        return systemError("setting the pseudo-terminal raw");
    // Stop signals are let in only during StopSignals::waitFor(). A blocking write() on a full
    // terminal would hold them off, so the master has to return EAGAIN instead.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return systemError("fcntl");
    return std::nullopt;
}

SimulatorTerminal::Write SimulatorTerminal::writeAll(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        // write() may take only part of the bytes; the loop goes on with the rest.
        const ssize_t written = ::write(m_master, bytes.data(), size_t(bytes.size()));
        if (written > 0) {
            bytes = bytes.sliced(written);
            continue;
        }
        StopSignals::Wait wait;
        // errno says something only after a negative result, so zero is tested first. A wait that
        // times out just leads to another try.
        if (written == 0 || errno == EAGAIN || errno == EINTR) {
            // The slave's input is full: nobody is reading. Wait for room.
            wait = StopSignals::waitFor(m_master, POLLOUT, 200ms);
        } else if (errno == EIO) {
            // Only seen while no end holds the slave; try again a little later.
            wait = StopSignals::waitFor(-1, 0, 100ms);
        } else {
            m_error = systemError("writing to the pseudo-terminal");
            return Write::Failed;
        }
        if (wait == StopSignals::Wait::Stopped)
            return Write::Stopped;
        if (wait == StopSignals::Wait::Failed) {
            m_error = systemError("ppoll");
            return Write::Failed;
        }
    }
    return Write::Done;
}

int SimulatorTerminal::unread() const
{
    // Asked of the slave, since its input queue is where written bytes wait for the reader.
    int count = 0;
    return ioctl(m_slave, TIOCINQ, &count) == 0 ? count : -1;
}
