#include "compare/code_tag.h"

#include <algorithm>

namespace CodeTag {

namespace {

// Generic decodings are named by their coding, shortened so that a tag stays short.
QString shortName(IrDecode::Protocol protocol)
{
    if (protocol == IrDecode::Protocol::PulseDistance)
        return QStringLiteral("PD");
    if (protocol == IrDecode::Protocol::PulseWidth)
        return QStringLiteral("PW");
    if (protocol == IrDecode::Protocol::Manchester)
        return QStringLiteral("MC");
    return {};
}

// Address and command as hex; protocols with byte-wide fields keep two digits.
QString fieldText(quint64 value, IrDecode::Protocol protocol)
{
    const bool byteWide = IrDecode::isNecFamily(protocol) || protocol == IrDecode::Protocol::Samsung32
                          || protocol == IrDecode::Protocol::Lg || protocol == IrDecode::Protocol::Jvc;
    return QString::number(value, 16).toUpper().rightJustified(byteWide ? 2 : 1, QLatin1Char('0'));
}

// Hex shown in a tag: enough to tell codes apart by eye, short enough for a column.
constexpr int ShownHexDigits = 8;

} // namespace

const IrDecode::Frame *codeFrame(const std::vector<IrDecode::Frame> &frames)
{
    for (const IrDecode::Frame &frame : frames)
        if (!frame.repeat)
            return &frame;
    return frames.empty() ? nullptr : &frames.front();
}

Tag tagOf(const std::vector<IrDecode::Frame> &frames)
{
    const IrDecode::Frame *frame = codeFrame(frames);
    if (!frame || frame->protocol == IrDecode::Protocol::Unknown)
        return {QStringLiteral("?"), {}};
    const QString name = IrDecode::protocolName(*frame);
    if (!frame->bytes.empty()) {
        // An air conditioner's bytes are its whole state: they name the code.
        QString hex;
        for (const quint8 byte : frame->bytes)
            hex += QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        QString text = QStringLiteral("%1 %2").arg(
            name, hex.size() > ShownHexDigits ? hex.left(ShownHexDigits) + QChar(0x2026) : hex);
        if (!frame->valid)
            text += QLatin1Char('!');
        return {text, QStringLiteral("%1/%2").arg(name, hex)};
    }
    const QString generic = shortName(frame->protocol);
    if (!generic.isEmpty()) {
        // The whole payload as hex names the code; the timings found vary from capture
        // to capture and do not.
        QString hex = frame->hexMsb;
        if (hex.size() > ShownHexDigits)
            hex = hex.left(ShownHexDigits) + QChar(0x2026);
        return {QStringLiteral("%1 %2b %3").arg(generic).arg(frame->bits).arg(hex),
                QStringLiteral("%1/%2/%3").arg(name).arg(frame->bits).arg(frame->hexMsb)};
    }
    QString key = name;
    for (const auto &[name, value] : frame->fields) {
        // A toggle bit flips on every press of the same key.
        if (name == QLatin1String("T"))
            continue;
        key += QStringLiteral("/%1=%2").arg(name).arg(value);
    }
    QString text = QStringLiteral("%1 %2:%3")
                       .arg(name, fieldText(frame->address, frame->protocol),
                            fieldText(frame->command, frame->protocol));
    if (!frame->valid)
        text += QLatin1Char('!');
    return {text, key};
}

int nextChange(const std::vector<Tag> &tags, int from)
{
    for (int row = std::max(from, 0) + 1; row < int(tags.size()); ++row) {
        if (tags[size_t(row)].key != tags[size_t(row - 1)].key)
            return row;
    }
    return -1;
}

Tag tagOfRecord(QByteArrayView record, double unitUs)
{
    return tagOf(IrDecode::decodeRecord(record, unitUs).frames);
}

} // namespace CodeTag
