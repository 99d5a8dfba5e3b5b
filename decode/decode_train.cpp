#include "decode_internal.h"

namespace IrDecode {

using Internal::Segment;

namespace {

Frame unknownFrame()
{
    Frame frame;
    frame.protocol = QStringLiteral("Unknown");
    return frame;
}

Frame decodeSegment(const Segment &)
{
    return unknownFrame();
}

} // namespace

std::vector<Frame> decodeTrain(const PulseTrain &train)
{
    std::vector<Frame> frames;
    for (const Segment &segment : Internal::splitFrames(train)) {
        Frame frame = decodeSegment(segment);
        frame.firstPulse = segment.firstPulse;
        frame.pulseCount = segment.pulseCount;
        frame.startUs = segment.startUs;
        frame.endUs = segment.endUs();
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace IrDecode
