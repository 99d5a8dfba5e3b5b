#pragma once

#include "decode/ir_decode.h"

#include <QString>
#include <QStringView>

#include <vector>

// The one vocabulary for a frame's fields wherever a person reads them: the information
// area, the decoding lane, the comparison and the command line's text. Fields keep their
// IRP letters (D, S, F, ...) inside the program and in the JSON; people read words and
// hexadecimal numbers.
namespace IrDecode {

// The word for the field an IRP letter holds in protocol: D "address", F "command",
// T "toggle", M and N "vendor", E "extra", S "subdevice" (or "address" in the NEC family,
// whose second byte is part of the address or its inverse), G "command" (NECext's fourth
// byte, the command's high byte). Letters that are parts of one number share its word.
QString fieldName(Protocol protocol, QStringView letter);

// "0x0F": value in hexadecimal, as many digits as bits needs (at least one).
QString hexNumber(quint64 value, int bits);

// "command 0x0F": a field as every text writes it.
QString fieldText(const QString &name, quint64 value, int bits);

// One number of a frame as users read it.
struct ShownField {
    QString name;
    quint64 value = 0;
    // The field's width, which sets how many hex digits it shows.
    int bits = 0;
    // Said already by another field (Samsung32's subdevice when it equals the address):
    // the frame's line leaves it out, a comparison still holds it.
    bool implied = false;
};

// The frame's fields in the order its line shows them: address and command as Flipper
// Zero numbers them (NECext's 16-bit address and command), then the protocol's own
// extras; SIRC20, Kaseikyo and Panasonic show each IRP field on its own. Empty for
// generic and unknown frames and the bare NEC repeat code.
std::vector<ShownField> shownFields(const Frame &frame);

} // namespace IrDecode
