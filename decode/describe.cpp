/*
 * Renders decoded frames as lines of text for people. A frame's line starts with its protocol
 * name, takes the details that suit its kind (pulse count, bit count, check result or named
 * fields) and ends with notes on its checks. describeFrames builds on describe and folds
 * neighbours whose text is equal.
 */
#include "decode/field_names.h"
#include "decode/ir_decode.h"

namespace IrDecode {

namespace {

const QString Separator = QStringLiteral(" · ");

// The fields the way the information area, the lane and the comparison name them.
QStringList fieldWords(const Frame &frame)
{
    // Implied fields are left out, so a Samsung32 frame whose S equals its D reads as address and
    // command with no subdevice.
    QStringList words;
    for (const ShownField &field : shownFields(frame)) {
        if (!field.implied)
            words << fieldText(field.name, field.value, field.bits);
    }
    return words;
}

} // namespace

QString protocolName(const Frame &frame)
{
    return frame.protocol == Protocol::Other ? frame.otherName : protocolName(frame.protocol);
}

QString describe(const Frame &frame)
{
    QStringList parts{protocolName(frame)};
    if (frame.protocol == Protocol::Unknown) {
        parts << (frame.pulseCount == 1 ? QStringLiteral("1 pulse")
                                        : QStringLiteral("%1 pulses").arg(frame.pulseCount));
    } else if (!frame.checkRule.isEmpty()) {
        // An air conditioner's state is too long for fields: its length and its check.
        parts << QStringLiteral("%1 bits").arg(frame.bits)
              << frame.checkRule + (frame.checkPassed ? QStringLiteral(" ✓") : QStringLiteral(" ✗"));
    } else if (isGeneric(frame.protocol)) {
        parts << QStringLiteral("%1 bits").arg(frame.bits) << frame.hexMsb;
    } else if (frame.protocol != Protocol::NecRepeat) {
        // A repeat alone in its record has no fields to show.
        if (!frame.repeat || !frame.fields.empty())
            parts << fieldWords(frame);
        if (frame.repeat)
            parts << QStringLiteral("repeat");
    }
    // This note and the next stand outside the branches, so they can follow whichever details were
    // added above.
    if (frame.unchecked)
        parts << QStringLiteral("no check bits");
    if (!frame.valid)
        parts << QStringLiteral("check failed: ") + frame.checkFailure;
    return parts.join(Separator);
}

QStringList describeFrames(const std::vector<Frame> &frames)
{
    QStringList lines;
    QString previous;
    int count = 0;
    // Writes out the finished run, so it has to run before previous and count are overwritten.
    // Lines A, A, B give "A · ×2" and "B".
    const auto flush = [&] {
        if (count > 0)
            lines << (count > 1 ? previous + Separator + QStringLiteral("×%1").arg(count) : previous);
    };
    for (const Frame &frame : frames) {
        const QString line = describe(frame);
        if (count > 0 && line == previous) {
            ++count;
            continue;
        }
        flush();
        previous = line;
        count = 1;
    }
    // The last run has no differing line after it to flush it; with no frames count is still 0 and
    // nothing is added.
    flush();
    return lines;
}

} // namespace IrDecode
