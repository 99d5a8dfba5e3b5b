#include "irp/irp_expression.h"
#include "irp/irp_structure.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>

// Reading: the stream is walked as the encoder walks it, but each nominal duration is
// laid against the measured ones. Nominal parts of one level add up inside the current
// measured duration; only when the level changes is the measured duration held against
// the nominal sum. So marks or spaces that joined on the wire (biphase half-bits, a last
// bit's space running into the frame gap) need no special case, and which symbol a bit
// is follows from where the levels change.
namespace Irp {

namespace Internal {

namespace {

// The rule decode/bit_coding.cpp uses: ±30 % or ±120 µs, whichever is wider (±200 µs for
// the two durations that open a frame), and receivers make marks up to 100 µs longer and
// spaces up to 100 µs shorter.
constexpr double RelativeTolerance = 0.3;
constexpr double BitToleranceUs = 120;
constexpr double HeaderToleranceUs = 200;
constexpr double MarkExcessUs = 100;
// A capture's last space is often cut by the receiver's timeout: it only has to be this
// share of what the protocol gives it.
constexpr double FinalGapShare = 0.25;
// Readings of a sequence with two symbols changed, at most: a signal that fits no
// protocol should fail fast.
constexpr int MaxSecondGuesses = 64;

// A mark that ends a frame carries no bit, and converted files often stretch it (NEC
// frames ending in an 826 µs mark are common): it may run 60 % or 300 µs longer. A mark
// ends a frame when the capture ends after it or a space as long as a frame gap follows.
constexpr double TrailingMarkRelativeTolerance = 0.6;
constexpr double TrailingMarkToleranceUs = 300;
constexpr double FrameGapUs = 6000;

enum class Place { Bit, Header, FrameEnd };

bool fits(double measured, double nominal, bool mark, Place place)
{
    const double tolerance =
        std::max(RelativeTolerance * nominal, place == Place::Header ? HeaderToleranceUs : BitToleranceUs);
    const double low = nominal - tolerance - (mark ? 0 : MarkExcessUs);
    double high = nominal + tolerance + (mark ? MarkExcessUs : 0);
    if (mark && place == Place::FrameEnd)
        high = std::max(high, nominal
                                  + std::max(TrailingMarkRelativeTolerance * nominal, TrailingMarkToleranceUs)
                                  + MarkExcessUs);
    return measured >= low && measured <= high;
}

// Where reading stands: the measured duration, how much nominal time of its level is
// laid into it so far, and the nominal time since the sequence began.
struct Cursor {
    size_t index = 0;
    double laid = 0;
    double elapsed = 0;
    // How far off the durations closed so far were, summed, for choosing between symbols.
    double misfit = 0;
    int closed = 0;
};

// How far a measured duration is from a nominal one, as the ratio's logarithm: 20 % too
// long and 20 % too short weigh about the same. Half the largest mark excess is taken
// off first, the middle of what receivers add.
double misfitOf(double measured, double nominal, bool mark)
{
    const double corrected = std::max(1.0, mark ? measured - MarkExcessUs / 2 : measured + MarkExcessUs / 2);
    return std::abs(std::log(corrected / nominal));
}

class Reader {
public:
    Reader(const Protocol &protocol, const std::vector<double> &measured, Reasons reasons)
        : m_protocol(&protocol)
        , m_measured(&measured)
        , m_env(protocol)
        , m_names(qsizetype(protocol.names.size()))
        , m_bitsEndInGaps(endsInGaps(*protocol.stream.bitCoding))
        , m_explain(reasons == Reasons::Given)
    {
    }

    Reader(const Reader &) = default;
    Reader(Reader &&) = default;
    Reader &operator=(const Reader &) = default;
    // Qt 6.4's QVarLengthArray loses the heap buffer it is move-assigned over: a reader
    // taking another's place is copied over instead.
    Reader &operator=(Reader &&other) { return *this = std::as_const(other); }

    // Reads one sequence (intro, one repeat or the ending); false with error() set when
    // the durations do not hold it.
    //
    // Each bit takes the symbol that fits best, but a merged duration can fit two readings
    // nearly as well (5 units of space against 6 in a biphase frame), and only what follows
    // tells them apart. So when the sequence fails, it is read again with the runner-up
    // symbol at one of the places that had one, then at two.
    bool sequence(const std::vector<Step> &steps)
    {
        m_flips.clear();
        const Reader start = *this;
        if (run(steps))
            return true;
        const QString firstError = m_error;
        const QVarLengthArray<int, 16> ambiguous = m_ambiguous;
        int attempts = 0;
        for (auto first = ambiguous.rbegin(); first != ambiguous.rend(); ++first) {
            Reader once = start;
            once.m_flips = {*first};
            if (once.run(steps)) {
                *this = std::move(once);
                return true;
            }
            for (const int second : once.m_ambiguous) {
                if (second <= *first || ++attempts > MaxSecondGuesses)
                    continue;
                Reader twice = start;
                twice.m_flips = {*first, second};
                if (twice.run(steps)) {
                    *this = std::move(twice);
                    return true;
                }
            }
        }
        m_error = firstError;
        return false;
    }

    // Whether every duration is read, the last space perhaps only in part.
    bool atEnd() const
    {
        const size_t size = m_measured->size();
        return m_cursor.index >= size
               || (m_cursor.index + 1 == size && !isMark(m_cursor.index) && m_cursor.laid > 0);
    }

    size_t position() const { return m_cursor.index; }

    // Whether the duration being read fits what is laid into it so far, the final space
    // of a capture only in part.
    bool lastFits() const
    {
        const size_t at = m_cursor.index;
        if (m_cursor.laid <= 0 || at >= m_measured->size())
            return true;
        const double measured = (*m_measured)[at];
        const bool finalGap = at + 1 == m_measured->size() && !isMark(at);
        return fits(measured, m_cursor.laid, isMark(at), placeOf(at))
               || (finalGap && measured >= FinalGapShare * m_cursor.laid);
    }

    // Closes the last duration and checks the fields; false with error() set otherwise.
    // whyNotFurther says why reading stopped, for durations left over.
    bool finish(const QString &whyNotFurther)
    {
        const size_t size = m_measured->size();
        if (m_cursor.laid > 0) {
            if (!lastFits())
                return fail([&] { return outOfTolerance(m_cursor); });
            ++m_cursor.index;
            m_cursor.laid = 0;
        }
        if (m_cursor.index < size) {
            return fail([&] {
                return QStringLiteral("%1 durations left over from duration %2%3")
                    .arg(size - m_cursor.index)
                    .arg(m_cursor.index)
                    .arg(whyNotFurther.isEmpty() ? QString() : QStringLiteral(": ") + whyNotFurther);
            });
        }
        for (int slot = 0; slot < m_names.size(); ++slot) {
            if (!m_names[slot].field)
                continue;
            if (const Parameter *parameter = m_protocol->parameter(slot)) {
                const qint64 value = readValue(slot);
                if (value < parameter->minimum || value > parameter->maximum) {
                    return fail([&] {
                        return QStringLiteral("%1 = %2 is outside %3..%4")
                            .arg(parameter->name)
                            .arg(value)
                            .arg(parameter->minimum)
                            .arg(parameter->maximum);
                    });
                }
            }
        }
        return true;
    }

    const QString &error() const { return m_error; }

    // The fields read: each as it was before an assignment changed it (a toggle), else
    // as it is now.
    Fields fields() const
    {
        Fields out;
        for (int slot = 0; slot < m_names.size(); ++slot) {
            if (m_names[slot].field)
                out.insert(m_protocol->names[size_t(slot)], readValue(slot));
        }
        return out;
    }

private:
    bool run(const std::vector<Step> &steps)
    {
        m_choices = 0;
        m_ambiguous.clear();
        try {
            m_headerStart = m_cursor.index + (m_cursor.laid > 0 ? 1 : 0);
            m_bitCodings = {&*m_protocol->stream.bitCoding};
            m_frameStarts = {m_cursor.elapsed};
            m_upcoming = {{nullptr, &steps, 0, m_bitCodings.back()}};
            for (const Step &step : steps) {
                ++m_upcoming.back().next;
                if (!(step.item ? item(*step.item) : pass(*step.pass)))
                    return false;
            }
            return requireWholeSymbols() && runChecks();
        } catch (const Failure &failure) {
            m_error = failure.message;
        } catch (const UnknownName &unknown) {
            m_error = QStringLiteral("%1 has no value here").arg(unknown.name);
        }
        return false;
    }

    // Records why reading failed, put into words only when reasons are asked for: reading
    // a signal against every protocol of a table meets a miss at almost every step.
    template <typename Message> bool fail(Message &&message)
    {
        if (m_explain)
            m_error = message();
        return false;
    }

    struct Check {
        const Expression *field;
        quint64 read;
        // The assigned names' values where the field was read, by slot: one assigned again
        // later in the sequence (XMP's T=8 at the end of its frame) is checked as it was sent.
        std::vector<std::pair<int, qint64>> assigned;
    };

    const Protocol *m_protocol;
    const std::vector<double> *m_measured;
    Environment m_env;
    // What reading has learnt of each name, by slot.
    struct NameState {
        // Which bits are known; a name assigned a value is known throughout.
        quint64 knownBits = 0;
        // Read from the signal, or only assigned by the notation.
        bool field = false;
        bool assigned = false;
        // A field's value before an assignment changed it (a toggle).
        std::optional<qint64> snapshot;
    };
    QVarLengthArray<NameState, 12> m_names;
    std::vector<Check> m_checks;
    Cursor m_cursor;
    size_t m_headerStart = 0;
    bool m_bitsEndInGaps = false;
    // Short stacks, one level per stream being read: kept inside the reader, which is
    // copied at every attempt.
    QVarLengthArray<const BitCoding *, 4> m_bitCodings;
    QVarLengthArray<double, 4> m_frameStarts;
    // The bits of the symbol read last that no field has taken yet, first sent first.
    quint64 m_pendingBits = 0;
    int m_pendingCount = 0;
    long m_itemsWalked = 0;
    // The items still to come at each level of the streams being read.
    struct Upcoming {
        const std::vector<Item> *items;
        const std::vector<Step> *steps;
        size_t next;
        // The bit coding those items use.
        const BitCoding *coding;
    };
    QVarLengthArray<Upcoming, 4> m_upcoming;
    bool m_symbolFollows = false;
    // Symbol choices: how many so far in this sequence, which had a runner-up, and which
    // take it.
    int m_choices = 0;
    QVarLengthArray<int, 16> m_ambiguous;
    QVarLengthArray<int, 2> m_flips;
    QString m_error;
    bool m_explain = true;

    static bool isMark(size_t index) { return index % 2 == 0; }
    bool isHeader(size_t index) const { return index >= m_headerStart && index - m_headerStart < 2; }
    // Only where every bit ends in a gap is a mark before a frame gap sure to carry no bit.
    bool endsFrame(size_t index) const
    {
        return m_bitsEndInGaps && (index + 1 >= m_measured->size() || (*m_measured)[index + 1] >= FrameGapUs);
    }
    static bool endsInGaps(const BitCoding &coding)
    {
        return std::all_of(coding.symbols.begin(), coding.symbols.end(),
                           [](const std::vector<Duration> &symbol) {
                               return !symbol.empty() && symbol.back().kind != Duration::Kind::Flash;
                           });
    }
    // Only a mark can end a frame: a space there is the frame gap itself.
    Place placeOf(size_t index) const
    {
        return isHeader(index)                     ? Place::Header
               : isMark(index) && endsFrame(index) ? Place::FrameEnd
                                                   : Place::Bit;
    }

    QString outOfTolerance(const Cursor &cursor) const
    {
        return QStringLiteral("duration %1 (%2 µs) does not fit %3 µs")
            .arg(cursor.index)
            .arg((*m_measured)[cursor.index])
            .arg(cursor.laid);
    }

    // Why a nominal duration could not be laid, put into words only when reported:
    // most misses are a symbol the bit is not, tried and dropped at every bit.
    struct Miss {
        enum class Kind { None, TooFewMarks, OutOfTolerance, WrongLevel, NoValue };
        Kind kind = Kind::None;
        Cursor cursor;
        bool markExpected = false;
        // The duration's name, for NoValue.
        const QString *name = nullptr;
    };

    QString describe(const Miss &miss) const
    {
        switch (miss.kind) {
        case Miss::Kind::None:
            break;
        case Miss::Kind::TooFewMarks:
            return QStringLiteral("too few durations: %1 read, more marks expected").arg(m_measured->size());
        case Miss::Kind::OutOfTolerance:
            return outOfTolerance(miss.cursor);
        case Miss::Kind::NoValue:
            return QStringLiteral("%1 has no value here").arg(*miss.name);
        case Miss::Kind::WrongLevel:
            return QStringLiteral("duration %1 is a %2, a %3 is expected")
                .arg(miss.cursor.index)
                .arg(isMark(miss.cursor.index) ? QStringLiteral("mark") : QStringLiteral("space"))
                .arg(miss.markExpected ? QStringLiteral("mark") : QStringLiteral("space"));
        }
        return QString();
    }

    // Lays a nominal flash or gap at the cursor. The measured duration before it is
    // closed (held against what was laid into it) when the level changes.
    bool lay(Cursor &cursor, bool mark, double nominal)
    {
        const Miss miss = place(cursor, mark, nominal);
        if (miss.kind != Miss::Kind::None)
            return fail([&] { return describe(miss); });
        return true;
    }

    // With scored, the misfit of each duration closed is added to the cursor's.
    Miss place(Cursor &cursor, bool mark, double nominal, bool scored = false) const
    {
        if (nominal <= 0)
            return {};
        const size_t size = m_measured->size();
        cursor.elapsed += nominal;
        if (cursor.index < size && isMark(cursor.index) != mark && cursor.laid > 0) {
            if (mark && cursor.index + 1 == size)
                return {Miss::Kind::TooFewMarks, cursor, mark};
            const double measured = (*m_measured)[cursor.index];
            if (!fits(measured, cursor.laid, !mark, placeOf(cursor.index)))
                return {Miss::Kind::OutOfTolerance, cursor, mark};
            if (scored)
                cursor.misfit += misfitOf(measured, cursor.laid, !mark);
            ++cursor.closed;
            ++cursor.index;
            cursor.laid = 0;
        }
        if (cursor.index >= size) {
            // The capture ended: spaces after it are silence, a mark is missing.
            if (mark)
                return {Miss::Kind::TooFewMarks, cursor, mark};
            return {};
        }
        if (isMark(cursor.index) != mark) {
            // A signal starts at its first mark; a space before it was never measured.
            if (!mark && cursor.index == 0)
                return {};
            return {Miss::Kind::WrongLevel, cursor, mark};
        }
        cursor.laid += nominal;
        return {};
    }

    // A duration's length; nothing when it is a name without a value here (DirecTV's lead-in
    // mark, set in the intro, when a capture is read from a repeat).
    std::optional<double> us(const Duration &d) const
    {
        if (d.fixedUs)
            return d.fixedUs;
        if (!d.name.isEmpty() && !m_env.valueIfKnown(d.slot))
            return std::nullopt;
        return durationUs(d, m_protocol->general, m_env);
    }

    bool noValue(const Duration &d)
    {
        return fail([&] { return QStringLiteral("%1 has no value here").arg(d.name); });
    }

    bool duration(const Duration &d)
    {
        const std::optional<double> nominal = us(d);
        if (!nominal)
            return noValue(d);
        switch (d.kind) {
        case Duration::Kind::Flash:
            return lay(m_cursor, true, *nominal);
        case Duration::Kind::Gap:
            return lay(m_cursor, false, *nominal);
        case Duration::Kind::Extent: {
            const double gap = *nominal - (m_cursor.elapsed - m_frameStarts.back());
            if (gap < 0)
                return fail([&] {
                    return QStringLiteral("the frame is longer than its extent of %1 µs").arg(*nominal);
                });
            if (!lay(m_cursor, false, gap))
                return false;
            m_frameStarts.back() = m_cursor.elapsed;
            return true;
        }
        }
        return true;
    }

    // How far off a symbol laid at the cursor is: the mean over the durations it closes
    // and the one it leaves open. The mean rather than the sum, so a symbol that closes
    // more durations is not judged harsher for it. Nothing, with the reason, when it
    // cannot be laid.
    //
    // Unscored, it only tells whether the symbol can be laid (and gives 0): most bits fit one
    // symbol alone, and weighing the durations costs a logarithm each.
    std::optional<double> trySymbol(const std::vector<Duration> &symbol, Cursor &cursor, Miss &miss,
                                    bool scored) const
    {
        cursor.misfit = 0;
        cursor.closed = 0;
        for (const Duration &d : symbol) {
            const std::optional<double> nominal = us(d);
            if (!nominal) {
                miss = {Miss::Kind::NoValue, cursor, d.kind == Duration::Kind::Flash, &d.name};
                return std::nullopt;
            }
            miss = place(cursor, d.kind == Duration::Kind::Flash, *nominal, scored);
            if (miss.kind != Miss::Kind::None)
                return std::nullopt;
        }
        const auto mean = [&cursor, scored](double open) {
            return scored ? (cursor.misfit + open) / (cursor.closed + 1) : 0.0;
        };
        if (cursor.index >= m_measured->size() || cursor.laid <= 0)
            return mean(0);
        const double measured = (*m_measured)[cursor.index];
        const bool mark = isMark(cursor.index);
        if (cursor.index + 1 == m_measured->size() && !mark)
            return mean(0); // the final space says nothing: it may be cut
        if (fits(measured, cursor.laid, mark, placeOf(cursor.index)))
            return mean(scored ? misfitOf(measured, cursor.laid, mark) : 0);
        if (measured > cursor.laid) {
            if (const std::optional<double> goingOn = goingOnMisfit(measured, cursor.laid, mark))
                return mean(*goingOn);
        }
        miss = {Miss::Kind::OutOfTolerance, cursor, mark};
        return std::nullopt;
    }

    // What is laid after the symbol being read: more symbols of its field, or the first
    // thing after the field.
    struct Next {
        enum class Kind { Unknown, Symbols, Flash, Gap, Extent };
        Kind kind = Kind::Unknown;
        const BitCoding *coding = nullptr;
        const Duration *duration = nullptr;
    };

    Next first(const Item &item, const BitCoding *coding) const
    {
        switch (item.kind) {
        case Item::Kind::Duration: {
            const auto kind = item.duration.kind == Duration::Kind::Flash ? Next::Kind::Flash
                              : item.duration.kind == Duration::Kind::Gap ? Next::Kind::Gap
                                                                          : Next::Kind::Extent;
            return {kind, coding, &item.duration};
        }
        case Item::Kind::BitField:
            return {Next::Kind::Symbols, coding, nullptr};
        case Item::Kind::Assignment:
            return {};
        case Item::Kind::Stream:
            for (const Item &inner : item.stream->items) {
                const Next next = first(inner, item.stream->bitCoding ? &*item.stream->bitCoding : coding);
                if (next.kind != Next::Kind::Unknown)
                    return next;
            }
            return {};
        }
        return {};
    }

    Next nextAfterField() const
    {
        for (auto level = m_upcoming.rbegin(); level != m_upcoming.rend(); ++level) {
            const size_t count = level->items ? level->items->size() : level->steps->size();
            for (size_t i = level->next; i < count; ++i) {
                const BitCoding *coding = level->coding;
                Next next;
                if (level->items) {
                    next = first((*level->items)[i], coding);
                } else if (const Step &step = (*level->steps)[i]; step.item) {
                    next = first(*step.item, coding);
                } else {
                    for (const Item &inner : step.pass->items) {
                        next = first(inner, step.pass->bitCoding ? &*step.pass->bitCoding : coding);
                        if (next.kind != Next::Kind::Unknown)
                            break;
                    }
                }
                if (next.kind != Next::Kind::Unknown)
                    return next;
            }
        }
        return {};
    }

    // How far off a duration left open is once what follows joins it: the nearest start
    // a following symbol has at that level, or the following duration. Nothing when what
    // follows starts at the other level, so the duration cannot go on.
    std::optional<double> goingOnMisfit(double measured, double laid, bool mark) const
    {
        const Next next =
            m_symbolFollows ? Next{Next::Kind::Symbols, m_bitCodings.back(), nullptr} : nextAfterField();
        switch (next.kind) {
        case Next::Kind::Unknown:
        case Next::Kind::Extent:
            return mark ? std::nullopt : std::optional<double>(0);
        case Next::Kind::Flash:
        case Next::Kind::Gap:
            if ((next.kind == Next::Kind::Flash) != mark)
                return std::nullopt;
            if (const std::optional<double> nominal = us(*next.duration))
                return misfitOf(measured, laid + *nominal, mark);
            return std::nullopt;
        case Next::Kind::Symbols:
            break;
        }
        std::optional<double> best;
        for (const std::vector<Duration> &symbol : next.coding->symbols) {
            if (symbol.empty() || (symbol.front().kind == Duration::Kind::Flash) != mark)
                continue;
            const std::optional<double> nominal = us(symbol.front());
            if (!nominal)
                continue;
            const double misfit = misfitOf(measured, laid + *nominal, mark);
            best = std::min(best.value_or(misfit), misfit);
        }
        return best;
    }

    bool readSymbol()
    {
        const BitCoding &coding = *m_bitCodings.back();
        struct Candidate {
            double score;
            size_t symbol;
            Cursor cursor;
        };
        // Only the best fit and the runner-up matter; the earlier symbol wins a tie. Scores
        // are worked out only when more than one symbol fits.
        std::optional<Candidate> best;
        std::optional<Candidate> runnerUp;
        Miss miss;
        for (size_t s = 0; s < coding.symbols.size(); ++s) {
            Cursor cursor = m_cursor;
            if (!trySymbol(coding.symbols[s], cursor, miss, false))
                continue;
            (best ? runnerUp : best) = Candidate{0, s, cursor};
            if (runnerUp)
                break;
        }
        if (runnerUp) {
            best.reset();
            runnerUp.reset();
            for (size_t s = 0; s < coding.symbols.size(); ++s) {
                Cursor cursor = m_cursor;
                const std::optional<double> score = trySymbol(coding.symbols[s], cursor, miss, true);
                if (!score)
                    continue;
                if (!best || *score < best->score) {
                    runnerUp = best;
                    best = Candidate{*score, s, cursor};
                } else if (!runnerUp || *score < runnerUp->score) {
                    runnerUp = Candidate{*score, s, cursor};
                }
            }
        }
        if (!best) {
            return fail([&] {
                return QStringLiteral("no symbol of the bit coding fits at duration %1: %2")
                    .arg(m_cursor.index)
                    .arg(describe(miss));
            });
        }
        const int choice = m_choices++;
        if (runnerUp)
            m_ambiguous.push_back(choice);
        const bool flipped = runnerUp && std::find(m_flips.begin(), m_flips.end(), choice) != m_flips.end();
        const Candidate &taken = flipped ? *runnerUp : *best;
        const size_t bestSymbol = taken.symbol;
        m_cursor = taken.cursor;
        m_cursor.misfit = 0;
        // Kept with the first sent as the highest pending bit: the symbol's high bit when the
        // most significant bit goes first.
        const int perSymbol = coding.bitsPerSymbol();
        for (int i = 0; i < perSymbol; ++i) {
            const int shift = m_protocol->general.msbFirst ? perSymbol - 1 - i : i;
            m_pendingBits = m_pendingBits << 1 | ((bestSymbol >> shift) & 1);
        }
        m_pendingCount += perSymbol;
        for (const Definition &assignment : coding.assignments[bestSymbol])
            assign(assignment.slot, *assignment.value);
        return true;
    }

    bool nextBit(quint64 &bit)
    {
        if (m_pendingCount == 0 && !readSymbol())
            return false;
        --m_pendingCount;
        bit = (m_pendingBits >> m_pendingCount) & 1;
        return true;
    }

    bool requireWholeSymbols()
    {
        if (m_pendingCount == 0)
            return true;
        return fail(
            [&] { return QStringLiteral("%1 bits left over that fill no symbol").arg(m_pendingCount); });
    }

    // Sets bits of a name read from the signal; bits already known must agree.
    bool store(int slot, quint64 value, quint64 mask)
    {
        NameState &state = m_names[slot];
        const quint64 known = state.knownBits;
        const quint64 before = quint64(m_env.variable(slot).value_or(0));
        const quint64 overlap = known & mask;
        if ((before & overlap) != (value & overlap)) {
            return fail([&] {
                return QStringLiteral("%1 reads %2 here but %3 before")
                    .arg(m_protocol->names[size_t(slot)])
                    .arg((value & overlap))
                    .arg((before & overlap));
            });
        }
        m_env.set(slot, qint64((before & ~mask) | (value & mask)));
        state.knownBits = known | mask;
        if (!state.assigned)
            state.field = true;
        return true;
    }

    bool bitField(const Expression &field)
    {
        const Environment::BitField shape = m_env.bitFieldShape(field);
        const int width = shape.width;
        const bool msbFirst = m_protocol->general.msbFirst != field.reversed;
        quint64 read = 0;
        for (int i = 0; i < width; ++i) {
            // Whether the symbol read for this bit is followed by more of the field.
            m_symbolFollows = width - i > m_bitCodings.back()->bitsPerSymbol();
            quint64 bit = 0;
            if (!nextBit(bit))
                return false;
            read |= bit << (msbFirst ? width - 1 - i : i);
        }
        const Expression &value = *field.operands[0];
        if (value.kind == Expression::Kind::Name && !m_protocol->definition(value.slot)
            && !m_names[value.slot].assigned) {
            if (shape.offset + width > 64)
                return fail([&] { return QStringLiteral("%1 has bits above 64").arg(value.name); });
            const quint64 plain = field.complement ? lowBits(~read, width) : read;
            return store(value.slot, plain << shape.offset, lowBits(~quint64(0), width) << shape.offset);
        }
        // Checked now when its names have values (a constant, a toggle set before, a
        // definition of fields read earlier), else once the sequence is read.
        const Check now{&field, read, {}};
        switch (verdict(now)) {
        case Verdict::Agrees:
            return true;
        case Verdict::Differs:
            return mismatch(now);
        case Verdict::Waits:
            break;
        }
        std::vector<std::pair<int, qint64>> assigned;
        for (int slot = 0; slot < m_names.size(); ++slot) {
            if (m_names[slot].assigned) {
                if (const std::optional<qint64> now = m_env.variable(slot))
                    assigned.emplace_back(slot, *now);
            }
        }
        m_checks.push_back({&field, read, std::move(assigned)});
        return true;
    }

    enum class Verdict { Agrees, Differs, Waits };

    // What a check's bit field sends with the names as they are, or as they were where it
    // was read.
    std::optional<quint64> expectedOf(const Check &check) const
    {
        std::optional<Environment::BitField> expected;
        if (check.assigned.empty()) {
            expected = m_env.bitFieldIfKnown(*check.field);
        } else {
            Environment then = m_env;
            for (const auto &[slot, value] : check.assigned)
                then.set(slot, value);
            expected = then.bitFieldIfKnown(*check.field);
        }
        if (!expected)
            return std::nullopt;
        return expected->value;
    }

    Verdict verdict(const Check &check) const
    {
        const std::optional<quint64> expected = expectedOf(check);
        if (!expected)
            return Verdict::Waits;
        return *expected == check.read ? Verdict::Agrees : Verdict::Differs;
    }

    bool mismatch(const Check &check)
    {
        return fail([&] {
            return QStringLiteral("a bit field reads %1 where %2 is sent")
                .arg(check.read)
                .arg(expectedOf(check).value_or(0));
        });
    }

    // The checks that waited for names read later in the sequence.
    bool runChecks()
    {
        for (const Check &each : m_checks) {
            const Verdict result = verdict(each);
            if (result == Verdict::Waits)
                throw UnknownName{unknownNameOf(each)};
            if (result == Verdict::Differs)
                return mismatch(each);
        }
        m_checks.clear();
        return true;
    }

    // The name a check still lacks, for the message; thrown as evaluating it throws.
    QString unknownNameOf(const Check &check) const
    {
        try {
            (void)m_env.bitField(*check.field);
        } catch (const UnknownName &unknown) {
            return unknown.name;
        }
        return QString();
    }

    void assign(int slot, const Expression &value)
    {
        NameState &state = m_names[slot];
        if (state.field && !state.snapshot)
            state.snapshot = m_env.variable(slot).value_or(0);
        if (!state.field)
            state.assigned = true;
        if (const std::optional<qint64> known = m_env.evaluateIfKnown(value)) {
            m_env.set(slot, *known);
            state.knownBits = ~quint64(0);
        } else {
            m_env.forget(slot);
            state.knownBits = 0;
        }
    }

    // A field as read: as it was before an assignment changed it, else as it is now.
    qint64 readValue(int slot) const
    {
        return m_names[slot].snapshot.value_or(m_env.variable(slot).value_or(0));
    }

    bool item(const Item &item)
    {
        if (++m_itemsWalked > MaxItemsWalked)
            throw Failure{QStringLiteral("the notation repeats more than %1 items").arg(MaxItemsWalked)};
        if (item.kind != Item::Kind::BitField && item.kind != Item::Kind::Assignment
            && !requireWholeSymbols())
            return false;
        switch (item.kind) {
        case Item::Kind::Duration:
            return duration(item.duration);
        case Item::Kind::BitField:
            return bitField(*item.expression);
        case Item::Kind::Assignment:
            assign(item.slot, *item.expression);
            return true;
        case Item::Kind::Stream:
            for (int i = timesSent(item.stream->repetition); i > 0; --i) {
                if (!pass(*item.stream))
                    return false;
            }
            return true;
        }
        return true;
    }

    bool pass(const Stream &stream)
    {
        if (!requireWholeSymbols())
            return false;
        if (stream.bitCoding)
            m_bitCodings.push_back(&*stream.bitCoding);
        m_frameStarts.push_back(m_cursor.elapsed);
        m_upcoming.push_back({&stream.items, nullptr, 0, m_bitCodings.back()});
        for (const Item &each : stream.items) {
            ++m_upcoming.back().next;
            if (!item(each))
                return false;
        }
        m_upcoming.pop_back();
        if (!requireWholeSymbols())
            return false;
        m_frameStarts.pop_back();
        if (stream.bitCoding)
            m_bitCodings.pop_back();
        return true;
    }
};

} // namespace

} // namespace Internal

DecodeResult decode(const Protocol &protocol, const std::vector<double> &durations, Reasons reasons)
{
    return Internal::decode(protocol, Internal::structureOf(protocol), durations, reasons);
}

DecodeResult Internal::decode(const Protocol &protocol, const Structure &structure,
                              const std::vector<double> &durations, Reasons reasons)
{
    DecodeResult result;
    if (durations.empty()) {
        result.error = QStringLiteral("no durations");
        return result;
    }
    for (const double d : durations) {
        if (!std::isfinite(d) || d <= 0) {
            result.error = QStringLiteral("a duration of %1 µs").arg(d);
            return result;
        }
    }
    const Reader start(protocol, durations, reasons);

    std::optional<Reader> reader;
    if (!structure.intro.empty()) {
        Reader attempt = start;
        if (attempt.sequence(structure.intro)) {
            reader = std::move(attempt);
            result.introMatched = true;
        } else {
            result.error = attempt.error();
        }
    }
    // A capture that began while the key was already held starts with a repeat.
    if (!reader)
        reader = start;
    QString whyNotFurther;
    while (!structure.repeat.empty() && !reader->atEnd()) {
        Reader attempt = *reader;
        // A repeat must also end as a repeat does: Blaupunkt's ending reads as a repeat
        // of particular fields but ends with a shorter space.
        if (!attempt.sequence(structure.repeat) || attempt.position() == reader->position()
            || (attempt.atEnd() && !attempt.lastFits())) {
            if (result.error.isEmpty())
                result.error = attempt.error();
            whyNotFurther = attempt.error();
            break;
        }
        reader = std::move(attempt);
        ++result.repeatsMatched;
    }
    if (!result.introMatched && result.repeatsMatched == 0)
        return result;
    if (!structure.ending.empty() && !reader->atEnd()) {
        Reader attempt = *reader;
        if (attempt.sequence(structure.ending) && (!attempt.atEnd() || attempt.lastFits())) {
            reader = std::move(attempt);
            result.endingMatched = true;
        } else if (whyNotFurther.isEmpty()) {
            whyNotFurther = attempt.error();
        }
    }
    if (!reader->finish(whyNotFurther)) {
        result.error = reader->error();
        return result;
    }
    result.ok = true;
    result.error.clear();
    result.fields = reader->fields();
    return result;
}

} // namespace Irp
