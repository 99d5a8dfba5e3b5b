/*
 * Turns mark and space durations into bits and bits back into durations, and gathers read bits
 * into a Frame. When reading, readPairs derives the bit count from the number of durations, picks
 * each bit by distance, rebuilds the nominal signal and rejects the frame if that signal does not
 * fit. The resulting BitRead moves into a FrameBuilder, whose take calls share one cursor and so
 * must follow the order of the bits on air; finish empties the builder and comes last. When
 * sending, appendBits, PairCoding::pulses and withGap run in that order.
 */
#include "decode/bit_coding.h"

#include "decode/field_names.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace IrDecode::Internal {

namespace {

// The relative tolerance overtakes the fixed one above 400 µs for bits and above about 667 µs for
// header durations.
constexpr double RelativeTolerance = 0.3;
constexpr double BitToleranceUs = 120;
constexpr double HeaderToleranceUs = 200;
// A frame's last mark ends it and carries no bit, and converted files often stretch it
// (NEC frames ending in an 826 µs mark are common): it may run 60 % or 300 µs longer.
constexpr double TrailingMarkRelativeTolerance = 0.6;
constexpr double TrailingMarkToleranceUs = 300;

// Half the largest mark excess: the middle of what a receiver may add, so the nearest
// nominal value is chosen fairly for receivers with little and with much excess.
double excessCorrected(double us, bool mark)
{
    return mark ? us - MarkExcessUs / 2 : us + MarkExcessUs / 2;
}

} // namespace

namespace {

// Whether measured duration i (of count) fits its nominal one.
bool fitsOne(double measured, double nominal, size_t i, size_t count, int headerCount)
{
    const bool mark = i % 2 == 0;
    const double tolerance =
        std::max(RelativeTolerance * nominal, int(i) < headerCount ? HeaderToleranceUs : BitToleranceUs);
    // Excess widens one side only: marks may run longer and spaces shorter. A 560 µs bit mark may
    // measure 392 to 828 µs, a 560 µs space 292 to 728 µs.
    const double low = nominal - tolerance - (mark ? 0 : MarkExcessUs);
    double high = nominal + tolerance + (mark ? MarkExcessUs : 0);
    // For a last mark of nominal 560 µs the upper limit rises from 828 to 996 µs; the lower one
    // stays.
    if (mark && i + 1 == count)
        high = std::max(high, nominal
                                  + std::max(TrailingMarkRelativeTolerance * nominal, TrailingMarkToleranceUs)
                                  + MarkExcessUs);
    return measured >= low && measured <= high;
}

} // namespace

bool fitsNominal(const std::vector<double> &measured, const std::vector<double> &nominal, int headerCount)
{
    if (measured.size() != nominal.size())
        return false;
    for (size_t i = 0; i < measured.size(); ++i) {
        if (!fitsOne(measured[i], nominal[i], i, measured.size(), headerCount))
            return false;
    }
    return true;
}

int PairCoding::bitCountFor(size_t durations) const
{
    // Signed arithmetic lets a frame shorter than its header give a negative rest instead of
    // wrapping to a huge count.
    const long rest = long(durations) - headerCount();
    // With a stop mark n bits take 2n + 1 durations after the header, so 67 durations with a
    // header hold 32 bits. Without one they take 2n - 1, as the last space belongs to the gap.
    if (stop)
        return rest >= 1 && (rest - 1) % 2 == 0 ? int((rest - 1) / 2) : -1;
    return rest >= 1 && (rest + 1) % 2 == 0 ? int((rest + 1) / 2) : -1;
}

std::vector<double> PairCoding::pulses(const Bits &bits) const
{
    std::vector<double> out;
    out.reserve(bits.size() * 2 + 3);
    if (hasHeader()) {
        out.push_back(headerMark);
        out.push_back(headerSpace);
    }
    for (const bool bit : bits) {
        out.push_back(bit ? oneMark : zeroMark);
        out.push_back(bit ? oneSpace : zeroSpace);
    }
    // The result has to end on a mark: either the stop mark, sent with a zero's mark length, or
    // the last bit's own mark once its space is dropped.
    if (stop)
        out.push_back(zeroMark);
    else if (!out.empty())
        out.pop_back();
    return out;
}

std::optional<BitRead> readPairs(const PairCoding &coding, const std::vector<double> &durations,
                                 double startUs)
{
    const int bitCount = coding.bitCountFor(durations.size());
    if (bitCount < 0)
        return std::nullopt;
    // A count of 0 or more means at least one duration follows the header, so durations[0] and
    // durations[1] exist below.
    const int first = coding.headerCount();
    // Most frames of other protocols fail at the header: no need to read their bits first.
    if (coding.hasHeader()
        && !(fitsOne(durations[0], coding.headerMark, 0, durations.size(), first)
             && fitsOne(durations[1], coding.headerSpace, 1, durations.size(), first)))
        return std::nullopt;
    BitRead read;
    read.bits.reserve(size_t(bitCount));
    read.bitSpans.reserve(size_t(bitCount));
    for (int k = 0; k < bitCount; ++k) {
        const size_t at = size_t(first + 2 * k);
        const double mark = excessCorrected(durations[at], true);
        // Without a stop mark the last bit has no measured space and is judged by its mark alone.
        const bool hasSpace = at + 1 < durations.size();
        const double space = hasSpace ? excessCorrected(durations[at + 1], false) : 0;
        const auto distance = [&](double nominalMark, double nominalSpace) {
            return std::abs(mark - nominalMark) + (hasSpace ? std::abs(space - nominalSpace) : 0);
        };
        // Mark and space errors are summed, and a tie reads as 0. Where both bit values have the
        // same mark, a last bit without a space therefore reads as 0.
        read.bits.push_back(distance(coding.oneMark, coding.oneSpace)
                            < distance(coding.zeroMark, coding.zeroSpace));
    }
    // The nearest bit can still be far off, so the choice counts only once the whole signal fits.
    // The uncorrected durations are compared here, because fitsOne allows for the excess itself.
    read.nominal = coding.pulses(read.bits);
    if (!fitsNominal(durations, read.nominal, first))
        return std::nullopt;

    // Spans follow the measured durations, so they line up with the recording; just a missing last
    // space is filled in with its nominal length.
    double t = startUs;
    if (coding.hasHeader()) {
        const double end = t + durations[0] + durations[1];
        read.markers.push_back({t, end, QStringLiteral("header"), 0, 0});
        t = end;
    }
    for (int k = 0; k < bitCount; ++k) {
        const size_t at = size_t(first + 2 * k);
        const bool bit = read.bits[size_t(k)];
        const double space =
            at + 1 < durations.size() ? durations[at + 1] : (bit ? coding.oneSpace : coding.zeroSpace);
        const double end = t + durations[at] + space;
        read.bitSpans.push_back({t, end, bit ? QStringLiteral("1") : QStringLiteral("0"), quint64(bit), 1});
        t = end;
    }
    if (coding.stop)
        read.markers.push_back({t, t + durations.back(), QStringLiteral("stop"), 0, 0});
    return read;
}

std::vector<double> withGap(std::vector<double> pulses, double periodUs, double minGapUs)
{
    const double length = std::accumulate(pulses.begin(), pulses.end(), 0.0);
    // A 67500 µs signal with a 108000 µs period gets a 40500 µs gap. A signal that fills or
    // exceeds its period gets minGapUs.
    pulses.push_back(std::max(periodUs - length, minGapUs));
    return pulses;
}

void appendBits(Bits &bits, quint64 value, int count, bool msbFirst)
{
    // For value 5 and count 4 this appends 1, 0, 1, 0 least significant first and 0, 1, 0, 1 most
    // significant first. Count must not exceed 64, the width of the shifted value.
    for (int k = 0; k < count; ++k)
        bits.push_back(value >> (msbFirst ? count - 1 - k : k) & 1);
}

std::optional<quint64> fieldValue(const Fields &fields, const char *letter, int bits)
{
    for (const auto &[name, value] : fields) {
        if (name == QLatin1String(letter)) {
            // Shifting a 64-bit value by 64 is undefined, so the width test comes first; at 64
            // bits any value fits.
            if (bits < 64 && value >> bits)
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<quint64> fieldOr(const Fields &fields, const char *letter, int bits, quint64 fallback)
{
    // fieldValue returns nothing both for an absent and for a too wide field, so presence is
    // tested separately to keep the fallback from hiding a value that is too wide.
    const bool present = std::any_of(fields.begin(), fields.end(),
                                     [&](const auto &field) { return field.first == QLatin1String(letter); });
    return present ? fieldValue(fields, letter, bits) : fallback;
}

FrameBuilder::FrameBuilder(Protocol protocol, BitRead read, bool msbFirst)
    : m_read(std::move(read))
    , m_msbFirst(msbFirst)
{
    m_frame.protocol = protocol;
}

quint64 FrameBuilder::take(int bits, const QString &label)
{
    const int first = m_next;
    // The cursor moves even when the bits run out, so later takes also return 0 and add no span
    // instead of reading misaligned bits.
    m_next += bits;
    if (bits <= 0 || m_next > int(m_read.bits.size()))
        return 0;
    quint64 value = 0;
    for (int k = 0; k < bits; ++k) {
        const quint64 bit = m_read.bits[size_t(first + k)];
        // Bits 1, 0, 1, 1 give 11 most significant first and 13 least significant first.
        value = m_msbFirst ? value << 1 | bit : value | bit << k;
    }
    m_frame.fieldSpans.push_back({m_read.bitSpans[size_t(first)].startUs,
                                  m_read.bitSpans[size_t(m_next - 1)].endUs, label, value, bits});
    return value;
}

quint64 FrameBuilder::takeField(int bits, const char *letter)
{
    return take(bits, fieldName(m_frame.protocol, QString::fromLatin1(letter)));
}

void FrameBuilder::fail(const QString &reason)
{
    // Failures accumulate: each further reason is joined to the earlier ones with a semicolon.
    m_frame.valid = false;
    m_frame.checkFailure =
        m_frame.checkFailure.isEmpty() ? reason : m_frame.checkFailure + QStringLiteral("; ") + reason;
}

Frame FrameBuilder::finish()
{
    m_frame.bits = int(m_read.bits.size());
    m_frame.hexLsb = hexOfBits(m_read.bits, false);
    m_frame.hexMsb = hexOfBits(m_read.bits, true);
    // The spans are moved out, so take must not be called after this; nominal() stays readable.
    m_frame.bitSpans = std::move(m_read.bitSpans);
    for (Span &marker : m_read.markers)
        m_frame.fieldSpans.push_back(std::move(marker));
    // Header and stop were appended after the fields, so sorting by start time puts them in place;
    // stable sorting keeps equal starts in the order they were added.
    std::stable_sort(m_frame.fieldSpans.begin(), m_frame.fieldSpans.end(),
                     [](const Span &a, const Span &b) { return a.startUs < b.startUs; });
    return std::move(m_frame);
}

QString hexOfBits(const Bits &bits, bool firstIsMostSignificant)
{
    static const char Digits[] = "0123456789ABCDEF";
    const size_t count = bits.size();
    const size_t digits = (count + 3) / 4;
    // The string starts uninitialised, so both branches below must write each digit. Bits 1, 0, 1,
    // 1, 0 give "16" with the first bit most significant and "0D" with it least significant.
    QString hex(qsizetype(digits), Qt::Uninitialized);
    QChar *out = hex.data();
    int nibble = 0;
    size_t i = 0;
    if (firstIsMostSignificant) {
        // The bits are left-padded with zeros to whole digits, the first bit leftmost.
        size_t place = digits * 4 - count;
        size_t digit = 0;
        for (const bool bit : bits) {
            nibble = nibble << 1 | int(bit);
            if (++place % 4 == 0) {
                out[digit++] = QLatin1Char(Digits[nibble]);
                nibble = 0;
            }
        }
        return hex;
    }
    // Bit i weighs 2^i: the first bit is the rightmost.
    for (const bool bit : bits) {
        nibble |= int(bit) << (i % 4);
        // The last bit also flushes its nibble, as the count need not be a multiple of four.
        if (i % 4 == 3 || i + 1 == count) {
            out[digits - 1 - i / 4] = QLatin1Char(Digits[nibble]);
            nibble = 0;
        }
        ++i;
    }
    return hex;
}

QString hex2(quint64 value)
{
    // Two digits are a minimum: 5 gives 0x05 and 300 gives 0x12C.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

quint64 inverted(quint64 value, int bits)
{
    // The mask drops the flipped bits above the field, so 0x08 in 8 bits gives 0xF7. Bits must
    // stay below 64, or the shift is undefined.
    return ~value & ((quint64(1) << bits) - 1);
}

QString notInverse(const char *what, quint64 seen, quint64 expected)
{
    // The expected value is printed as given, so it has to be the inverted one already.
    return QStringLiteral("%1 %2 is not %3").arg(QLatin1String(what), hex2(seen), hex2(expected));
}

} // namespace IrDecode::Internal
