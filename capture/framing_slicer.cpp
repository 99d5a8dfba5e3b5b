/*
 * Steps the framing in chunks and looks at the clock after each one, so a slice ends at the first
 * look past its budget or when no complete record is left.
 */
#include "capture/framing_slicer.h"

#include <QElapsedTimer>

FramingSlicer::FramingSlicer(RecordFraming &framing, qint64 budgetNs, Clock clock)
    : m_framing(framing)
    , m_budgetNs(budgetNs)
    , m_clock(std::move(clock))
{
    if (!m_clock) {
        // The timer is static, so all slicers without a clock of their own share one, started at
        // first use.
        m_clock = [] {
            static const QElapsedTimer monotonic = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return monotonic.nsecsElapsed();
        };
    }
}

qsizetype FramingSlicer::runSlice(const Lister &list)
{
    const qint64 started = m_clock();
    qsizetype listed = 0;
    do {
        const QByteArrayList records = frameChunk();
        if (records.isEmpty())
            break;
        list(records);
        listed += records.size();
    } while (m_clock() - started < m_budgetNs);
    return listed;
}

QByteArrayList FramingSlicer::frameChunk()
{
    QByteArrayList records;
    while (records.size() < ChunkSize && m_framing.hasWork()) {
        if (!m_framing.StartFound()) {
            if (!m_framing.SzukacPoczatek())
                break;
        } else if (auto record = m_framing.SzukacKoniec()) {
            records.append(std::move(*record));
        } else {
            // No end marker yet: the unfinished record stays in the framing for a later slice.
            break;
        }
    }
    return records;
}
