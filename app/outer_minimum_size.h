#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>

#include <optional>

class QWidget;

// Keeps a top-level window's minimum size, frame included, at a fixed outer size. Qt
// limits only the client area, and the frame a window manager adds is known only once
// the window is on the screen (and may change with its state), so the client minimum
// is worked out again whenever the frame's margins change. Without a frame the client
// itself is the outer size.
class OuterMinimumSize : public QObject {
    Q_OBJECT
public:
    OuterMinimumSize(QWidget *window, QSize outerMinimum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QWidget *m_window;
    QSize m_outerMinimum;
    std::optional<QMargins> m_appliedMargins;
};
