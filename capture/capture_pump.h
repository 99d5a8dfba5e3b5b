#pragma once

#include "capture/framing.h"
#include "capture/framing_slicer.h"
#include "capture/mode2_capture.h"

#include <QByteArrayList>
#include <QObject>

#include <array>
#include <functional>
#include <optional>

class ReceiverLinks;
class SerialLink;

// Records that reached the program, oldest first.
struct ArrivedRecords {
    QByteArrayList records;
    // The last records of a pass: the newest of them is the one to select and draw. A
    // backlog is handed over in chunks, and drawing any but the last would be wasted.
    bool showNewest = true;
    // For a record from a kernel IR receiver: the capture it was made of, whose carrier
    // and overflow the list keeps beside the line.
    std::optional<Mode2Capture> capture;
};

// Takes what the receivers send to new records: bytes from the serial link are framed
// in slices from a queued pass (Qt has no idle event), whole captures from a kernel IR
// device become one record each. Every record leaves through recordsArrived.
//
// Handlers below may open modal boxes (an error report, the short-read warning), whose
// loops deliver more input and run queued passes. The rules: framing never runs while
// bytes are being appended, and a pass never runs inside another pass's box unless the
// window says that box lets it (nestedFramingAllowed).
class CapturePump : public QObject {
    Q_OBJECT
public:
    // Runs one handler so that no exception reaches Qt's event loop.
    using Runner = std::function<void(const std::function<void()> &handler)>;

    // run and unitUs are required.
    struct Hooks {
        Runner run;
        // The time unit in µs a kernel capture is counted in, asked at each capture.
        std::function<double()> unitUs;
        // Whether a pass may run inside a modal box that a step of the running pass
        // opened; asked only then. Without it, never.
        std::function<bool()> nestedFramingAllowed;
    };

    // Reads serial's RxChar and takes receivers' captures; both stay their owners'.
    CapturePump(SerialLink &serial, ReceiverLinks &receivers, Hooks hooks, QObject *parent = nullptr,
                qint64 sliceBudgetNs = FramingSlicer::DefaultBudgetNs, FramingSlicer::Clock clock = {});

    const RecordFraming &framing() const { return m_framing; }

    // Reads count waiting bytes from the serial link, in pieces of at most the receive
    // area, into the framing, then schedules a pass.
    void ComPort1RxChar(qint64 count);

signals:
    // Slots on these signals must not throw: Qt carries no exception through a signal.
    void recordsArrived(const ArrivedRecords &arrived);
    // The serial link failed a read; the bytes read before it are kept.
    void readFailed(const QString &message);
    // The serial link gave fewer bytes than it said were waiting; those it gave are
    // kept, and the rest of the count is not read.
    void shortRead();

private:
    void scheduleFraming();
    // One framing pass; the name is the handler the window's design gives it.
    void ApplicationEvents1Idle();
    void holdAndHandOn(const QByteArrayList &records);
    void takeKernelCapture(const Mode2Capture &capture);

    SerialLink &m_serial;
    Hooks m_hooks;
    RecordFraming m_framing;
    FramingSlicer m_slicer;

    // One read fills at most this much; a larger count is read in pieces.
    std::array<char, 1025> ReceiveArea{};
    // Set while ComPort1RxChar runs, so framing never sees half-appended input.
    bool Receiving = false;
    bool m_framingScheduled = false;
    bool m_framingRunning = false;
    // The newest chunk a pass framed and has not handed on yet.
    QByteArrayList m_held;
};
