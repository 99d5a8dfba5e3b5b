#include "app/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QPainter>

FocusRing::FocusRing(QFrame &frame, QWidget &focusHolder)
    : QWidget(&frame)
    , m_frame(frame)
    , m_focusHolder(&focusHolder)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_frame.installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FocusRing::showForFocus);
    follow();
    showForFocus();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    // The frame's width changes with its size and its style; the scroll area adds its
    // viewport and scroll bars as children after the ring, which must stay above them.
    if (watched == &m_frame
        && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange
            || event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded))
        follow();
    return QWidget::eventFilter(watched, event);
}

void FocusRing::follow()
{
    setGeometry(m_frame.rect());
    setMask(QRegion(rect()) - QRegion(m_frame.contentsRect()));
    raise();
}

void FocusRing::showForFocus()
{
    setVisible(m_focusHolder && m_focusHolder->hasFocus());
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}
