#include "decode/ir_decode.h"

namespace IrDecode {

namespace {

const QString Separator = QStringLiteral(" · ");

quint64 field(const Frame &frame, const char *letter)
{
    for (const auto &[name, value] : frame.fields) {
        if (name == QLatin1String(letter))
            return value;
    }
    return 0;
}

QString hex(quint64 value, int digits)
{
    return QStringLiteral("0x")
           + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// The fields the way users of each protocol name them.
QStringList fieldWords(const Frame &frame)
{
    const Protocol p = frame.protocol;
    if (p == Protocol::Sirc || p == Protocol::Sirc15 || p == Protocol::Sirc20) {
        QStringList words{QStringLiteral("device %1").arg(field(frame, "D"))};
        if (p == Protocol::Sirc20)
            words << QStringLiteral("subdevice %1").arg(field(frame, "S"));
        words << QStringLiteral("command %1").arg(field(frame, "F"));
        return words;
    }
    if (p == Protocol::Kaseikyo || p == Protocol::Panasonic) {
        QStringList words;
        if (p == Protocol::Kaseikyo)
            words << QStringLiteral("vendor ") + hex(field(frame, "M") | field(frame, "N") << 8, 4);
        words << QStringLiteral("device ") + hex(field(frame, "D"), p == Protocol::Kaseikyo ? 1 : 2)
              << QStringLiteral("subdevice ") + hex(field(frame, "S"), 2)
              << QStringLiteral("function ") + hex(field(frame, "F"), 2);
        if (p == Protocol::Kaseikyo)
            words << QStringLiteral("extra ") + hex(field(frame, "E"), 1);
        return words;
    }
    const bool extended = p == Protocol::NecExt || p == Protocol::Nec42Ext;
    const int addressDigits = p == Protocol::Nec42Ext            ? 7
                              : extended || p == Protocol::Nec42 ? 4
                              : p == Protocol::Rca               ? 1
                                                                 : 2;
    const bool wideCommand = extended || p == Protocol::Lg;
    QStringList words{QStringLiteral("address ") + hex(frame.address, addressDigits),
                      QStringLiteral("command ") + hex(frame.command, wideCommand ? 4 : 2)};
    if (p == Protocol::Rc5 || p == Protocol::Rc5x || p == Protocol::Rc6)
        words << QStringLiteral("toggle %1").arg(field(frame, "T"));
    return words;
}

} // namespace

QString describe(const Frame &frame)
{
    QStringList parts{protocolName(frame.protocol)};
    if (frame.protocol == Protocol::Unknown) {
        parts << (frame.pulseCount == 1 ? QStringLiteral("1 pulse")
                                        : QStringLiteral("%1 pulses").arg(frame.pulseCount));
    } else if (isGeneric(frame.protocol)) {
        parts << QStringLiteral("%1 bits").arg(frame.bits) << frame.hexMsb;
    } else if (frame.protocol != Protocol::NecRepeat) {
        // A repeat alone in its record has no fields to show.
        if (!frame.repeat || !frame.fields.empty())
            parts << fieldWords(frame);
        if (frame.repeat)
            parts << QStringLiteral("repeat");
    }
    if (!frame.valid)
        parts << QStringLiteral("check failed: ") + frame.checkFailure;
    return parts.join(Separator);
}

QStringList describeFrames(const std::vector<Frame> &frames)
{
    QStringList lines;
    QString previous;
    int count = 0;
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
    flush();
    return lines;
}

} // namespace IrDecode
