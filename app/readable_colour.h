#pragma once

#include <QColor>

class QPalette;

// Colours chosen against the background actually behind them, so that text and marks
// stay readable under any palette or style sheet: a contrast ratio of at least 4.5:1 as
// WCAG 2 counts it (relative luminance of sRGB).
namespace ReadableColour {

constexpr double MinimumContrast = 4.5;

// From 1 (the same luminance) to 21 (black on white), whichever colour is lighter.
double contrastRatio(const QColor &a, const QColor &b);

// wanted itself when it reads on background; else wanted's hue and saturation made as
// much darker or lighter as it takes (toward whichever of black and white reads better).
QColor on(const QColor &background, const QColor &wanted);

// A dark background: black would not read on it.
bool isDark(const QColor &background);

// The waveform's background is the window's colour and its traces are black; on a dark
// window colour, where black would vanish, they take the window's text colour instead.
QColor traceInk(const QPalette &palette);

} // namespace ReadableColour
