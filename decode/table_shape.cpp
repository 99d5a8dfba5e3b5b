#include "decode/table_shape.h"

#include "irp/irp_expression.h"

#include <algorithm>
#include <limits>

namespace IrDecode::Internal {

namespace {

// The tolerance the engine gives the two durations that open a frame, so pruning never
// turns away a frame the engine would read.
constexpr double RelativeTolerance = 0.3;
constexpr double HeaderToleranceUs = 200;
constexpr double MarkExcessUs = 100;

bool fitsHeader(double measured, double nominal, bool mark)
{
    const double tolerance = std::max(RelativeTolerance * nominal, HeaderToleranceUs);
    const double low = nominal - tolerance - (mark ? 0 : MarkExcessUs);
    const double high = nominal + tolerance + (mark ? MarkExcessUs : 0);
    return measured >= low && measured <= high;
}

// Which level each symbol of a bit coding starts at: all marks, all spaces, or mixed.
enum class Start { Mark, Space, Mixed };

Start startOf(const Irp::BitCoding &coding)
{
    bool marks = true;
    bool spaces = true;
    for (const std::vector<Irp::Duration> &symbol : coding.symbols) {
        const bool flash = !symbol.empty() && symbol.front().kind == Irp::Duration::Kind::Flash;
        marks = marks && flash;
        spaces = spaces && !flash;
    }
    return marks ? Start::Mark : spaces ? Start::Space : Start::Mixed;
}

// Walks a piece's first items until the first mark and space are known or cannot be.
class LeadingReader {
public:
    LeadingReader(const Irp::Protocol &protocol, PieceShape &shape)
        : m_protocol(protocol)
        , m_env(protocol)
        , m_shape(shape)
    {
    }

    void read(const std::vector<Irp::Internal::Step> &steps)
    {
        const Irp::BitCoding *coding = &*m_protocol.stream.bitCoding;
        for (const Irp::Internal::Step &step : steps) {
            const bool going = step.item ? item(*step.item, coding) : stream(*step.pass, coding);
            if (!going)
                break;
        }
    }

private:
    const Irp::Protocol &m_protocol;
    Irp::Internal::Environment m_env;
    PieceShape &m_shape;
    double m_mark = 0;
    double m_space = 0;

    void setLeading(double mark, double space)
    {
        m_shape.leadingMarkUs = mark;
        m_shape.leadingSpaceUs = space;
    }

    // False once nothing more can be learnt.
    bool stream(const Irp::Stream &stream, const Irp::BitCoding *coding)
    {
        const Irp::BitCoding *inner = stream.bitCoding ? &*stream.bitCoding : coding;
        for (const Irp::Item &each : stream.items) {
            if (!item(each, inner))
                return false;
        }
        return true;
    }

    bool item(const Irp::Item &item, const Irp::BitCoding *coding)
    {
        switch (item.kind) {
        case Irp::Item::Kind::Assignment:
            return true;
        case Irp::Item::Kind::Stream:
            return stream(*item.stream, coding);
        case Irp::Item::Kind::BitField:
            return bits(*coding);
        case Irp::Item::Kind::Duration:
            break;
        }
        const Irp::Duration &d = item.duration;
        if (d.kind == Irp::Duration::Kind::Extent || !d.name.isEmpty())
            return false;
        double us = 0;
        try {
            us = Irp::Internal::durationUs(d, m_protocol.general, m_env);
        } catch (const Irp::Internal::Failure &) {
            return false;
        }
        if (d.kind == Irp::Duration::Kind::Flash) {
            if (m_space > 0) {
                setLeading(m_mark, m_space);
                return false;
            }
            m_mark += us;
        } else if (m_mark > 0) {
            m_space += us;
        }
        return true;
    }

    // A bit field closes what is open when every symbol starts at the other level.
    bool bits(const Irp::BitCoding &coding)
    {
        const Start start = startOf(coding);
        if (m_mark > 0 && m_space <= 0 && start == Start::Space)
            m_shape.leadingMarkUs = m_mark;
        if (m_space > 0 && start == Start::Mark)
            setLeading(m_mark, m_space);
        // A frame that opens with bits (Mitsubishi, Thomson7): pulse distance whose
        // symbols all open with the same mark still fixes it.
        if (m_mark <= 0 && start == Start::Mark) {
            double first = 0;
            for (const std::vector<Irp::Duration> &symbol : coding.symbols) {
                if (symbol.size() < 2 || symbol[1].kind == Irp::Duration::Kind::Flash)
                    return false;
                const double us = Irp::Internal::durationUs(symbol.front(), m_protocol.general, m_env);
                if (first > 0 && us != first)
                    return false;
                first = us;
            }
            m_shape.leadingMarkUs = first;
        }
        return false;
    }
};

// The engine ends a frame at a space this long, as splitFrames does.
constexpr double FrameGapUs = 6000;
// Beyond the engine's own: a frame's last mark may run 60 % or 300 µs long.
constexpr double LongestRelative = 1.6;
constexpr double LongestExtraUs = 300;
constexpr double Impossible = -1;

// What may have been sent so far, by the level it ends at: how many durations, and the
// longest the duration still open may be.
struct Level {
    bool possible = false;
    int minCount = 0;
    int maxCount = 0;
    double openUs = 0;
};

struct State {
    Level mark;
    Level space;
};

// Walks the piece's first frame with every symbol a choice, keeping the counts and runs
// each ending can have; stops at the first frame gap.
class ShapeReader {
public:
    ShapeReader(const Irp::Protocol &protocol, PieceShape &shape, bool throughGaps)
        : m_protocol(protocol)
        , m_env(protocol)
        , m_shape(shape)
        , m_throughGaps(throughGaps)
    {
        // Before the first mark the line is quiet: a space that is never measured.
        m_state.space = {true, 0, 0, Impossible};
    }

    void read(const std::vector<Irp::Internal::Step> &steps)
    {
        try {
            const Irp::BitCoding *coding = &*m_protocol.stream.bitCoding;
            bool open = true;
            for (const Irp::Internal::Step &step : steps) {
                if (!(step.item ? item(*step.item, coding) : stream(*step.pass, coding))) {
                    open = false;
                    break;
                }
            }
            if (open)
                flush();
        } catch (const Irp::Internal::Failure &) {
            return;
        } catch (const Irp::Internal::UnknownName &) {
            return;
        }
        if (m_giveUp || (!m_state.mark.possible && !m_state.space.possible))
            return;
        // The segment ends with its last mark: a space still open is the gap (every bit of
        // Symphony's ends in a space, and its frame in the gap after it).
        Level end = m_state.mark;
        if (m_state.space.possible) {
            Level beforeGap = m_state.space;
            --beforeGap.minCount;
            --beforeGap.maxCount;
            end = either(end, beforeGap);
        }
        if (end.maxCount <= 0)
            return;
        m_shape.known = true;
        m_shape.minDurations = end.minCount;
        m_shape.maxDurations = end.maxCount;
        m_shape.shortestUs = m_lengthsUnknown ? 0 : m_shortest;
        m_shape.longestMarkUs = m_lengthsUnknown ? std::numeric_limits<double>::infinity() : m_longestMark;
        m_shape.longestSpaceUs = m_lengthsUnknown ? std::numeric_limits<double>::infinity() : m_longestSpace;
    }

    bool setBySymbols(int slot) const
    {
        const Irp::BitCoding &coding = *m_protocol.stream.bitCoding;
        return std::any_of(coding.assignments.begin(), coding.assignments.end(),
                           [slot](const std::vector<Irp::Definition> &assignments) {
                               return std::any_of(
                                   assignments.begin(), assignments.end(),
                                   [slot](const Irp::Definition &d) { return d.slot == slot; });
                           });
    }

    // Sets what the steps sent before the piece assign: DirecTV's repeat opens with a mark
    // of L units, which its intro sets.
    void assignFrom(const std::vector<Irp::Internal::Step> &before)
    {
        for (const Irp::Internal::Step &step : before) {
            if (step.item)
                assignments(*step.item);
            else
                assignments(*step.pass);
        }
    }

private:
    const Irp::Protocol &m_protocol;
    Irp::Internal::Environment m_env;
    PieceShape &m_shape;
    const bool m_throughGaps;
    State m_state;
    bool m_giveUp = false;
    bool m_lengthsUnknown = false;
    int m_pendingBits = 0;
    const Irp::BitCoding *m_pendingCoding = nullptr;
    double m_shortest = std::numeric_limits<double>::max();
    double m_longestMark = 0;
    double m_longestSpace = 0;
    long m_walked = 0;

    // False at the frame gap, or where the shape cannot be followed.
    bool stream(const Irp::Stream &stream, const Irp::BitCoding *coding)
    {
        const Irp::BitCoding *inner = stream.bitCoding ? &*stream.bitCoding : coding;
        for (const Irp::Item &each : stream.items) {
            if (!item(each, inner))
                return false;
        }
        return true;
    }

    bool item(const Irp::Item &item, const Irp::BitCoding *coding)
    {
        if (++m_walked > Irp::Internal::MaxItemsWalked)
            return giveUp();
        if (item.kind != Irp::Item::Kind::Assignment && item.kind != Irp::Item::Kind::BitField && !flush())
            return false;
        switch (item.kind) {
        case Irp::Item::Kind::Assignment:
            assign(item);
            return true;
        case Irp::Item::Kind::Stream:
            for (int i = Irp::Internal::timesSent(item.stream->repetition); i > 0; --i) {
                if (!stream(*item.stream, coding))
                    return false;
            }
            return true;
        case Irp::Item::Kind::BitField:
            return bits(*item.expression, *coding);
        case Irp::Item::Kind::Duration:
            break;
        }
        const Irp::Duration &d = item.duration;
        // An extent's gap lasts until the frame period is over: a frame gap.
        if (d.kind == Irp::Duration::Kind::Extent)
            return false;
        const bool mark = d.kind == Irp::Duration::Kind::Flash;
        // A duration named by a variable the steps before set (DirecTV's lead-in) has its
        // length; one whose variable a symbol sets (B&O's gaps) has none until read.
        if (!d.name.isEmpty() && (!m_env.valueIfKnown(d.slot) || setBySymbols(d.slot))) {
            m_state = unknownLength(m_state, mark);
            return true;
        }
        const double us = Irp::Internal::durationUs(d, m_protocol.general, m_env);
        if (!mark && us >= FrameGapUs && !m_throughGaps)
            return false;
        m_state = after(m_state, mark, us);
        return true;
    }

    // A duration given by a name may be anything, none at all included.
    State unknownLength(const State &before, bool mark)
    {
        m_lengthsUnknown = true;
        const State sent = after(before, mark, 1);
        return {either(before.mark, sent.mark), either(before.space, sent.space)};
    }

    bool bits(const Irp::Expression &field, const Irp::BitCoding &coding)
    {
        const Irp::Expression &width = *field.operands[1];
        if (width.kind != Irp::Expression::Kind::Number)
            return giveUp();
        // Bits run on from one field into the next (Nokia32's T:1 and X:7 share symbols).
        if (m_pendingCoding && m_pendingCoding != &coding && !flush())
            return false;
        const int bits = m_pendingBits + int(std::abs(width.number));
        m_pendingBits = bits % coding.bitsPerSymbol();
        m_pendingCoding = m_pendingBits > 0 ? &coding : nullptr;
        return symbols(bits / coding.bitsPerSymbol(), coding);
    }

    // Bits left over take a symbol of their own once something else is sent.
    bool flush()
    {
        const Irp::BitCoding *coding = m_pendingCoding;
        m_pendingBits = 0;
        m_pendingCoding = nullptr;
        return !coding || symbols(1, *coding);
    }

    bool symbols(int count, const Irp::BitCoding &coding)
    {
        for (int i = 0; i < count; ++i) {
            State next;
            for (const std::vector<Irp::Duration> &symbol : coding.symbols) {
                State through = m_state;
                for (const Irp::Duration &d : symbol) {
                    const bool mark = d.kind == Irp::Duration::Kind::Flash;
                    if (d.kind == Irp::Duration::Kind::Extent)
                        return giveUp();
                    through =
                        d.name.isEmpty()
                            ? after(through, mark, Irp::Internal::durationUs(d, m_protocol.general, m_env))
                            : unknownLength(through, mark);
                }
                next.mark = either(next.mark, through.mark);
                next.space = either(next.space, through.space);
            }
            m_state = next;
        }
        return true;
    }

    bool giveUp()
    {
        m_giveUp = true;
        return false;
    }

    void assign(const Irp::Item &item)
    {
        if (const std::optional<qint64> value = m_env.evaluateIfKnown(*item.expression))
            m_env.set(item.slot, *value);
        else
            m_env.forget(item.slot);
    }

    void assignments(const Irp::Stream &stream)
    {
        for (const Irp::Item &each : stream.items)
            assignments(each);
    }

    void assignments(const Irp::Item &item)
    {
        if (item.kind == Irp::Item::Kind::Assignment)
            assign(item);
        if (item.kind == Irp::Item::Kind::Stream)
            assignments(*item.stream);
    }

    static Level either(const Level &a, const Level &b)
    {
        if (!a.possible)
            return b;
        if (!b.possible)
            return a;
        return {true, std::min(a.minCount, b.minCount), std::max(a.maxCount, b.maxCount),
                std::max(a.openUs, b.openUs)};
    }

    State after(const State &before, bool mark, double us)
    {
        if (us <= 0)
            return before;
        m_shortest = std::min(m_shortest, us);
        const Level &same = mark ? before.mark : before.space;
        const Level &other = mark ? before.space : before.mark;
        Level joined;
        if (same.possible)
            joined = {true, same.minCount, same.maxCount, same.openUs < 0 ? Impossible : same.openUs + us};
        if (other.possible) {
            const Level started{true, other.minCount + 1, other.maxCount + 1, us};
            joined = either(joined, started);
        }
        if (joined.openUs > 0)
            (mark ? m_longestMark : m_longestSpace) =
                std::max(mark ? m_longestMark : m_longestSpace, joined.openUs);
        State out;
        (mark ? out.mark : out.space) = joined;
        return out;
    }
};

bool fitsHeaderAt(const std::vector<double> &durations, size_t index, double nominal)
{
    return nominal <= 0 || index >= durations.size() || fitsHeader(durations[index], nominal, index % 2 == 0);
}

} // namespace

bool PieceShape::opensLike(const std::vector<double> &durations) const
{
    return !empty && !durations.empty() && fitsHeaderAt(durations, 0, leadingMarkUs)
           && fitsHeaderAt(durations, 1, leadingSpaceUs);
}

bool PieceShape::admits(const std::vector<double> &durations) const
{
    if (!opensLike(durations))
        return false;
    if (!known)
        return true;
    const int count = int(durations.size());
    if (count < minDurations || count > maxDurations)
        return false;
    const double shortest =
        shortestUs - std::max(RelativeTolerance * shortestUs, HeaderToleranceUs) - MarkExcessUs;
    const auto longest = [](double nominal) {
        return std::max(LongestRelative * nominal, nominal + LongestExtraUs) + MarkExcessUs;
    };
    const double longestMark = longest(longestMarkUs);
    const double longestSpace = longest(longestSpaceUs);
    for (int i = 0; i < count; ++i) {
        const double d = durations[size_t(i)];
        if (d < shortest || d > (i % 2 == 0 ? longestMark : longestSpace))
            return false;
    }
    return true;
}

PieceShape shapeOf(const Irp::Protocol &protocol, const std::vector<Irp::Internal::Step> &steps,
                   const std::vector<Irp::Internal::Step> &before, bool throughGaps)
{
    PieceShape shape;
    shape.empty = steps.empty();
    try {
        LeadingReader(protocol, shape).read(steps);
    } catch (const Irp::Internal::Failure &) {
        shape.leadingMarkUs = shape.leadingSpaceUs = 0;
    } catch (const Irp::Internal::UnknownName &) {
        shape.leadingMarkUs = shape.leadingSpaceUs = 0;
    }
    ShapeReader reader(protocol, shape, throughGaps);
    reader.assignFrom(before);
    reader.read(steps);
    return shape;
}

namespace {

bool goesOnAfterAGap(const Irp::Protocol &protocol, const Irp::Stream &stream,
                     const Irp::Internal::Environment &env)
{
    bool afterGap = false;
    for (const Irp::Item &item : stream.items) {
        if (item.kind == Irp::Item::Kind::Stream) {
            if (goesOnAfterAGap(protocol, *item.stream, env))
                return true;
            afterGap = false;
            continue;
        }
        const bool sends =
            item.kind == Irp::Item::Kind::BitField
            || (item.kind == Irp::Item::Kind::Duration && item.duration.kind == Irp::Duration::Kind::Flash);
        if (afterGap && sends)
            return true;
        if (item.kind != Irp::Item::Kind::Duration || item.duration.kind != Irp::Duration::Kind::Gap
            || !item.duration.name.isEmpty())
            continue;
        try {
            afterGap =
                afterGap || Irp::Internal::durationUs(item.duration, protocol.general, env) >= FrameGapUs;
        } catch (const Irp::Internal::Failure &) {
        } catch (const Irp::Internal::UnknownName &) {
        }
    }
    return false;
}

} // namespace

bool goesOnAfterAGap(const Irp::Protocol &protocol)
{
    return goesOnAfterAGap(protocol, protocol.stream, Irp::Internal::Environment(protocol));
}

} // namespace IrDecode::Internal
