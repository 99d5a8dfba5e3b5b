#pragma once

#include "irp/irp.h"

// Where a protocol's intro, repeat and ending lie in its stream. The first stream sent
// "as long as the key is held" (`*` or `+`) is the repeat: the notation's outermost stream
// itself, or one of its items; what comes before it is the intro, what follows the ending.
// A `+` stream is also sent once in the intro, since it is sent at least once.
namespace Irp::Internal {

// One step of a sequence: an item of the outermost stream, or one pass of a stream.
struct Step {
    const Item *item = nullptr;
    const Stream *pass = nullptr;
};

struct Structure {
    std::vector<Step> intro;
    std::vector<Step> repeat;
    std::vector<Step> ending;
};

Structure structureOf(const Protocol &protocol);

// Irp::decode with the protocol's structure worked out before, by a caller that reads the
// same protocol many times.
DecodeResult decode(const Protocol &protocol, const Structure &structure,
                    const std::vector<double> &durations, Reasons reasons);

// How many times a stream inside a sequence is sent: its minimum, and once for `*`
// (a stream the notation lets the sender leave out is still part of a press).
int timesSent(const Repetition &repetition);

// Nested repetitions multiply; walking more items than this for one signal is a notation
// gone wrong, answered with a message rather than a hang.
constexpr long MaxItemsWalked = 1000000;

} // namespace Irp::Internal
