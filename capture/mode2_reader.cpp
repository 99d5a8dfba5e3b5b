#include "capture/mode2_reader.h"

#include <QSocketNotifier>

#include <linux/lirc.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr int WordSize = sizeof(quint32);
// One wake-up reads at most this many chunks, so a flood cannot starve the window; the
// notifier fires again for the rest.
constexpr int ChunksPerWakeUp = 16;

} // namespace

Mode2Reader::Mode2Reader(int descriptor, QObject *parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_notifier(new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &Mode2Reader::readAvailable);
}

Mode2Reader::~Mode2Reader() = default;

void Mode2Reader::setTimeoutUs(quint32 timeoutUs)
{
    m_timeoutUs = timeoutUs;
}

bool Mode2Reader::isReading() const
{
    return m_notifier->isEnabled();
}

void Mode2Reader::stop()
{
    m_notifier->setEnabled(false);
}

void Mode2Reader::readAvailable()
{
    std::array<char, 4096> chunk;
    for (int round = 0; round < ChunksPerWakeUp && isReading(); ++round) {
        const ssize_t count = ::read(m_descriptor, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0)
            return end(count == 0 ? 0 : errno);
        m_partialWord.append(chunk.data(), count);
        const qsizetype whole = m_partialWord.size() - m_partialWord.size() % WordSize;
        // A handler may have stopped the reader; the words after that are not wanted.
        for (qsizetype at = 0; at < whole && isReading(); at += WordSize) {
            // The kernel writes each word in the machine's own byte order.
            quint32 word;
            std::memcpy(&word, m_partialWord.constData() + at, WordSize);
            take(word);
        }
        m_partialWord.remove(0, whole);
    }
}

void Mode2Reader::take(quint32 word)
{
    const quint32 value = LIRC_VALUE(word);
    switch (LIRC_MODE2(word)) {
    case LIRC_MODE2_PULSE:
        m_justEnded = false;
        addDuration(true, value);
        break;
    case LIRC_MODE2_SPACE:
        // A space longer than the device's timeout is the silence between two signals,
        // told late by a device that sends no timeout word.
        if (m_timeoutUs > 0 && value > m_timeoutUs)
            finishCapture();
        else
            addDuration(false, value);
        break;
    case LIRC_MODE2_TIMEOUT:
        finishCapture();
        break;
    case LIRC_MODE2_FREQUENCY:
        if (m_justEnded)
            emit carrierMeasured(int(value));
        else
            m_capture.carrierHz = int(value);
        break;
    case LIRC_MODE2_OVERFLOW:
        // The samples around it are lost: what came before is kept as it is, and the
        // signal after it starts a new capture.
        m_overflowPending = true;
        if (!m_capture.durationsUs.empty())
            finishCapture();
        break;
    default:
        break; // a kind of word this program does not know: skipped
    }
}

void Mode2Reader::addDuration(bool mark, quint32 us)
{
    auto &durations = m_capture.durationsUs;
    const bool lastIsMark = durations.size() % 2 == 1;
    if (durations.empty() && !mark)
        return; // silence before the first mark is no part of a signal
    if (us == 0)
        return;
    // Two durations of one kind in a row (a driver splitting a long one) are one.
    if (!durations.empty() && lastIsMark == mark)
        durations.back() += us;
    else
        durations.push_back(us);
}

void Mode2Reader::finishCapture()
{
    auto &durations = m_capture.durationsUs;
    if (durations.size() % 2 == 0 && !durations.empty())
        durations.pop_back(); // the trailing space is the silence that ended it
    if (durations.empty())
        return; // keeps a carrier or overflow for the signal still to come
    Mode2Capture done = std::move(m_capture);
    done.overflow = done.overflow || m_overflowPending;
    m_capture = {};
    m_overflowPending = false;
    m_justEnded = true;
    emit captured(done);
}

void Mode2Reader::end(int errorNumber)
{
    // Disabled first: a descriptor at its end stays readable, and a notifier left on
    // would wake the loop again and again.
    stop();
    finishCapture();
    emit ended(errorNumber);
}
