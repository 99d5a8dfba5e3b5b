#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Cuts records out of the receiver's byte stream: a record is every byte after a start
// marker "s" up to the next end marker "e". Bytes between an "e" and the next "s" are
// noise (line ends included) and are dropped.
//
// Drive it by appending what each read returned and then stepping until there is no
// work left:
//     while (framing.hasWork()) {
//         if (!framing.StartFound())
//             framing.SzukacPoczatek();
//         else if (auto record = framing.SzukacKoniec())
//             addLine(*record);
//     }
// Every step costs time in proportion to the bytes it has not seen before, so a long
// record arriving in small pieces is framed in linear time.
class RecordFraming {
public:
    // Appends received bytes to ReceivedText; framing happens only in the steps below.
    void append(QByteArrayView bytes);

    // The seek-start step: consumes everything up to and including the first "s" and
    // returns true. Without an "s" everything received is noise and is dropped at once,
    // so a line that never sends a start marker holds no memory.
    bool SzukacPoczatek();

    // The seek-end step: when an "e" has arrived, returns the record before it and
    // consumes both; otherwise nothing, and the bytes seen are not searched again.
    std::optional<QByteArray> SzukacKoniec();

    // Whether the next step can make progress: seeking the start, any unconsumed byte;
    // seeking the end, bytes that no seek-end step has searched yet.
    bool hasWork() const;

    // Unconsumed received bytes (the record so far, while StartFound) and whether a
    // start marker has been consumed. The view is valid until the next non-const call.
    QByteArrayView ReceivedText() const;
    bool StartFound() const { return m_startFound; }

private:
    void consumeTo(qsizetype position);
    void compact();

    // ReceivedText is m_buffer from m_readPos on; consumed bytes are removed from the
    // front only now and then, so consuming costs no copy of what follows.
    QByteArray m_buffer;
    qsizetype m_readPos = 0;
    // How many bytes of ReceivedText the seek-end step has already searched.
    qsizetype m_scanned = 0;
    bool m_startFound = false;
};
