/*
 * Turns a record into the texts and positions a user reads about it. analyse() lays the record out
 * and decodes it once, and the functions that take the resulting Analysis only read it.
 * pointerText() and pulseText() differ in how they pick a stretch and a time, then share textAt().
 * The layout and the decoding number their pulses differently, so the token a pulse came from
 * links the two. Times in µs and waveform x convert through xAtUs() and usAtX().
 */
#include "readout/record_readout.h"

#include "decode/field_names.h"
#include "decode/kernel_code.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace RecordReadout {

namespace {

const QString Dot = QStringLiteral(" · ");

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Trailing zeros dropped: "1.5", "2", "0.125".
QString shortNumber(double value, int significant = 4)
{
    // Format 'g' counts significant digits, not decimals: at four digits 38.4615 gives "38.46".
    return QString::number(value, 'g', significant);
}

QString frequency(double hz)
{
    if (hz >= 1000.0)
        return shortNumber(hz / 1000.0) + QStringLiteral(" kHz");
    return shortNumber(hz) + QStringLiteral(" Hz");
}

int trainIndexOfToken(const IrDecode::PulseTrain &train, int token)
{
    // A stretch's index in the layout is not its index in the train, so the pulse is searched by
    // token. -1 means the train holds no pulse for it.
    const auto found =
        std::find_if(train.pulses.begin(), train.pulses.end(),
                     [token](const IrDecode::TrainPulse &pulse) { return pulse.token == token; });
    return found == train.pulses.end() ? -1 : int(found - train.pulses.begin());
}

const IrDecode::Span *spanAt(const std::vector<IrDecode::Span> &spans, double us)
{
    // The end is exclusive, so a time on the border of two adjoining spans belongs to the later
    // one. The result points into spans and is good only while that vector is unchanged.
    const auto found = std::find_if(spans.begin(), spans.end(), [us](const IrDecode::Span &span) {
        return us >= span.startUs && us < span.endUs;
    });
    return found == spans.end() ? nullptr : &*found;
}

// "Samsung32 bit 3 = 1 · command" for the frame and bit holding the pulse at us.
QString bitAndField(const IrDecode::Decoding &decoding, int trainIndex, double us)
{
    for (const IrDecode::Frame &frame : decoding.frames) {
        // A frame holds the pulses from firstPulse up to, but not including, firstPulse +
        // pulseCount: with 2 and 68 that is 2 to 69. The first frame that holds the pulse supplies
        // the text.
        if (trainIndex < frame.firstPulse || trainIndex >= frame.firstPulse + frame.pulseCount)
            continue;
        QStringList parts{IrDecode::protocolName(frame)};
        if (const IrDecode::Span *bit = spanAt(frame.bitSpans, us)) {
            // bit points into bitSpans, so the difference is the bit's position in the frame,
            // counted from 0.
            const auto index = bit - frame.bitSpans.data();
            parts.first() += QStringLiteral(" bit %1 = %2").arg(index).arg(bit->label);
        }
        if (const IrDecode::Span *field = spanAt(frame.fieldSpans, us))
            parts << field->label;
        return parts.join(Dot);
    }
    return {};
}

// "Coolix bytes B2 4D 1F E0 D8 27": an air conditioner's state as its remote sent it,
// which is what people compare between captures.
QString bytesText(const IrDecode::Frame &frame)
{
    if (frame.bytes.empty())
        return {};
    QStringList hex;
    // Each byte is padded to two digits, so 4 is written "04" and the columns of two captures line
    // up.
    for (const quint8 byte : frame.bytes)
        hex << QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return IrDecode::protocolName(frame) + QStringLiteral(" bytes ") + hex.join(QLatin1Char(' '));
}

} // namespace

Analysis analyse(const QByteArray &record, double unitUs, std::optional<QString> drawingError)
{
    Analysis analysis;
    analysis.record = record;
    analysis.unitUs = unitUs;
    analysis.layout = PulseLayout::layOut(record);
    analysis.decoding = IrDecode::decodeRecord(record, unitUs);
    // An error from the drawing takes precedence; the decoder's own error is used only when the
    // drawing reported none.
    analysis.error = drawingError ? drawingError : analysis.decoding.train.error;
    // Counted once here: the pointer asks on every move, and a long record has millions
    // of pulses.
    analysis.numberInKind.reserve(analysis.layout.stretches.size());
    for (const PulseLayout::Stretch &stretch : analysis.layout.stretches) {
        // An entry is added for unnumbered stretches too, because numberInKind is read with the
        // same index as layout.stretches. Mark, space, mark gives 1, 1, 2 and leaves markTotal at
        // 2 and spaceTotal at 1.
        int number = 0;
        if (stretch.token >= 0 && !stretch.endOfSignal)
            number = stretch.mark ? ++analysis.markTotal : ++analysis.spaceTotal;
        analysis.numberInKind.push_back(number);
    }
    return analysis;
}

double xAtUs(double us, double unitUs)
{
    // One unit of time is one step of x, counted from FirstPulseX: at 50 µs a unit, 100 µs lies at
    // FirstPulseX + 2. unitUs must not be zero. usAtX() is the inverse, and gives a negative time
    // left of the first pulse.
    return double(PulseLayout::FirstPulseX) + us / unitUs;
}

double usAtX(double x, double unitUs)
{
    return (x - double(PulseLayout::FirstPulseX)) * unitUs;
}

QString formatUs(double us)
{
    // The size is compared without its sign, so -1250 becomes "-1.25 ms" just as 1250 becomes
    // "1.25 ms".
    if (std::abs(us) >= 1000.0)
        return shortNumber(us / 1000.0, 6) + QStringLiteral(" ms");
    return shortNumber(us, 6) + QStringLiteral(" µs");
}

QString shortenHex(const QString &text)
{
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    QString shortened;
    // copied is the end of the input already carried over or cut away; text is appended only when
    // a run is cut. A run of 70 digits keeps 64, gains the ellipsis and loses 6. In "0x1F" the x
    // ends a run, so the prefix does not count towards the digits after it. Letters a to f in
    // ordinary words form runs too, but short ones pass unchanged.
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!isHexDigit(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isHexDigit(text[end]))
            ++end;
        if (end - i > ShownHexDigits) {
            shortened += QStringView(text).mid(copied, i + ShownHexDigits - copied);
            shortened += QChar(0x2026);
            copied = end;
        }
        i = end;
    }
    // A cut sets copied to the end of a run longer than ShownHexDigits, so zero here means that
    // nothing was cut.
    if (copied == 0)
        return text;
    shortened += QStringView(text).mid(copied);
    return shortened;
}

QString spanText(const IrDecode::Span &span)
{
    if (span.bitCount <= 0)
        return span.label;
    return IrDecode::fieldText(span.label, span.value, span.bitCount);
}

QString frameText(const IrDecode::Frame &frame)
{
    return shortenHex(IrDecode::describe(frame));
}

QStringList describe(const Analysis &analysis)
{
    QStringList lines;
    // An error does not end the text: whatever was decoded, and the totals, still follow it.
    if (analysis.error)
        lines << QStringLiteral("Not a valid record: ") + *analysis.error;
    const IrDecode::PulseTrain &train = analysis.decoding.train;
    if (train.pulses.empty()) {
        lines << QStringLiteral("No pulses to decode");
    } else {
        // Equal frames are merged on their whole text; only then is the hex cut, so
        // frames that differ past the cut stay apart.
        for (const QString &line : IrDecode::describeFrames(analysis.decoding.frames))
            lines << shortenHex(line);
        for (const IrDecode::Frame &frame : analysis.decoding.frames) {
            // Repeated frames often share their timings, so a line already listed is not added
            // again. The same check guards the bytes and the kernel codes below.
            if (!frame.timings.isEmpty() && !lines.contains(frame.timings))
                lines << frame.timings;
            const QString bytes = bytesText(frame);
            if (!bytes.isEmpty() && !lines.contains(bytes))
                lines << bytes;
        }
        // What the Linux kernel would report, as ir-ctl and keymaps write it.
        for (const IrDecode::Frame &frame : analysis.decoding.frames) {
            if (const std::optional<IrDecode::KernelCode> kernel = IrDecode::kernelCode(frame)) {
                const QString line =
                    QStringLiteral("Linux kernel: %1 %2").arg(kernel->protocol, kernel->scancodeText());
                if (!lines.contains(line))
                    lines << line;
            }
        }
    }
    lines << QStringLiteral("%1 ms · %2 marks · unit %3 µs")
                 .arg(number(train.totalUs() / 1000.0, 2))
                 .arg(train.markCount())
                 .arg(number(analysis.unitUs, 2));
    return lines;
}

double startX(const PulseLayout::Stretch &stretch)
{
    return double(stretch.width < 0 ? stretch.right : stretch.left);
}

namespace {

QString textAt(const Analysis &analysis, std::size_t index, double us)
{
    // Both vectors are checked, so an Analysis that analyse() has not filled gives an empty text
    // instead of a read past the end.
    if (index >= analysis.layout.stretches.size() || index >= analysis.numberInKind.size())
        return {};
    const PulseLayout::Stretch &stretch = analysis.layout.stretches[index];
    if (stretch.token < 0)
        return {};
    const int number = analysis.numberInKind[index];
    // The receiver's end-of-signal value closes a record; it needs no number.
    const QString name = stretch.endOfSignal ? QStringLiteral("End of signal")
                         : stretch.mark
                             ? QStringLiteral("Mark %1 of %2").arg(number).arg(analysis.markTotal)
                             : QStringLiteral("Space %1 of %2").arg(number).arg(analysis.spaceTotal);
    // us only selects the bit and field; width and start come from the whole stretch. A width of
    // 11 at 50 µs a unit reads "11 units" and "550 µs".
    QStringList parts{name, QStringLiteral("%1 units").arg(stretch.width),
                      formatUs(stretch.width * analysis.unitUs),
                      QStringLiteral("starts at ") + formatUs(usAtX(startX(stretch), analysis.unitUs))};
    const int trainIndex = trainIndexOfToken(analysis.decoding.train, stretch.token);
    // A stretch without a pulse in the train, or outside the decoded frames, keeps its
    // measurements and just lacks the bit and field.
    if (trainIndex >= 0) {
        const QString where = bitAndField(analysis.decoding, trainIndex, us);
        if (!where.isEmpty())
            parts << where;
    }
    return parts.join(Dot);
}

} // namespace

QString pointerText(const Analysis &analysis, double x)
{
    const PulseLayout::Stretch *stretch = PulseLayout::stretchAt(analysis.layout, x);
    if (!stretch)
        return {};
    // The bit under the pointer: a Manchester bit may end halfway through a long pulse.
    return textAt(analysis, std::size_t(stretch - analysis.layout.stretches.data()),
                  usAtX(x, analysis.unitUs));
}

QString pulseText(const Analysis &analysis, std::size_t index)
{
    // textAt() checks the index as well, but startX() below reads the stretch before that call.
    if (index >= analysis.layout.stretches.size())
        return {};
    return textAt(analysis, index, usAtX(startX(analysis.layout.stretches[index]), analysis.unitUs));
}

QString intervalText(double fromX, double toX, double unitUs)
{
    // The two ends may come in either order. 520 units at 50 µs are 26000 µs, shown as "26 ms" and
    // "38.46 Hz"; two equal positions give no frequency, which would divide by zero.
    const double units = std::abs(toX - fromX);
    const double us = units * unitUs;
    QStringList parts{QStringLiteral("Δt %1 units").arg(shortNumber(units, 6)), formatUs(us)};
    if (us > 0)
        parts << frequency(1e6 / us);
    return parts.join(Dot);
}

RulerSteps rulerSteps(double pixelsPerUnit, double unitUs, double minimumPixels)
{
    const double pixelsPerUs = pixelsPerUnit / unitUs;
    const double wanted = minimumPixels / pixelsPerUs;
    // The search below would not end for a NaN, infinite or negative distance, and zero would give
    // steps of zero, so such a scale gets fixed steps.
    if (!std::isfinite(wanted) || wanted <= 0)
        return {1000.0, 200.0};
    // Starts at the power of ten at or below the wanted distance and takes the first of 1, 2 and 5
    // times it that is large enough. With 2 pixels a unit, 50 µs a unit and 100 pixels at least,
    // 2500 µs are wanted: 1000 and 2000 are too small, so ticks stand 5000 µs apart with minor
    // ones every 1000. A wanted 7000 passes 5000 and ends at 10000 in the next round.
    double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    for (;; decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            if (factor * decade >= wanted) {
                // A 2 divides into two minor steps, 1 and 5 into five.
                const double minor = factor * decade / (factor == 2.0 ? 2.0 : 5.0);
                return {factor * decade, minor};
            }
        }
    }
}

} // namespace RecordReadout
