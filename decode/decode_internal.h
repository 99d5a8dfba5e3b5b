#pragma once

#include "ir_decode.h"

#include <vector>

// What the decoders share and the public interface does not show.
namespace IrDecode::Internal {

// A space at least this long ends a frame.
constexpr double FrameGapUs = 6000;

// One frame's signal as the decoders read it: durations in µs alternating from a mark and
// ending with the last mark. Pulses of one kind in a row are joined and empty ones
// dropped; the space after the last mark (the gap) is kept apart because its length
// belongs to the pause, not to the frame.
struct Segment {
    int firstPulse = 0;
    int pulseCount = 0;
    double startUs = 0;
    std::vector<double> durations;
    // The space after the last mark; 0 when the record or signal ends there.
    double gapUs = 0;

    double endUs() const;
};

// The train's frames in order. Together they hold every pulse of a train that has a
// mark; a train without marks has none.
std::vector<Segment> splitFrames(const PulseTrain &train);

} // namespace IrDecode::Internal
