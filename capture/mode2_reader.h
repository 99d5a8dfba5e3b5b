#pragma once

#include "capture/mode2_capture.h"

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Reads LIRC mode2 words (32 bits each: a type in the top byte, a value below) from a
// descriptor as they arrive, without ever blocking the event loop, and gathers them into
// captures. A timeout word, a space longer than the device's timeout, or an overflow ends
// a capture. The descriptor stays the caller's; it must be non-blocking.
class Mode2Reader : public QObject {
    Q_OBJECT
public:
    // The kernel's default receive timeout, for devices that cannot tell theirs.
    static constexpr quint32 DefaultTimeoutUs = 125000;

    explicit Mode2Reader(int descriptor, QObject *parent = nullptr);
    ~Mode2Reader() override;

    // A space longer than this ends the capture in progress (the device's
    // LIRC_GET_REC_TIMEOUT); timeout words end one whatever this is.
    void setTimeoutUs(quint32 timeoutUs);
    quint32 timeoutUs() const { return m_timeoutUs; }

    // False once the descriptor has ended or stop() was called; the reader then never
    // reads again.
    bool isReading() const;
    // Stops for good, even from inside a handler of its signals: the owner is about to
    // close the descriptor.
    void stop();

signals:
    void captured(const Mode2Capture &capture);
    // Devices that measure the carrier may report it only after the signal's timeout:
    // such a report belongs to the capture emitted last.
    void carrierMeasured(int hz);
    // The descriptor reached its end or failed (errorNumber 0 for the end): the device
    // is gone. Emitted once, after the capture in progress; nothing is read after it.
    void ended(int errorNumber);

private:
    void readAvailable();
    void take(quint32 word);
    void addDuration(bool mark, quint32 us);
    void finishCapture();
    void end(int errorNumber);

    int m_descriptor;
    QSocketNotifier *m_notifier;
    quint32 m_timeoutUs = DefaultTimeoutUs;
    // Bytes of a word whose rest has not arrived yet (at most 3).
    QByteArray m_partialWord;
    Mode2Capture m_capture;
    // A capture was emitted and no pulse has come since, so a carrier report is its.
    bool m_justEnded = false;
    // An overflow struck while no signal was in progress: the next one may be cut.
    bool m_overflowPending = false;
};
