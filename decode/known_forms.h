#pragma once

#include "decode/bit_coding.h"
#include "decode/ir_decode.h"

#include <QStringView>

#include <vector>

// Protocols that have a name of their own here (SIRC, RC5, ...) and are read and sent
// through the protocol table's entry for them: the engine reads the frame, and it comes out
// as the protocol's own, its fields in the order and with the address and command the
// protocol has always had.
namespace IrDecode::Internal {

struct KnownForm {
    Protocol protocol;
    // The table entry that reads and sends it.
    const char *entry;
    // The fields' letters in the order a frame lists them.
    const char *fieldOrder;
    // Bits of D below S where S extends the address (SIRC20's 13-bit address); 0 where
    // the address is D alone.
    int subdeviceShift;
    // The commands (F) the form sends: RC5 and RC5X share their entry and differ in F's
    // seventh bit.
    quint64 lowestCommand;
    quint64 highestCommand;
    // The bits of F that make the frame's command as Flipper Zero numbers it.
    quint64 commandMask;
    // The first mark and space are the frame's header (SIRC's, RC6's leader).
    bool header;
    // Leading ones the notation sends as a bare mark (RC5's start bit, whose first half
    // no receiver sees) and the frame counts among its bits.
    int startBits;
    // What the lane calls the entry's constant bits, joined where they touch (RC6's start
    // bit and mode are its "mode"); null to leave them "check".
    const char *constantLabel;
};

const KnownForm *knownFormOf(Protocol protocol);
// A form the entry reads, or null when it reads none.
const KnownForm *knownFormOfEntry(QStringView entry);
// The form of the entry that holds the frame's command.
const KnownForm *knownFormOfFrame(QStringView entry, const Frame &frame);

// The frame read from the form's entry made the protocol's own. Its field words are
// the protocol's while the spans are placed; fieldWordsFor gives them.
void makeKnown(Frame &frame, const KnownForm &form);
QStringList fieldWordsFor(const Frame &frame, const KnownForm &form);

// The signal of one frame for the fields given (fields the entry does not have are left
// out); empty when one it needs is missing or out of range.
std::vector<double> encodeKnown(const KnownForm &form, const Fields &fields);

} // namespace IrDecode::Internal
