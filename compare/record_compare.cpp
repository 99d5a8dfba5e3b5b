/*
 * Compares two decoded records and puts the result into words. compare() looks at the frame that
 * names each record's code: where both frames share a layout, bits and fields decide whether the
 * codes are the same, otherwise the raw pulse widths do. describe() takes the finished Comparison
 * and must look at sameLayout first, because the bit and field members are filled only when it is
 * set.
 */
#include "compare/record_compare.h"

#include "compare/code_tag.h"
#include "decode/field_names.h"

#include <algorithm>
#include <cmath>

namespace RecordCompare {

namespace {

constexpr double RelativeTolerance = 0.3;
constexpr double MinimumToleranceUs = 120;
// Bits shown either side of the differing ones.
constexpr int ContextBits = 2;

// Joins the span labels in sending order. compare() uses a position in this string as the bit's
// number, which holds as long as each label is one character.
QString bitsOf(const IrDecode::Frame &frame)
{
    QString bits;
    for (const IrDecode::Span &span : frame.bitSpans)
        bits += span.label;
    return bits;
}

QString joined(const std::vector<int> &numbers)
{
    QStringList texts;
    for (int number : numbers)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

// The stretch of both payloads around the differing bits, with an ellipsis where it is cut.
std::pair<QString, QString> excerpt(const Comparison &c)
{
    // Needs at least one differing bit. With 48 bits of which 41 and 42 differ, from is 39 and to
    // is 45, so six bits are shown with an ellipsis on both sides.
    const int from = std::max(0, c.differingBits.front() - ContextBits);
    const int to = std::min(int(c.referenceBits.size()), c.differingBits.back() + ContextBits + 1);
    const auto cut = [&](const QString &bits) {
        QString text = bits.mid(from, to - from);
        if (from > 0)
            text.prepend(QChar(0x2026));
        if (to < bits.size())
            text.append(QChar(0x2026));
        return text;
    };
    return {cut(c.referenceBits), cut(c.otherBits)};
}

QString widthText(const std::optional<double> &us)
{
    return us ? QStringLiteral("%1 µs").arg(std::lround(*us)) : QStringLiteral("none");
}

} // namespace

bool widthsDiffer(double referenceUs, double otherUs)
{
    // The two limits meet at 400 µs: a 300 µs reference allows 120 µs, a 600 µs one 180 µs. Only
    // the reference sets the limit, so the order of arguments matters: 400 against 530 differs
    // (130 over 120), 530 against 400 does not (130 within 159).
    return std::abs(referenceUs - otherUs) > std::max(RelativeTolerance * referenceUs, MinimumToleranceUs);
}

std::vector<PulseDifference> differingPulses(const IrDecode::PulseTrain &reference,
                                             const IrDecode::PulseTrain &other)
{
    std::vector<PulseDifference> result;
    // Pulses are paired strictly by index, without realigning. One additional pulse early in a
    // train shifts the rest, so marks can meet spaces from there on and be listed as differing
    // whatever their widths.
    const size_t common = std::min(reference.pulses.size(), other.pulses.size());
    for (size_t i = 0; i < common; ++i) {
        const IrDecode::TrainPulse &a = reference.pulses[i];
        const IrDecode::TrainPulse &b = other.pulses[i];
        if (a.mark != b.mark || widthsDiffer(a.us, b.us))
            result.push_back({int(i), a.mark, a.us, b.us});
    }
    // At most one of these two loops runs, since common is the length of the shorter train.
    for (size_t i = common; i < reference.pulses.size(); ++i)
        result.push_back({int(i), reference.pulses[i].mark, reference.pulses[i].us, std::nullopt});
    for (size_t i = common; i < other.pulses.size(); ++i)
        result.push_back({int(i), other.pulses[i].mark, std::nullopt, other.pulses[i].us});
    return result;
}

Comparison compare(const IrDecode::Decoding &reference, const IrDecode::Decoding &other)
{
    Comparison c;
    // Filled for any pair, but it decides sameness only when there is no common layout; the same
    // code may well be sent with differing widths.
    c.differingPulses = differingPulses(reference.train, other.train);
    const IrDecode::Frame *a = CodeTag::codeFrame(reference.frames);
    const IrDecode::Frame *b = CodeTag::codeFrame(other.frames);
    c.sameLayout = a && b && a->protocol != IrDecode::Protocol::Unknown && a->protocol == b->protocol
                   && IrDecode::protocolName(*a) == IrDecode::protocolName(*b) && a->bits == b->bits
                   && a->bitSpans.size() == b->bitSpans.size();
    if (!c.sameLayout) {
        // Two trains without pulses have nothing that differs and count as the same.
        c.same = c.differingPulses.empty();
        return c;
    }
    c.protocol = a->protocol;
    c.protocolName = IrDecode::protocolName(*a);
    c.bitCount = a->bits;
    c.referenceBits = bitsOf(*a);
    c.otherBits = bitsOf(*b);
    for (int i = 0; i < c.referenceBits.size(); ++i)
        if (c.referenceBits[i] != c.otherBits[i])
            c.differingBits.push_back(i);
    // Fields are matched by name, and one that the other frame lacks is listed with 0 as its
    // value. A field named T counts here, although CodeTag::tagOf leaves it out of its key, so
    // records with equal tags can still differ.
    for (const auto &[name, value] : a->fields) {
        const auto match = std::find_if(b->fields.begin(), b->fields.end(),
                                        [&](const auto &field) { return field.first == name; });
        if (match == b->fields.end() || match->second != value)
            c.differingFields.push_back({name, value, match == b->fields.end() ? 0 : match->second});
    }
    // Same protocol, so both frames show the same fields in the same order.
    const std::vector<IrDecode::ShownField> ours = IrDecode::shownFields(*a);
    const std::vector<IrDecode::ShownField> theirs = IrDecode::shownFields(*b);
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (ours[i].value != theirs[i].value)
            c.differingShownFields.push_back({ours[i].name, ours[i].value, theirs[i].value, ours[i].bits});
    }
    // The shown fields and the pulses are for display here and have no say in the verdict.
    c.same = c.differingBits.empty() && c.differingFields.empty();
    return c;
}

QStringList describe(const Comparison &c)
{
    QStringList lines;
    if (c.sameLayout) {
        if (c.same)
            return {QStringLiteral("Same code as the reference: %1, %2 bits")
                        .arg(c.protocolName)
                        .arg(c.bitCount)};
        lines
            << QStringLiteral("Differs from the reference: %1, %2 bits").arg(c.protocolName).arg(c.bitCount);
        // excerpt() reads the first and last differing bit, so it must not be called when only
        // fields differ.
        if (!c.differingBits.empty()) {
            const auto [ours, theirs] = excerpt(c);
            const bool one = c.differingBits.size() == 1;
            lines << QStringLiteral("%1 %2 %3: %4 vs %5")
                         .arg(one ? QStringLiteral("bit") : QStringLiteral("bits"), joined(c.differingBits),
                              one ? QStringLiteral("differs") : QStringLiteral("differ"), ours, theirs);
        }
        for (const ShownFieldDifference &field : c.differingShownFields)
            lines << IrDecode::fieldText(field.name, field.reference, field.bits) + QStringLiteral(" vs ")
                         + IrDecode::hexNumber(field.other, field.bits);
        return lines;
    }
    if (c.same)
        return {QStringLiteral("Same pulses as the reference (no common decoding)")};
    lines << QStringLiteral("Differs from the reference: %1 %2 differ (no common decoding)")
                 .arg(c.differingPulses.size())
                 .arg(c.differingPulses.size() == 1 ? QStringLiteral("pulse") : QStringLiteral("pulses"));
    // The heading gives the full count while the list stops early: 12 differing pulses yield the
    // heading and five lines.
    for (size_t i = 0; i < c.differingPulses.size() && i < size_t(ListedPulses); ++i) {
        const PulseDifference &p = c.differingPulses[i];
        lines << QStringLiteral("pulse %1 (%2): %3 vs %4")
                     .arg(p.index)
                     .arg(p.mark ? QStringLiteral("mark") : QStringLiteral("space"), widthText(p.referenceUs),
                          widthText(p.otherUs));
    }
    return lines;
}

} // namespace RecordCompare
