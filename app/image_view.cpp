#include "image_view.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

ImageView::ImageView(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
{
    setFixedSize(image.size());
    // Every pixel comes from the image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), m_image, event->rect());
}
