#pragma once

// Where the waveform's drawing goes, in pixels of its image (one receiver unit a pixel
// along x). The renderer, the view that scales it, the overlay that paints between the
// traces and the pulse layout all place things by these, so they line up.
namespace TraceGeometry {

constexpr int ImageWidth = 16000;
constexpr int ImageHeight = 264;

// The first trace starts here, with a lead-in before the first pulse; a complete record
// ends with a tail as wide.
constexpr int StartX = 10;
constexpr int LeadWidth = 10;

// The outline trace: marks raised MarkHeight above its baseline.
constexpr int MarkHeight = 50;
constexpr int OutlineBaseline = 100;
constexpr int OutlineMarkTop = OutlineBaseline - MarkHeight;
// The filled trace: marks as blocks MarkHeight tall standing on its baseline.
constexpr int FilledBaseline = 190;
constexpr int FilledTop = FilledBaseline - MarkHeight;

// The bands the traces leave empty: the time ruler above the outline trace, the measured
// interval between the traces, the decoding lane below the filled trace.
constexpr int RulerBottom = 44;
constexpr int MeasureTop = 104;
constexpr int MeasureBottom = 136;
constexpr int LaneTop = 194;

} // namespace TraceGeometry
