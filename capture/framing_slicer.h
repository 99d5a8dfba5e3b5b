#pragma once

#include "capture/framing.h"

#include <QByteArrayList>

#include <functional>

// Frames a backlog in slices, so that a burst of records never holds the event loop
// for long. A slice hands the records it frames to the caller in small chunks, in
// order, and stops once its time budget is spent; the caller lists each chunk, shows
// the newest record once the slice is done, and returns to the event loop before the
// next slice.
//
// The budget bounds only the listing, which grows with the records; what the caller
// does once a slice (drawing, scrolling) costs the same for one record or a thousand.
class FramingSlicer {
public:
    // Monotonic nanoseconds.
    using Clock = std::function<qint64()>;
    using Lister = std::function<void(const QByteArrayList &records)>;

    // The window returns to its loop at least every 16 ms; the rest is left to drawing,
    // painting, reading the line, and a machine busy with other work.
    static constexpr qint64 DefaultBudgetNs = 4'000'000;
    // Records listed between two looks at the clock: few enough that a slice overruns
    // its budget by little, enough that a chunk's own cost to the list is shared.
    static constexpr qsizetype ChunkSize = 64;

    explicit FramingSlicer(RecordFraming &framing, qint64 budgetNs = DefaultBudgetNs, Clock clock = {});

    // Frames and lists one slice; returns how many records it listed. At least one
    // chunk is listed whatever it costs, so a slice always makes progress.
    qsizetype runSlice(const Lister &list);
    bool hasWork() const { return m_framing.hasWork(); }

private:
    QByteArrayList frameChunk();

    RecordFraming &m_framing;
    qint64 m_budgetNs;
    Clock m_clock;
};
