#pragma once

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QString>

// The window's controls as its design has them: the design's font, each control under
// the name the designer gave it, buttons placed to the pixel.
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

} // namespace FormDesign
