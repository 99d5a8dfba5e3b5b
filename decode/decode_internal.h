#pragma once

#include "decode/ir_decode.h"

#include <optional>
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

namespace IrDecode::Internal {

// What a protocol decoder makes of a frame.
struct Decoded {
    Frame frame;
    // Sharp and Denon send each frame twice, the second time with the command inverted.
    enum class Half { Whole, First, Second };
    Half half = Half::Whole;
    // A frame that only repeats a key press (NEC's repeat code, JVC without header...)
    // is too short to tell from noise among other frames: it counts only right after a
    // frame of this protocol, or alone in its record. Empty for a frame that stands on
    // its own.
    std::optional<Protocol> repeatOf;
    // The frame's signal by the protocol's nominal timings, duration for duration.
    std::vector<double> nominal;
    // How many segments the frame takes from its first on: more than one where a table
    // protocol's frame holds spaces of a frame gap or more (XMP, B&O).
    size_t segmentCount = 1;
};

// A known frame's measured durations beside their nominal ones, for calibration.
struct FrameTiming {
    const Segment *segment = nullptr;
    std::vector<double> nominal;
};

// decodeTrain, also giving each frame's timing (empty nominal for generic and unknown
// frames) when timings is given.
std::vector<Frame> decodeFrames(const std::vector<Segment> &segments, std::vector<FrameTiming> *timings);

// Each reads the frames of one family of protocols, or returns nothing.
std::optional<Decoded> decodeNecFamily(const Segment &segment);
std::optional<Decoded> decodeKaseikyo(const Segment &segment);
std::optional<Decoded> decodeSharpDenon(const Segment &segment);
std::optional<Decoded> decodeRca(const Segment &segment);
// Which of the protocol table's entries a frame is read against: those of the protocols
// with names of their own (SIRC, RC5, RC6), which come before the table's others as their own
// decoders did; the others; or only the others whose frames hold check bits.
enum class TableEntries { Known, Others, CheckedOthers };
// The frame starting at segments[index] read against the protocol table's entries that
// no hand-written decoder covers. previousName is the table protocol of the frame before,
// if any, which a repeat part belongs to. The segments around it let an entry's frame
// take the next ones too, and tell a frame sent again from one sent once.
std::optional<Decoded> decodeFromTable(const std::vector<Segment> &segments, size_t index,
                                       TableEntries entries, const QString &previousName);
// Pulse distance, pulse width or Manchester bits of a frame no protocol claims.
std::optional<Frame> decodeGeneric(const Segment &segment);

using Encoder = std::vector<double> (*)(const std::vector<std::pair<QString, quint64>> &fields);
// The encoders of one protocol; repeat is null when the protocol resends its frame.
struct Codec {
    Protocol protocol;
    Encoder frame;
    Encoder repeat;
};
std::vector<Codec> necFamilyCodecs();
std::vector<Codec> kaseikyoCodecs();
std::vector<Codec> sharpDenonCodecs();
std::vector<Codec> rcaCodecs();

} // namespace IrDecode::Internal
