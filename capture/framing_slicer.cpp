#include "framing_slicer.h"

#include <QElapsedTimer>

#include <algorithm>

FramingSlicer::FramingSlicer(RecordFraming &framing, qint64 budgetNs, Clock clock)
    : m_framing(framing), m_budgetNs(std::max<qint64>(budgetNs, 1)), m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            static QElapsedTimer monotonic = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return monotonic.nsecsElapsed();
        };
    }
}

void FramingSlicer::runSlice(const Lister &list)
{
    const qint64 started = m_clock();
    QByteArrayList records;
    while (records.size() < m_sliceSize && m_framing.hasWork()) {
        if (!m_framing.StartFound()) {
            if (!m_framing.SzukacPoczatek())
                break;
        } else if (auto record = m_framing.SzukacKoniec()) {
            records.append(std::move(*record));
        } else {
            break;
        }
    }
    if (records.isEmpty())
        return;
    list(records);
    adapt(records.size(), m_clock() - started);
}

void FramingSlicer::adapt(qsizetype listed, qint64 spentNs)
{
    // The cost of a record as the slowest recent slice saw it: a slow slice shrinks the
    // next one at once, while the estimate of a run of fast ones falls by a quarter a
    // slice, so the size grows back gently rather than swinging to and fro.
    const double cost = double(std::max<qint64>(spentNs, 1)) / double(listed);
    m_costNs = std::max(cost, m_costNs * 0.75);
    const double fitting = double(m_budgetNs) / m_costNs;
    m_sliceSize = fitting >= double(MaxSliceSize) ? MaxSliceSize : std::max<qsizetype>(qsizetype(fitting), 1);
}
