/*
 * Builds JSON text by appending to byte arrays, so the order of the statements is the order of the
 * keys. recordJson writes the outer object and calls frameJson for each frame; text that may need
 * escaping goes through jsonString. Optional keys are left out rather than written as null, so a
 * reader has to test for them.
 */
#include "json_writer.h"

#include "decode/kernel_code.h"

#include <cmath>

namespace KesmoraIr {

namespace {

// Times to a tenth of a microsecond, without a trailing ".0".
QByteArray number(double value)
{
    // Scaling by 10 around the rounding turns 562.54 into 562.5 and 9000.04 into 9000; the g
    // format then drops trailing zeros.
    return QByteArray::number(std::round(value * 10) / 10, 'g', 15);
}

QByteArray frameJson(const IrDecode::Frame &frame)
{
    // Decides on address and command below: a generic or Unknown frame is written without them.
    const bool known = !IrDecode::isGeneric(frame.protocol) && frame.protocol != IrDecode::Protocol::Unknown;
    QByteArray out = "{\"protocol\": " + jsonString(IrDecode::protocolName(frame)) + ", \"fields\": {";
    for (size_t i = 0; i < frame.fields.size(); ++i) {
        if (i)
            out += ", ";
        out += jsonString(frame.fields[i].first) + ": " + QByteArray::number(frame.fields[i].second);
    }
    out += '}';
    if (known)
        out += ", \"address\": " + QByteArray::number(frame.address)
               + ", \"command\": " + QByteArray::number(frame.command);
    if (const std::optional<IrDecode::KernelCode> kernel = IrDecode::kernelCode(frame))
        out += ", \"kernel\": {\"protocol\": " + jsonString(kernel->protocol)
               + ", \"scancode\": " + jsonString(kernel->scancodeText()) + '}';
    out += ", \"bits\": " + QByteArray::number(frame.bits);
    out += ", \"repeat\": " + QByteArray(frame.repeat ? "true" : "false");
    out += ", \"valid\": " + QByteArray(frame.valid ? "true" : "false");
    if (!frame.valid)
        out += ", \"check_failure\": " + jsonString(frame.checkFailure);
    out += ", \"start_us\": " + number(frame.startUs) + ", \"end_us\": " + number(frame.endUs);
    out += ", \"hex_lsb\": " + jsonString(frame.hexLsb) + ", \"hex_msb\": " + jsonString(frame.hexMsb);
    if (!frame.timings.isEmpty())
        out += ", \"timings\": " + jsonString(frame.timings);
    // Without a checkRule the family, bytes and check keys are all left out. Each byte is padded
    // to two digits, so 0x0A and 0xF3 give 0AF3, and hex digits need no escaping.
    if (!frame.checkRule.isEmpty()) {
        QByteArray bytes;
        for (const quint8 byte : frame.bytes)
            bytes += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        out += ", \"family\": " + jsonString(frame.otherName) + ", \"bytes\": \"" + bytes + '"';
        out += ", \"check\": {\"rule\": " + jsonString(frame.checkRule)
               + ", \"passed\": " + QByteArray(frame.checkPassed ? "true" : "false") + '}';
    }
    if (frame.protocol == IrDecode::Protocol::Unknown)
        out += ", \"pulses\": " + QByteArray::number(frame.pulseCount);
    return out + '}';
}

} // namespace

QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        // The cast to uchar below matters where char is signed: the bytes of é would be negative
        // there, fall below 0x20 and be escaped.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            out += "\\u00";
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + '"';
}

QByteArray recordJson(int record, double unitUs, const std::vector<IrDecode::Frame> &frames,
                      const QString &name, int carrierHz)
{
    QByteArray out = "{\"record\": " + QByteArray::number(record)
                     + ", \"unit_us\": " + QByteArray::number(unitUs, 'g', 15) + ", \"frames\": [";
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i)
            out += ", ";
        out += frameJson(frames[i]);
    }
    out += ']';
    if (!name.isEmpty())
        out += ", \"name\": " + jsonString(name);
    if (carrierHz > 0)
        out += ", \"carrier_hz\": " + QByteArray::number(carrierHz);
    return out + '}';
}

} // namespace KesmoraIr
