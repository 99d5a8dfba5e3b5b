/*
 * Sorts a protocol's outermost stream into intro, repeat and ending steps. The steps point into
 * the Protocol, which must outlive the Structure and stay unchanged.
 */
#include "irp/irp_structure.h"

#include <algorithm>

namespace Irp::Internal {

int timesSent(const Repetition &repetition)
{
    // `*` gives 1, `3+` gives 3 and `3` gives 3.
    return repetition.unbounded ? std::max(1, repetition.minimum) : repetition.minimum;
}

Structure structureOf(const Protocol &protocol)
{
    Structure structure;
    const Stream &top = protocol.stream;
    // An unbounded outermost stream is repeated whole, so its items are not searched.
    if (top.repetition.unbounded) {
        for (int i = 0; i < top.repetition.minimum; ++i)
            structure.intro.push_back({nullptr, &top});
        structure.repeat.push_back({nullptr, &top});
        return structure;
    }
    const Item *repeated = nullptr;
    for (const Item &item : top.items) {
        // Only the first unbounded stream becomes the repeat; a later one goes into the ending as
        // an ordinary item.
        if (!repeated && item.kind == Item::Kind::Stream && item.stream->repetition.unbounded) {
            repeated = &item;
            for (int i = 0; i < item.stream->repetition.minimum; ++i)
                structure.intro.push_back({nullptr, item.stream.get()});
            structure.repeat.push_back({nullptr, item.stream.get()});
            continue;
        }
        (repeated ? structure.ending : structure.intro).push_back({&item, nullptr});
    }
    // `(...)3`: the outermost stream sent a fixed number of times is all intro.
    if (!repeated && top.repetition.minimum != 1) {
        structure.intro.clear();
        for (int i = 0; i < top.repetition.minimum; ++i)
            structure.intro.push_back({nullptr, &top});
    }
    return structure;
}

} // namespace Irp::Internal
