#pragma once

#include "decode/ir_decode.h"
#include "irp/irp.h"

#include <vector>

namespace IrDecode::Internal {

// Lays a table frame's bits and fields onto what was measured: `sent` is the frame's
// signal by its nominal timings with `fields` where the encoder put them, `measured` the
// segment's durations from its first mark at startUs. Each nominal duration maps onto the
// measured one it stands for, so the spans follow the receiver's own timing. Fields are
// labelled with the frame's own words for them, bits that check others "check".
//
// Returns the nominal durations beside the measured ones, for calibrating the unit; empty,
// with no spans set, when the two signals do not pair up duration for duration.
std::vector<double> placeTableSpans(Frame &frame, const std::vector<double> &sent,
                                    const std::vector<Irp::SentField> &fields,
                                    const std::vector<double> &measured, double startUs);

} // namespace IrDecode::Internal
