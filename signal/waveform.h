#pragma once

#include "signal/pulse_record.h"
#include "signal/trace_geometry.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// Draws a pulse record twice on one wide image, one unit a pixel: an outline trace
// (marks raised 50 pixels above baseline 100) and below it a filled trace (marks as
// blocks above baseline 190), in black unless another ink is given. Needs no widget: the
// window only shows the image.
class Waveform {
public:
    static constexpr int ImageWidth = TraceGeometry::ImageWidth;
    static constexpr int ImageHeight = TraceGeometry::ImageHeight;

    explicit Waveform(QColor background, QColor ink = Qt::black);

    const QImage &image() const { return m_image; }
    QColor background() const { return m_background; }
    QColor ink() const { return QColor::fromRgb(m_ink); }
    // New colours for every later drawing; the image is blanked in the new background.
    void setColours(QColor background, QColor ink);

    // Fills the whole image with the background colour.
    void blank();

    // Blanks the image and draws the record in both traces. On a token that is not an
    // integer, or a cursor that would leave the 32-bit range, drawing stops there, what
    // was drawn stays, and the error's message is returned.
    std::optional<QString> Odrysowac(const QByteArray &record);

    // The drawing cursor, meaningful during a redraw.
    qint32 DrawX = 0;
    qint32 DrawY = 0;

private:
    // One trace: lead-in, the pulses with drawMark for each mark, then the tail if asked.
    // False when the cursor would overflow.
    bool drawTrace(const std::vector<PulseRecord::Pulse> &pulses, bool withTail, qint32 baseline,
                   bool (Waveform::*drawMark)(qint32));

    // Each returns false when a cursor sum would leave the 32-bit range: the step with that
    // sum draws nothing, what earlier steps drew stays.
    bool DrawZero(qint32 w);
    bool DrawOne(qint32 w);
    bool DrawOneImp(qint32 w);

    // Moves one coordinate of the cursor (DrawX or DrawY) by delta and draws a line to
    // the new point; false, with nothing drawn, when the sum would leave the 32-bit range.
    bool lineBy(qint32 &coordinate, qint32 delta);
    void moveTo(qint32 x, qint32 y);
    void lineTo(qint32 x, qint32 y);
    // Paints the inclusive rectangle left..right x top..bottom, clipped to the image.
    void fillSpan(qint64 left, qint64 top, qint64 right, qint64 bottom);

    // Fills only what was drawn on since the last blank: the rest is background already.
    void blankDrawn();
    void fillBackground(qint64 left, qint64 top, qint64 right, qint64 bottom);

    QImage m_image;
    QColor m_background;
    QRgb m_ink;
    // The rectangle around everything painted in ink since the image was last all
    // background; empty when left > right.
    qint64 m_drawnLeft = ImageWidth;
    qint64 m_drawnRight = -1;
    qint64 m_drawnTop = ImageHeight;
    qint64 m_drawnBottom = -1;
    // The spans painted in ink since then, while there are few enough to keep: a record's
    // ink covers a small part of the rectangle around it, so blanking just the spans
    // costs a fraction of blanking the rectangle.
    struct Span {
        qint64 left, top, right, bottom;
    };
    std::vector<Span> m_inked;
    bool m_inkedComplete = true;
    qint32 m_penX = 0;
    qint32 m_penY = 0;
};
