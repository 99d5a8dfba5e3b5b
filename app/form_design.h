#pragma once

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStyle>

#include <algorithm>

// The window as its design has it: the design's font, each control under the name the
// designer gave it, buttons placed to the pixel, the window centred on the desktop.
namespace FormDesign {

inline QFont windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

template <typename Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QPushButton *makeButton(QWidget *parent, const char *name, const char *text, QRect place)
{
    auto *button = named(new QPushButton(QString::fromLatin1(text), parent), name);
    button->setGeometry(place);
    return button;
}

// Centres window on its desktop, as the design starts it; on a desktop smaller than the
// window (a small or scaled screen) its top left stays on it, so the caption can still
// be reached.
inline void placeCentred(QWidget &window)
{
    const QScreen *desktop = window.screen();
    if (!desktop)
        return;
    const QRect available = desktop->availableGeometry();
    QRect place = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                      window.size().boundedTo(available.size()), available);
    place.moveTopLeft(
        QPoint(std::max(place.left(), available.left()), std::max(place.top(), available.top())));
    window.setGeometry(place);
}

} // namespace FormDesign
