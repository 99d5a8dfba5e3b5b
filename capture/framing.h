#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Cuts records out of the receiver's byte stream: a record is every byte after a start
// marker "s" up to the next end marker "e". Bytes between an "e" and the next "s" are
// noise (line ends included) and are dropped.
class RecordFraming {
public:
    // Appends received bytes to ReceivedText; framing happens only in the steps below.
    void append(QByteArrayView bytes);

    // The seek-start step: consumes everything up to and including the first "s".
    // Returns true when a start marker was found.
    bool SzukacPoczatek();

    // The seek-end step: when an "e" has arrived, returns the record before it and
    // consumes both; otherwise nothing.
    std::optional<QByteArray> SzukacKoniec();

    // Whether there is anything for a step to do.
    bool hasWork() const;

    // Unconsumed received bytes and whether a start marker has been consumed.
    QByteArrayView ReceivedText() const;
    bool StartFound() const { return m_startFound; }

private:
    QByteArray m_receivedText;
    bool m_startFound = false;
};
