// Redraw speed: drawing a record against blank-filling the image, the floor of every
// redraw since a redraw starts by blanking.

#include "bench_report.h"

#include "signal/pulse_record.h"
#include "signal/waveform.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdio>

namespace {

using namespace BenchReport;

constexpr int Repetitions = 21;

// 5000 tokens, marks and spaces taking turns, whose widths add up so the traces reach
// the image's right edge: the most edges a record of ordinary widths can put on screen.
QByteArray wideRecord()
{
    constexpr int Tokens = 5000;
    constexpr qint64 Span = Waveform::ImageWidth - 10 - 2 * 10;
    QByteArray record = " ";
    qint64 reached = 0;
    for (int i = 1; i <= Tokens; ++i) {
        const qint64 x = i * Span / Tokens;
        const qint64 width = x - reached;
        reached = x;
        record += QByteArray::number(i % 2 ? width + PulseRecord::MarkBit : width) + ' ';
    }
    return record;
}

// Widths near the 32-bit limit: a mark running far past the right edge, spaces back to
// near the left limit, another mark across the whole image and far past it, and a space
// back. Every cursor stays in range, so all of it is drawn, and nearly all of it clipped.
QByteArray hugeRecord()
{
    return QByteArrayLiteral(" 32868 100 2147483647 -2147483637 -2147000000 2147483647 -2000000000 32767 ");
}

bool drawOnce(Waveform &waveform, const char *what, const QByteArray &record)
{
    if (const auto error = waveform.Odrysowac(record)) {
        std::fprintf(stderr, "bench_redraw: %s: %s\n", what, qPrintable(*error));
        return false;
    }
    return true;
}

// The image's pixels feed a sum, so neither fill nor drawing can be left out.
quint64 checksum(const QImage &image)
{
    quint64 sum = 0;
    for (int y = 0; y < image.height(); y += 7)
        sum += image.constScanLine(y)[(y * 131) % image.bytesPerLine()];
    return sum;
}

} // namespace

int main()
{
    Waveform waveform(QColor(240, 240, 240));
    const QByteArray sample = PulseRecord::sampleRecord1();
    const QByteArray wide = wideRecord();
    const QByteArray huge = hugeRecord();
    if (!drawOnce(waveform, "the first sample record", sample) || !drawOnce(waveform, "the wide record", wide)
        || !drawOnce(waveform, "the record of huge widths", huge))
        return 1;

    // The floor is filling an image of the same size and format; a separate one, so the
    // fill leaves the waveform as its last redraw left it, as between redraws in the window.
    QImage floor(waveform.image().size(), waveform.image().format());
    const QRgb background = waveform.background().rgb();
    quint64 sink = 0;
    const auto fill = [&] {
        floor.fill(background);
        sink += checksum(floor);
    };
    const auto redraw = [&](const QByteArray &record) {
        return [&] {
            keep(waveform.Odrysowac(record).has_value());
            sink += checksum(waveform.image());
        };
    };

    const Ratio first = interleaved(Repetitions, redraw(sample), fill);
    figure("redraw_ratio_vs_fill", first.ratio, "x");
    detail("redraw_ratio_vs_fill: redraw %.2f ms, fill %.2f ms (%d x %d)", first.jobMs, first.referenceMs,
           Waveform::ImageWidth, Waveform::ImageHeight);

    const Ratio wideRatio = interleaved(Repetitions, redraw(wide), fill);
    figure("redraw_wide_ratio_vs_fill", wideRatio.ratio, "x");
    detail("redraw_wide_ratio_vs_fill: redraw %.2f ms, fill %.2f ms (%lld bytes, 5000 tokens)",
           wideRatio.jobMs, wideRatio.referenceMs, qlonglong(wide.size()));

    const Ratio hugeRatio = interleaved(Repetitions, redraw(huge), fill);
    figure("redraw_huge_widths_ms", hugeRatio.jobMs, "ms");
    detail("redraw_huge_widths_ms: fill %.2f ms, %.2f x the fill", hugeRatio.referenceMs, hugeRatio.ratio);

    keep(sink);
    return 0;
}
