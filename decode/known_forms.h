#pragma once

#include "decode/bit_coding.h"
#include "decode/ir_decode.h"

#include <QStringView>

#include <vector>

// Protocols that have a name of their own here (SIRC, ...) and are read and sent through
// the protocol table's entry for them: the engine reads the frame, and it comes out as
// the protocol's own, its fields in the order and with the address the protocol has
// always had.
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
};

const KnownForm *knownFormOf(Protocol protocol);
const KnownForm *knownFormOfEntry(QStringView entry);

// The frame read from the form's entry made the protocol's own. Its field words are
// the protocol's while the spans are placed; fieldWordsFor gives them.
void makeKnown(Frame &frame, const KnownForm &form);
QStringList fieldWordsFor(const Frame &frame, const KnownForm &form);

// The signal of one frame for the fields given (fields the entry does not have are left
// out); empty when one it needs is missing or out of range.
std::vector<double> encodeKnown(const KnownForm &form, const Fields &fields);

} // namespace IrDecode::Internal
