#pragma once

#include <QWidget>

class QImage;

// Shows an image that is drawn elsewhere, painting only the exposed part: the
// waveform is 16000 pixels wide and only a screenful of it is ever visible.
class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(const QImage &image, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &m_image;
};
