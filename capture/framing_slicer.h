#pragma once

#include "framing.h"

#include <QByteArrayList>

#include <functional>

// Frames a backlog in slices, so that a burst of records never holds the event loop
// for long. One slice frames up to sliceSize() records, hands them in order to the
// caller, who lists them, and times the whole: the next slice is sized so that it
// fits the time budget at the pace just seen. The caller returns to the event loop
// between slices and runs the next one while hasWork() holds.
class FramingSlicer {
public:
    // Monotonic nanoseconds.
    using Clock = std::function<qint64()>;
    using Lister = std::function<void(const QByteArrayList &records)>;

    // The window returns to its loop at least every 16 ms; the rest is left to painting,
    // to reading the line and to a machine that is busy with other work.
    static constexpr qint64 DefaultBudgetNs = 4'000'000;
    // Listing more at once gains little; the bound keeps one slice short when the
    // estimate is off, and its records from piling up in memory.
    static constexpr qsizetype MaxSliceSize = 1024;

    explicit FramingSlicer(RecordFraming &framing, qint64 budgetNs = DefaultBudgetNs,
                           Clock clock = {});

    // Frames the next slice and passes its records to list (not called for none).
    void runSlice(const Lister &list);
    bool hasWork() const { return m_framing.hasWork(); }
    qsizetype sliceSize() const { return m_sliceSize; }

private:
    void adapt(qsizetype listed, qint64 spentNs);

    RecordFraming &m_framing;
    qint64 m_budgetNs;
    Clock m_clock;
    // Small at first: how long a line takes to list is not known until one is listed.
    qsizetype m_sliceSize = 4;
    // Estimated nanoseconds to frame and list one record.
    double m_costNs = 0;
};
