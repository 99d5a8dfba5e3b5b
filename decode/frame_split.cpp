#include "decode/decode_internal.h"

#include <algorithm>

namespace IrDecode::Internal {

double Segment::endUs() const
{
    double end = startUs;
    for (const double us : durations)
        end += us;
    return end;
}

namespace {

constexpr size_t ReservedDurations = 256;

// Builds the segments while the train is walked once.
class Splitter {
public:
    explicit Splitter(const PulseTrain &train)
        : m_train(train)
    {
    }

    std::vector<Segment> run()
    {
        const std::vector<TrainPulse> &pulses = m_train.pulses;
        const int count = int(pulses.size());
        auto nextBreak = m_train.signalBreaks.begin();
        const auto breaksEnd = m_train.signalBreaks.end();
        int breakAt = nextBreak != breaksEnd ? *nextBreak : count;
        // An end of signal between two marks ends the frame at the second mark, like a gap.
        bool signalEnded = false;
        for (int i = 0; i < count; ++i) {
            if (breakAt <= i) {
                signalEnded = true;
                while (nextBreak != breaksEnd && *nextBreak <= i)
                    ++nextBreak;
                breakAt = nextBreak != breaksEnd ? *nextBreak : count;
            }
            const TrainPulse &pulse = pulses[i];
            if (pulse.mark && pulse.us > 0) {
                if (hasMark() && (signalEnded || m_trailingSpaceUs >= FrameGapUs))
                    close(i);
                signalEnded = false;
            }
            add(pulse);
        }
        close(int(pulses.size()));
        return std::move(m_segments);
    }

private:
    bool hasMark() const { return !m_current.durations.empty(); }

    void add(const TrainPulse &pulse)
    {
        // Negative widths (a record can hold them) take no time.
        const double us = std::max(pulse.us, 0.0);
        m_timeUs += us;
        if (us == 0)
            return;
        if (!pulse.mark) {
            if (hasMark())
                m_trailingSpaceUs += us;
            return;
        }
        if (!hasMark()) {
            m_current.startUs = m_timeUs - us;
            // Most frames are short; a long one grows from here.
            m_current.durations.reserve(std::min<size_t>(ReservedDurations, m_train.pulses.size()));
        } else if (m_trailingSpaceUs > 0)
            m_current.durations.push_back(m_trailingSpaceUs);
        else {
            m_current.durations.back() += us;
            return;
        }
        m_trailingSpaceUs = 0;
        m_current.durations.push_back(us);
    }

    // Ends the current segment before pulse `end`; pulses with no mark after the last
    // segment join it, so the segments cover the train.
    void close(int end)
    {
        if (hasMark()) {
            m_current.pulseCount = end - m_current.firstPulse;
            m_current.gapUs = m_trailingSpaceUs;
            m_segments.push_back(std::move(m_current));
        } else if (!m_segments.empty()) {
            Segment &last = m_segments.back();
            last.pulseCount = end - last.firstPulse;
            last.gapUs += m_trailingSpaceUs;
        }
        m_current = Segment();
        m_current.firstPulse = end;
        m_trailingSpaceUs = 0;
    }

    const PulseTrain &m_train;
    std::vector<Segment> m_segments;
    Segment m_current;
    double m_timeUs = 0;
    double m_trailingSpaceUs = 0;
};

} // namespace

std::vector<Segment> splitFrames(const PulseTrain &train)
{
    return Splitter(train).run();
}

} // namespace IrDecode::Internal
