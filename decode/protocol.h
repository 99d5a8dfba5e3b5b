#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace IrDecode {

// The protocols a frame decodes as, the generic codings of frames no protocol claims,
// and Unknown for the rest.
enum class Protocol {
    Nec,
    NecExt,
    Nec42,
    Nec42Ext,
    NecRepeat,
    Samsung32,
    Sirc,
    Sirc15,
    Sirc20,
    Rc5,
    Rc5x,
    Rc6,
    Kaseikyo,
    Panasonic,
    Jvc,
    Sharp,
    Denon,
    Lg,
    Rca,
    Pioneer,
    PulseDistance,
    PulseWidth,
    Manchester,
    Unknown,
    // A protocol of the IRP table or an air conditioner's family, with no value of its
    // own here: the frame names it (Frame::otherName).
    Other,
};

// The name users, files and the JSON output see: "NEC", "NECext", "NEC42", "NEC42ext",
// "NEC repeat", "Samsung32", "SIRC", ..., "PulseDistance", "Unknown"; Flipper Zero's
// spelling where it has the protocol.
QString protocolName(Protocol protocol);
// The protocol of that exact name; nothing for any other text (nor for "Other", which
// is no protocol's name).
std::optional<Protocol> protocolFromName(QStringView name);

// NEC's frames and repeat code, in every address width.
bool isNecFamily(Protocol protocol);
// Bits read by their timings alone: pulse distance, pulse width or Manchester.
bool isGeneric(Protocol protocol);

} // namespace IrDecode
