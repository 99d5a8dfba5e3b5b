#include "signal/waveform.h"

#include <QtNumeric>

#include <algorithm>

namespace {

constexpr qint32 StartX = TraceGeometry::StartX;
constexpr qint32 LeadWidth =
    TraceGeometry::LeadWidth; // lead-in before the first pulse and tail after the last
constexpr qint32 OutlineBaseline = TraceGeometry::OutlineBaseline;
constexpr qint32 FilledBaseline = TraceGeometry::FilledBaseline;
constexpr qint32 MarkHeight = TraceGeometry::MarkHeight;
// Past this many spans a redraw blanks the rectangle around them instead.
constexpr size_t KeptSpans = 8192;

QString overflowError()
{
    return QStringLiteral("Integer overflow");
}

} // namespace

Waveform::Waveform(QColor background, QColor ink)
    : m_image(ImageWidth, ImageHeight, QImage::Format_RGB32)
    , m_background(background)
    , m_ink(ink.rgb())
{
    blank();
}

void Waveform::setColours(QColor background, QColor ink)
{
    m_background = background;
    m_ink = ink.rgb();
    blank();
}

void Waveform::blank()
{
    m_image.fill(m_background.rgb());
    m_drawnLeft = ImageWidth;
    m_drawnRight = -1;
    m_drawnTop = ImageHeight;
    m_drawnBottom = -1;
    m_inked.clear();
    m_inkedComplete = true;
}

void Waveform::blankDrawn()
{
    if (m_drawnLeft > m_drawnRight)
        return;
    if (m_inkedComplete) {
        for (const Span &span : m_inked)
            fillBackground(span.left, span.top, span.right, span.bottom);
    } else {
        fillBackground(m_drawnLeft, m_drawnTop, m_drawnRight, m_drawnBottom);
    }
    m_drawnLeft = ImageWidth;
    m_drawnRight = -1;
    m_drawnTop = ImageHeight;
    m_drawnBottom = -1;
    m_inked.clear();
    m_inkedComplete = true;
}

void Waveform::fillBackground(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    const auto count = qsizetype(right - left + 1);
    const QRgb background = m_background.rgb();
    const qsizetype stride = m_image.bytesPerLine();
    uchar *row = m_image.bits() + top * stride;
    for (qint64 y = top; y <= bottom; ++y, row += stride)
        std::fill_n(reinterpret_cast<QRgb *>(row) + left, count, background);
}

std::optional<QString> Waveform::Odrysowac(const QByteArray &record)
{
    // A token that is not an integer ends the redraw in the outline trace: it shows the
    // pulses before that token, with the lead-in but no tail, and the filled trace is
    // not drawn at all. Tokens are checked before drawing, so the outline can stop
    // exactly there.
    std::vector<PulseRecord::Pulse> pulses;
    std::optional<QString> conversionError;
    for (const QByteArrayView token : PulseRecord::tokenise(record)) {
        const std::optional<qint32> value = PulseRecord::toInt32(token);
        if (!value) {
            conversionError = PulseRecord::conversionError(token);
            break;
        }
        pulses.push_back(PulseRecord::classify(*value));
    }

    blankDrawn();
    const bool complete = !conversionError;
    if (!drawTrace(pulses, complete, OutlineBaseline, &Waveform::DrawOne))
        return overflowError();
    if (!complete)
        return conversionError;
    if (!drawTrace(pulses, complete, FilledBaseline, &Waveform::DrawOneImp))
        return overflowError();
    return std::nullopt;
}

bool Waveform::drawTrace(const std::vector<PulseRecord::Pulse> &pulses, bool withTail, qint32 baseline,
                         bool (Waveform::*drawMark)(qint32))
{
    DrawX = StartX;
    DrawY = baseline;
    moveTo(DrawX, DrawY);
    if (!DrawZero(LeadWidth))
        return false;
    for (const PulseRecord::Pulse &pulse : pulses) {
        const bool drawn = pulse.kind == PulseRecord::PulseKind::Mark ? (this->*drawMark)(pulse.width)
                                                                      : DrawZero(pulse.width);
        if (!drawn)
            return false;
    }
    return !withTail || DrawZero(LeadWidth);
}

bool Waveform::DrawZero(qint32 w)
{
    return lineBy(DrawX, w);
}

bool Waveform::DrawOne(qint32 w)
{
    // Rise at the current x, run along the top, fall back to the baseline.
    return lineBy(DrawY, -MarkHeight) && lineBy(DrawX, w) && lineBy(DrawY, MarkHeight);
}

bool Waveform::lineBy(qint32 &coordinate, qint32 delta)
{
    qint32 moved;
    if (qAddOverflow(coordinate, delta, &moved))
        return false;
    coordinate = moved;
    lineTo(DrawX, DrawY);
    return true;
}

bool Waveform::DrawOneImp(qint32 w)
{
    qint32 x;
    qint32 top;
    if (qAddOverflow(DrawX, w, &x) || qSubOverflow(DrawY, MarkHeight, &top))
        return false;
    // The block covers columns DrawX .. x-1 and the rows just above the baseline; the pen
    // stays put, so the next baseline runs under the block from its start.
    fillSpan(DrawX, top, qint64(x) - 1, qint64(DrawY) - 1);
    DrawX = x;
    return true;
}

void Waveform::moveTo(qint32 x, qint32 y)
{
    m_penX = x;
    m_penY = y;
}

void Waveform::lineTo(qint32 x, qint32 y)
{
    // The pen only ever moves along one axis here: every step changes either x or y.
    Q_ASSERT(x == m_penX || y == m_penY);
    fillSpan(std::min(m_penX, x), std::min(m_penY, y), std::max(m_penX, x), std::max(m_penY, y));
    moveTo(x, y);
}

void Waveform::fillSpan(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    // Clipped in 64 bits: a cursor near the 32-bit limits must neither wrap nor reach
    // memory outside the image, and a far-off span costs no painting.
    left = std::max<qint64>(left, 0);
    top = std::max<qint64>(top, 0);
    right = std::min<qint64>(right, m_image.width() - 1);
    bottom = std::min<qint64>(bottom, m_image.height() - 1);
    if (left > right || top > bottom)
        return;
    m_drawnLeft = std::min(m_drawnLeft, left);
    m_drawnRight = std::max(m_drawnRight, right);
    m_drawnTop = std::min(m_drawnTop, top);
    m_drawnBottom = std::max(m_drawnBottom, bottom);
    if (m_inkedComplete) {
        if (m_inked.size() < KeptSpans)
            m_inked.push_back({left, top, right, bottom});
        else
            m_inkedComplete = false;
    }
    // One bits() call per span: the many short vertical edges make per-row lookups dominate.
    const auto count = qsizetype(right - left + 1);
    const qsizetype stride = m_image.bytesPerLine();
    uchar *row = m_image.bits() + top * stride;
    for (qint64 y = top; y <= bottom; ++y, row += stride)
        std::fill_n(reinterpret_cast<QRgb *>(row) + left, count, m_ink);
}
