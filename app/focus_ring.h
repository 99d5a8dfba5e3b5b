#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;

// Marks a framed control as holding the keyboard by drawing its frame in the highlight
// colour: the Fusion style shows no focus on a list or a scroll area. The ring is a
// child laid over the frame alone and masked to it, so the lines, traces and scroll bars
// inside keep every pixel; it lets the mouse through and takes no focus.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Shows on frame's frame while focusHolder (frame itself, or a widget inside it) has
    // the keyboard focus.
    FocusRing(QFrame &frame, QWidget &focusHolder);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void showForFocus();

    QFrame &m_frame;
    QPointer<QWidget> m_focusHolder;
};
