// Any bytes as a pulse record, decoded: the first byte chooses the unit (10 to 42 µs),
// the rest is the record. Decoding must not crash, its frames must hold the record's
// pulses in order without overlap, and every frame of a known protocol must carry
// fields its encoder accepts and that survive encoding and decoding again.

#include "decode/ir_decode.h"
#include "signal/record_text.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting, not returning, is what makes the fuzzer treat the input as a crash and keep it.
[[noreturn]] void fail(const QByteArray &what)
{
    std::fprintf(stderr, "fuzz_decode: %s\n", what.constData());
    std::abort();
}

// Matches by protocol name against a list fetched once per process; frames of other protocols skip
// the re-encoding check.
bool isKnown(IrDecode::Protocol protocol)
{
    static const QStringList known = IrDecode::knownProtocols();
    return known.contains(IrDecode::protocolName(protocol));
}

// Walks the frames with `next`, the pulse the following frame must start at. If a frame starts at
// 0 and holds 5 pulses, the next one must start at 5, so a gap and an overlap both fail.
void checkCoverage(const IrDecode::PulseTrain &train, const std::vector<IrDecode::Frame> &frames)
{
    const auto &pulses = train.pulses;
    // A mark of zero length does not count, here or in the per-frame test below.
    const bool anyMark =
        std::any_of(pulses.begin(), pulses.end(), [](const auto &p) { return p.mark && p.us > 0; });
    if (!anyMark) {
        if (!frames.empty())
            fail("frames in a record without marks");
        return;
    }
    if (frames.empty() || frames.front().firstPulse != 0)
        fail("the frames do not start at the first pulse");
    int next = 0;
    double lastEnd = -1;
    for (const IrDecode::Frame &frame : frames) {
        if (frame.firstPulse != next || frame.pulseCount < 1)
            fail("frame at pulse " + QByteArray::number(frame.firstPulse) + " does not follow pulse "
                 + QByteArray::number(next));
        next = frame.firstPulse + frame.pulseCount;
        // Has to come before the loop below, which indexes `pulses` up to `next`.
        if (next > int(pulses.size()))
            fail("a frame runs past the last pulse");
        bool hasMark = false;
        for (int i = frame.firstPulse; i < next; ++i)
            hasMark = hasMark || (pulses[size_t(i)].mark && pulses[size_t(i)].us > 0);
        if (!hasMark)
            fail("a frame without a mark");
        // The negated `<=` also fails when either time is NaN. A frame may start exactly where the
        // last one ended.
        if (!(frame.startUs <= frame.endUs) || frame.startUs < lastEnd)
            fail("frame times out of order");
        lastEnd = frame.endUs;
        if (IrDecode::describe(frame).isEmpty())
            fail("a frame without a name");
    }
    if (next != int(pulses.size()))
        fail("the frames stop at pulse " + QByteArray::number(next) + " of "
             + QByteArray::number(pulses.size()));
}

void checkReencoding(const IrDecode::Frame &frame)
{
    // A repeat alone in its record has only the fields its own bits give.
    if (!isKnown(frame.protocol) || (frame.repeat && frame.fields.empty()))
        return;
    const std::vector<double> signal = IrDecode::encode(frame.protocol, frame.fields);
    if (signal.empty())
        fail("the encoder refuses the fields of a decoded " + IrDecode::protocolName(frame.protocol).toUtf8()
             + " frame");
    // For repeats it is enough that the encoder accepts the fields; they are not decoded again.
    if (frame.repeat || frame.protocol == IrDecode::Protocol::NecRepeat)
        return;
    // Writing and reading both use a unit of 1, so the input's own unit plays no part. Only the
    // first frame is compared; later ones are ignored.
    const std::vector<IrDecode::Frame> again =
        IrDecode::decodeRecord(PulseRecord::recordFromDurations(signal, 1), 1).frames;
    if (again.empty() || again.front().protocol != frame.protocol || again.front().fields != frame.fields)
        fail("a decoded " + IrDecode::protocolName(frame.protocol).toUtf8()
             + " frame does not survive encoding and decoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Steps of 0.125: byte 0 gives 10, byte 255 gives 41.875.
    const double unitUs = 10 + data[0] / 8.0;
    // A one-byte input leaves an empty record, which is still decoded.
    const QByteArray record(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const IrDecode::Decoding decoding = IrDecode::decodeRecord(record, unitUs);
    checkCoverage(decoding.train, decoding.frames);
    for (const IrDecode::Frame &frame : decoding.frames)
        checkReencoding(frame);
    // The text is discarded; the call is made only to exercise it.
    IrDecode::describeFrames(decoding.frames);
    // No calibration is a valid outcome. `isfinite` is needed because NaN and infinity would both
    // pass the `<= 0` test.
    if (const std::optional<double> unit = IrDecode::calibrateUnit(record, unitUs)) {
        if (!std::isfinite(*unit) || *unit <= 0)
            fail("calibration gave " + QByteArray::number(*unit));
    }
    return 0;
}
