#include "app/readable_colour.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace ReadableColour {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDark(const QColor &background)
{
    return contrastRatio(background, Qt::black) < MinimumContrast;
}

QColor on(const QColor &background, const QColor &wanted)
{
    if (contrastRatio(background, wanted) >= MinimumContrast)
        return wanted;
    // Lightness moves one way until the ratio is met; black or white always meets it,
    // since every colour has a ratio of at least 4.58 to one of them.
    const bool darken = contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white);
    const QColor hsl = wanted.toHsl();
    // A grey has no hue (-1), which fromHslF does not take.
    const float hue = std::max(0.0f, hsl.hslHueF());
    const float saturation = hsl.hslSaturationF();
    const auto withLightness = [&](float lightness) {
        QColor colour = QColor::fromHslF(hue, saturation, std::clamp(lightness, 0.0f, 1.0f)).toRgb();
        colour.setAlphaF(wanted.alphaF());
        return colour;
    };
    // Bisect between the colour wanted and the extreme for the lightness nearest to it.
    float low = hsl.lightnessF();
    float high = darken ? 0.0f : 1.0f;
    for (int step = 0; step < 16; ++step) {
        const float middle = (low + high) / 2;
        (contrastRatio(background, withLightness(middle)) >= MinimumContrast ? high : low) = middle;
    }
    // Rounding to 8 bits a channel may leave it a hair short: step on until it reads.
    const float step = darken ? -1.0f / 255 : 1.0f / 255;
    while (contrastRatio(background, withLightness(high)) < MinimumContrast && high > 0.0f && high < 1.0f)
        high += step;
    return withLightness(high);
}

QColor traceInk(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    if (!isDark(window))
        return Qt::black;
    return on(window, palette.color(QPalette::WindowText));
}

} // namespace ReadableColour
