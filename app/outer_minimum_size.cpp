/*
 * Watches a window's events and, when its frame margins differ from those last used, subtracts
 * them from the outer minimum to get the client's.
 */
#include "app/outer_minimum_size.h"

#include <QEvent>
#include <QWidget>

OuterMinimumSize::OuterMinimumSize(QWidget *window, QSize outerMinimum)
    : QObject(window)
    , m_window(window)
    , m_outerMinimum(outerMinimum)
{
    window->installEventFilter(this);
}

bool OuterMinimumSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OuterMinimumSize::update()
{
    if (!m_window->isVisible())
        return;
    const QRect frame = m_window->frameGeometry();
    const QRect client = m_window->geometry();
    // right() and bottom() are inclusive in both rectangles, so the differences are exact margin
    // widths.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    if (m_appliedMargins == margins)
        return;
    // Stored before setMinimumSize, which may resize the window and lead back here; the nested
    // call then finds equal margins and returns.
    m_appliedMargins = margins;
    // An outer 400x300 with margins of 1 left, 30 top, 1 right and 1 bottom gives 398x269.
    m_window->setMinimumSize(qMax(0, m_outerMinimum.width() - margins.left() - margins.right()),
                             qMax(0, m_outerMinimum.height() - margins.top() - margins.bottom()));
}
