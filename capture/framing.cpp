#include "capture/framing.h"

#include <cstring>

namespace {

constexpr char StartMarker = 's';
constexpr char EndMarker = 'e';

// A buffer emptied after a long record gives back memory above this size.
constexpr qsizetype KeptCapacity = qsizetype(1) << 20;

const char *find(const char *from, qsizetype size, char marker)
{
    if (size <= 0)
        return nullptr;
    return static_cast<const char *>(std::memchr(from, marker, size_t(size)));
}

} // namespace

void RecordFraming::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    compact();
    m_buffer.append(bytes.data(), bytes.size());
}

bool RecordFraming::SzukacPoczatek()
{
    const QByteArrayView text = ReceivedText();
    const char *start = find(text.data(), text.size(), StartMarker);
    if (!start) {
        // The bytes before an "s" are dropped when it comes anyway; dropping them now
        // keeps a noisy line from growing the buffer.
        consumeTo(m_buffer.size());
        return false;
    }
    consumeTo(start - m_buffer.constData() + 1);
    m_startFound = true;
    return true;
}

std::optional<QByteArray> RecordFraming::SzukacKoniec()
{
    const qsizetype from = m_readPos + m_scanned;
    const char *end = find(m_buffer.constData() + from, m_buffer.size() - from, EndMarker);
    if (!end) {
        // Resume after these bytes next time, so a record arriving in small pieces is
        // searched once, not once per piece.
        m_scanned = m_buffer.size() - m_readPos;
        return std::nullopt;
    }
    const qsizetype endPos = end - m_buffer.constData();
    QByteArray record(m_buffer.constData() + m_readPos, endPos - m_readPos);
    m_startFound = false;
    consumeTo(endPos + 1);
    return record;
}

bool RecordFraming::hasWork() const
{
    const qsizetype unconsumed = m_buffer.size() - m_readPos;
    return m_startFound ? m_scanned < unconsumed : unconsumed > 0;
}

QByteArrayView RecordFraming::ReceivedText() const
{
    return QByteArrayView(m_buffer).sliced(m_readPos);
}

void RecordFraming::consumeTo(qsizetype position)
{
    m_readPos = position;
    m_scanned = 0;
    if (m_readPos == m_buffer.size()) {
        // An ordinary buffer is kept for the next bytes; one grown by a long record is
        // given back.
        if (m_buffer.capacity() > KeptCapacity)
            m_buffer = QByteArray();
        else
            m_buffer.truncate(0);
        m_readPos = 0;
    }
}

void RecordFraming::compact()
{
    if (m_readPos == 0)
        return;
    const qsizetype unconsumed = m_buffer.size() - m_readPos;
    // Moving only once at least as many bytes were consumed as remain keeps the cost of
    // the moves linear in the bytes received.
    if (m_readPos < unconsumed)
        return;
    std::memmove(m_buffer.data(), m_buffer.constData() + m_readPos, size_t(unconsumed));
    m_buffer.truncate(unconsumed);
    m_readPos = 0;
    if (m_buffer.capacity() > KeptCapacity && m_buffer.capacity() > 4 * unconsumed)
        m_buffer.squeeze();
}
