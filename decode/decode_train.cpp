#include "decode/ac_families.h"
#include "decode/bit_coding.h"
#include "decode/decode_internal.h"

namespace IrDecode {

using Internal::Decoded;
using Internal::Segment;

namespace {

Frame unknownFrame()
{
    Frame frame;
    frame.protocol = Protocol::Unknown;
    return frame;
}

std::optional<Decoded> decodeKnown(const std::vector<Segment> &segments, size_t index,
                                   const QString &previousName)
{
    using Internal::TableEntries;
    using Decoder = std::optional<Decoded> (*)(const Segment &);
    const Segment &segment = segments[index];
    // The protocols with names of their own, in the order they are tried; null stands for
    // those read from their table entries (SIRC, RC5, RC6).
    for (const Decoder decoder :
         {Decoder(Internal::decodeNecFamily), Decoder(nullptr), Decoder(Internal::decodeKaseikyo),
          Decoder(Internal::decodeSharpDenon), Decoder(Internal::decodeRca)}) {
        std::optional<Decoded> decoded =
            decoder ? decoder(segment)
                    : Internal::decodeFromTable(segments, index, TableEntries::Known, previousName);
        if (!decoded)
            continue;
        // A frame read with a failed check may be a table protocol's that passes its own
        // (Fujitsu's among Kaseikyo's).
        if (!decoded->frame.valid) {
            if (std::optional<Decoded> checked =
                    Internal::decodeFromTable(segments, index, TableEntries::CheckedOthers, previousName))
                return checked;
        }
        return decoded;
    }
    return Internal::decodeFromTable(segments, index, TableEntries::Others, previousName);
}

// Gives a repeat frame its meaning from the frame before it, or nothing when that frame
// is not of the protocol the repeat belongs to.
bool placeRepeat(Frame &frame, Protocol repeatOf, const Frame *previous)
{
    if (!previous)
        return false;
    const Protocol before = previous->protocol;
    if (repeatOf == Protocol::Nec) {
        if (before == Protocol::Lg) {
            // LG's repeat has NEC's shape at LG's slightly shorter unit.
            frame.protocol = before;
        } else if (!isNecFamily(before)) {
            return false;
        } else {
            return true;
        }
    } else if (before != repeatOf || frame.otherName != previous->otherName) {
        return false;
    }
    if (frame.fields.empty()) {
        frame.fields = previous->fields;
        frame.fieldWords = previous->fieldWords;
        frame.fieldBits = previous->fieldBits;
        frame.address = previous->address;
        frame.command = previous->command;
    }
    return true;
}

// The second frame of a Sharp or Denon pair repeats the first with the command inverted.
void checkPair(Frame &second, const Frame &first)
{
    if (second.fields == first.fields)
        return;
    second.valid = false;
    second.checkFailure =
        QStringLiteral("the inverted frame holds address %1 command %2, the first address %3 command %4")
            .arg(Internal::hex2(second.address), Internal::hex2(second.command),
                 Internal::hex2(first.address), Internal::hex2(first.command));
}

} // namespace

std::vector<Frame> Internal::decodeFrames(const std::vector<Segment> &segments,
                                          std::vector<FrameTiming> *timings)
{
    std::vector<Frame> frames;
    Decoded::Half previousHalf = Decoded::Half::Whole;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment &segment = segments[i];
        const Frame *previous = frames.empty() ? nullptr : &frames.back();
        const QString previousName = previous ? previous->otherName : QString();
        std::optional<Decoded> known = decodeKnown(segments, i, previousName);
        // A repeat frame alone in its record stands for itself: a receiver that ends a
        // record at a shorter pause than the repeat period sends each one so.
        const auto unplaced = [&](std::optional<Decoded> &decoded) {
            return decoded && decoded->repeatOf && !placeRepeat(decoded->frame, *decoded->repeatOf, previous)
                   && segments.size() > 1;
        };
        // NEC's repeat code is also G.I.Cable's: the frame before it tells which.
        if (unplaced(known)) {
            known = Internal::decodeFromTable(segments, i, Internal::TableEntries::Others, previousName);
            if (unplaced(known))
                known.reset();
        }
        if (known && known->half == Decoded::Half::Second && previousHalf == Decoded::Half::First
            && previous->protocol == known->frame.protocol)
            checkPair(known->frame, *previous);
        previousHalf = known ? known->half : Decoded::Half::Whole;
        // An air conditioner's frame may take the next segments too, its sections split by gaps.
        std::optional<AcDecoded> ac = known ? std::nullopt : decodeAcFamily(segments, i);
        if (ac) {
            if (timings)
                timings->push_back({&segment, {}});
            frames.push_back(std::move(ac->frame));
            i += ac->segmentCount - 1;
            continue;
        }
        if (timings)
            timings->push_back({&segment, known ? std::move(known->nominal) : std::vector<double>()});

        std::optional<Frame> generic = known ? std::nullopt : Internal::decodeGeneric(segment);
        const size_t spanned = known ? known->segmentCount : 1;
        const Segment &last = segments[i + spanned - 1];
        Frame frame = known ? std::move(known->frame) : generic ? std::move(*generic) : unknownFrame();
        frame.firstPulse = segment.firstPulse;
        frame.pulseCount = last.firstPulse + last.pulseCount - segment.firstPulse;
        frame.startUs = segment.startUs;
        frame.endUs = last.endUs();
        frames.push_back(std::move(frame));
        i += spanned - 1;
    }
    return frames;
}

std::vector<Frame> decodeTrain(const PulseTrain &train)
{
    return Internal::decodeFrames(Internal::splitFrames(train), nullptr);
}

} // namespace IrDecode
