#pragma once

#include "irp/irp_structure.h"

#include <vector>

// What every frame of one piece of a table protocol looks like whatever its fields, so a
// segment that cannot be such a frame is turned away before the IRP engine reads it.
// Reading each entry in full is what costs: most segments fail here in a few comparisons.
namespace IrDecode::Internal {

struct PieceShape {
    // The piece sends nothing (an intro of a protocol that is all repeat).
    bool empty = true;
    // The first mark and space in µs where the notation fixes them; 0 where it does not
    // (a duration given by a field, or one that joins the bit after it).
    double leadingMarkUs = 0;
    double leadingSpaceUs = 0;
    // Up to the piece's first frame gap (or its end, for a frame that goes on after one):
    // how many durations its frame has (ending with its last mark), the shortest single
    // duration, and the longest mark and space once touching ones join. A piece whose
    // shape cannot be worked out has known unset; where a duration is a name (B&O's
    // gaps), the counts hold and the lengths say nothing.
    bool known = false;
    int minDurations = 0;
    int maxDurations = 0;
    double shortestUs = 0;
    double longestMarkUs = 0;
    double longestSpaceUs = 0;

    // Whether a segment's durations (the gap after it left off) may be this piece's
    // frame, within the tolerances the engine reads with.
    bool admits(const std::vector<double> &durations) const;
    // Whether they may at least open such a frame: its first mark and space fit.
    bool opensLike(const std::vector<double> &durations) const;
};

// The shape of the piece the steps send, after the steps before it have set what they
// assign. With throughGaps, the shape of the piece's whole frame, its spaces of a frame
// gap or more inside: for a frame read across the segments those spaces split it into.
PieceShape shapeOf(const Irp::Protocol &protocol, const std::vector<Irp::Internal::Step> &steps,
                   const std::vector<Irp::Internal::Step> &before = {}, bool throughGaps = false);

// Whether the frame goes on after a space of a frame gap or more (XMP's halves, B&O's
// lead-in): a space followed by more of the same stream's marks or bits, not by the next
// part sent as a frame of its own (G.I.Cable's repeat, Blaupunkt's).
bool goesOnAfterAGap(const Irp::Protocol &protocol);

} // namespace IrDecode::Internal
