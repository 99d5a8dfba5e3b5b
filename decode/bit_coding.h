#pragma once

#include "decode/ir_decode.h"

#include <optional>
#include <vector>

// The two ways the protocols put bits into durations, both ways round: pairs of a mark
// and a space (pulse distance and pulse width), and Manchester half-bits. Decoding
// reads the bits from the nearest nominal durations and then holds every measured
// duration against the nominal signal of those bits, so one tolerance rule serves all.
namespace IrDecode::Internal {

using Bits = std::vector<bool>;
using Fields = std::vector<std::pair<QString, quint64>>;

// A receiver lengthens marks and shortens spaces by up to this much.
constexpr double MarkExcessUs = 100;

// Whether each measured duration (alternating from a mark) lies close enough to the
// nominal one: ±30 % or ±120 µs, whichever is wider, ±200 µs for the first
// headerCount durations, with room for the receiver's mark excess; a last mark may be
// longer still.
bool fitsNominal(const std::vector<double> &measured, const std::vector<double> &nominal, int headerCount);

// A header of a mark and a space (or none), one mark/space pair per bit, and a stop mark
// (or none: the last bit's space is then the gap after the frame).
struct PairCoding {
    double headerMark = 0;
    double headerSpace = 0;
    double zeroMark = 0;
    double zeroSpace = 0;
    double oneMark = 0;
    double oneSpace = 0;
    bool stop = true;

    bool hasHeader() const { return headerMark > 0; }
    int headerCount() const { return hasHeader() ? 2 : 0; }
    // The number of bits a frame of this many durations holds; -1 when none fits.
    int bitCountFor(size_t durations) const;
    // The frame from its first mark to its last, without the gap.
    std::vector<double> pulses(const Bits &bits) const;
};

// A frame's bits with where they lie, for the decoding lane.
struct BitRead {
    Bits bits;
    std::vector<Span> bitSpans;
    // Header and stop, labelled so.
    std::vector<Span> markers;
    // The signal these bits have by the protocol's nominal timings.
    std::vector<double> nominal;
};

// Reads the frame (durations from its first mark to its last, starting at startUs);
// nothing when its length or a duration does not fit the coding.
std::optional<BitRead> readPairs(const PairCoding &coding, const std::vector<double> &durations,
                                 double startUs);

// One half of a Manchester bit as measured.
struct HalfBit {
    bool mark = false;
    double startUs = 0;
    double endUs = 0;
};

// The frame's signal with the space up to the frame period after it (at least minGapUs).
std::vector<double> withGap(std::vector<double> pulses, double periodUs, double minGapUs);

// Appends count bits of value, least or most significant first.
void appendBits(Bits &bits, quint64 value, int count, bool msbFirst);

// The field's value when present and below 2^bits.
std::optional<quint64> fieldValue(const Fields &fields, const char *letter, int bits);

// The field's value when present and below 2^bits, fallback when absent, nothing when
// present and too wide.
std::optional<quint64> fieldOr(const Fields &fields, const char *letter, int bits, quint64 fallback);

// Builds a frame from its bits: each take() reads the next field and brackets it.
class FrameBuilder {
public:
    FrameBuilder(Protocol protocol, BitRead read, bool msbFirst);

    quint64 take(int bits, const QString &label);
    // The bits of the field an IRP letter names, labelled with the word users read for it.
    quint64 takeField(int bits, const char *letter);
    void skip(int bits) { m_next += bits; }
    void field(const QString &letter, quint64 value) { m_frame.fields.emplace_back(letter, value); }
    void fail(const QString &reason);
    // Leaves value and label of an already taken bracket changed, e.g. for a check.
    Frame &frame() { return m_frame; }
    Frame finish();
    const std::vector<double> &nominal() const { return m_read.nominal; }

private:
    Frame m_frame;
    BitRead m_read;
    bool m_msbFirst;
    int m_next = 0;
};

// Hex digits of bits read in order, the first bit least or most significant.
QString hexOfBits(const Bits &bits, bool firstIsMostSignificant);

QString hex2(quint64 value);

// The low `bits` bits of value, each flipped: what protocols send as a field's check.
quint64 inverted(quint64 value, int bits);

// "inverted command 0x00 is not 0xF7": a check field that is not the inverse it should be.
QString notInverse(const char *what, quint64 seen, quint64 expected);

} // namespace IrDecode::Internal
