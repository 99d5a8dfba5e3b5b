#include "capture/capture_pump.h"

#include "capture/receiver_links.h"
#include "capture/serial_link.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

CapturePump::CapturePump(SerialLink &serial, ReceiverLinks &receivers, Hooks hooks, QObject *parent,
                         qint64 sliceBudgetNs, FramingSlicer::Clock clock)
    : QObject(parent)
    , m_serial(serial)
    , m_hooks(std::move(hooks))
    , m_slicer(m_framing, sliceBudgetNs, std::move(clock))
{
    connect(&serial, &SerialLink::RxChar, this,
            [this](qint64 count) { m_hooks.run([&] { ComPort1RxChar(count); }); });
    connect(&receivers, &ReceiverLinks::captured, this,
            [this](const Mode2Capture &capture) { m_hooks.run([&] { takeKernelCapture(capture); }); });
}

void CapturePump::ComPort1RxChar(qint64 count)
{
    // Declared first so it runs last: the pass is scheduled once Receiving is clear.
    const auto scheduleAfter = qScopeGuard([this] { scheduleFraming(); });
    const QScopedValueRollback receiving(Receiving, true);
    while (count > 0) {
        const qint64 wanted = std::min<qint64>(count, qint64(ReceiveArea.size()));
        const qint64 read = m_serial.Read(ReceiveArea.data(), wanted);
        if (read < 0) {
            emit readFailed(m_serial.errorString());
            return;
        }
        // Keep the bytes before warning: the warning's modal loop may deliver more input.
        m_framing.append(QByteArrayView(ReceiveArea.data(), read));
        if (read != wanted) {
            emit shortRead();
            return;
        }
        count -= read;
    }
}

void CapturePump::scheduleFraming()
{
    if (m_framingScheduled || (!m_framing.hasWork() && m_held.isEmpty()))
        return;
    m_framingScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { m_hooks.run([this] { ApplicationEvents1Idle(); }); }, Qt::QueuedConnection);
}

void CapturePump::ApplicationEvents1Idle()
{
    m_framingScheduled = false;
    // A modal box opened by a step below runs its own loop; the outer pass schedules
    // the next slice once it closes. Only a box the window names lets framing go on
    // inside it, so that records keep being listed behind it.
    if (Receiving || (m_framingRunning && !(m_hooks.nestedFramingAllowed && m_hooks.nestedFramingAllowed())))
        return;
    const auto scheduleNext = qScopeGuard([this] { scheduleFraming(); });
    const QScopedValueRollback running(m_framingRunning, true);
    // A backlog is framed a slice per pass, so the window keeps answering during a burst.
    m_slicer.runSlice([this](const QByteArrayList &records) { holdAndHandOn(records); });
    if (!m_held.isEmpty())
        emit recordsArrived({std::exchange(m_held, {}), true, std::nullopt});
}

// Each chunk is handed on once the next is framed, so the slice's time budget counts
// its listing and the last chunk, the one to show, is known. The held chunk is a
// member so that a pass nested inside the hand-on goes on after it, in order.
void CapturePump::holdAndHandOn(const QByteArrayList &records)
{
    if (m_held.isEmpty()) {
        m_held = records;
        return;
    }
    emit recordsArrived({std::exchange(m_held, records), false, std::nullopt});
}

// A signal from a kernel IR receiver arrives whole, already framed: it becomes a record
// the way a framed serial record does, with the capture kept beside it.
void CapturePump::takeKernelCapture(const Mode2Capture &capture)
{
    emit recordsArrived({{capture.record(m_hooks.unitUs())}, true, capture});
}
