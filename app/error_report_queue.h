#pragma once

#include <QList>
#include <QString>

#include <functional>

// Shows error reports one box at a time. A box is modal and runs its own event loop,
// in which records go on arriving; each that cannot be drawn would open one more box
// on top, one OK click each. Instead, drawing failures reported while a box is open
// are counted, and once it closes one more box says how many there were and shows the
// last one's message. Other errors reported meanwhile wait and follow in order.
class ErrorReportQueue {
public:
    // showBox shows one box with the given text and returns once it is closed.
    explicit ErrorReportQueue(std::function<void(const QString &text)> showBox);

    // Reports an error; returns once its box, and any that queued up behind it, closed.
    // While a box is open, it only queues the text and returns at once.
    void report(const QString &text);
    // The same, for a record that could not be drawn: while a box is open it is counted.
    void reportDrawingFailure(const QString &text);

    bool boxOpen() const { return m_boxOpen; }

    // An error's message as a report says it: a full stop added when its last character
    // sorts after ".".
    static QString sentence(const QString &message);

    // The text of the box that follows a box during which `count` further records
    // could not be drawn, the last with lastError.
    static QString drawingFailuresSummary(int count, const QString &lastError);

private:
    void show(const QString &text);

    std::function<void(const QString &)> m_showBox;
    bool m_boxOpen = false;
    QList<QString> m_waiting;
    int m_furtherDrawingFailures = 0;
    QString m_lastDrawingFailure;
};
