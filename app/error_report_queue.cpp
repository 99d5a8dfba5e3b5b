/*
 * Shows one modal box at a time and collects what is reported while it is open. The outermost
 * report runs show(), whose loop drains the collected reports before it returns; nested calls,
 * which come from the box's own event loop, see m_boxOpen and only store what they bring. Nothing
 * here locks, so the calls must come from one thread.
 */
#include "app/error_report_queue.h"

#include <QScopeGuard>

#include <utility>

ErrorReportQueue::ErrorReportQueue(std::function<void(const QString &)> showBox)
    : m_showBox(std::move(showBox))
{
}

void ErrorReportQueue::report(const QString &text)
{
    if (m_boxOpen) {
        m_waiting.append(text);
        return;
    }
    show(text);
}

void ErrorReportQueue::reportDrawingFailure(const QString &text)
{
    if (m_boxOpen) {
        ++m_furtherDrawingFailures;
        m_lastDrawingFailure = text;
        return;
    }
    show(text);
}

QString ErrorReportQueue::sentence(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

QString ErrorReportQueue::drawingFailuresSummary(int count, const QString &lastError)
{
    const QString records = count == 1 ? QStringLiteral("1 further record could not be drawn.")
                                       : QStringLiteral("%1 further records could not be drawn.").arg(count);
    return QStringLiteral("%1 The last error: %2").arg(records, lastError);
}

void ErrorReportQueue::show(const QString &text)
{
    m_boxOpen = true;
    // Clears the flag even if m_showBox throws; left set, it would make later reports wait with no
    // loop to show them.
    const auto closed = qScopeGuard([this] { m_boxOpen = false; });
    m_showBox(text);
    // What arrived while a box was open, each in one more box; more may arrive while
    // these are open too.
    for (;;) {
        if (m_furtherDrawingFailures > 0) {
            // Both values are reset before the box opens, so failures during it start a new count:
            // three, then two more while that summary is open, give two summaries.
            const QString summary = drawingFailuresSummary(std::exchange(m_furtherDrawingFailures, 0),
                                                           std::exchange(m_lastDrawingFailure, {}));
            m_showBox(summary);
        } else if (!m_waiting.isEmpty()) {
            m_showBox(m_waiting.takeFirst());
        } else {
            break;
        }
    }
}
