#pragma once

#include "decode/known_forms.h"
#include "decode/table_shape.h"

#include "irp/irp_structure.h"
#include "irp/protocol_table.h"

#include <memory>
#include <optional>
#include <vector>

// The protocol table's entries that frames are read against, each with what is worked out
// about it once: its shapes for pruning, its check bits for ranking, its parts read on
// their own, and how its symbols are told apart.
namespace IrDecode::Internal {

struct TableProtocol {
    const Irp::ProtocolEntry *entry = nullptr;
    Irp::Protocol protocol;
    Irp::Internal::Structure structure;
    PieceShape intro;
    PieceShape repeat;
    PieceShape headShape;
    int checkBits = 0;
    // A repeat read alone checks only what it sends (Symphony's repeats none of the
    // intro's four copies).
    int repeatCheckBits = 0;
    // Bits a field sends beyond its range: what tells twins of equal checks apart.
    int zeroBits = 0;
    // The intro differs from the repeat, so a segment read only as the repeat is a
    // repeat frame.
    bool hasIntro = false;
    // A `+` repeat is also sent once within the intro, a frame gap after the intro's own
    // frame (Kathrein): that frame alone, read when the whole intro does not fit the
    // segment. Only where it holds fields: Blaupunkt's leader is a constant that would
    // otherwise stand for the protocol on its own.
    std::optional<Irp::Protocol> head;
    // An ending with fields of its own (Epson's inverted command bits where the repeats
    // send others): the same shape as a repeat, told from one by the pause after it.
    std::optional<Irp::Protocol> ending;
    double repeatPauseUs = 0;
    double endingPauseUs = 0;
    // The frame goes on after spaces of a frame gap or more (XMP's halves, B&O's lead-in),
    // so it is read across the segments they split it into; the shapes are then of the
    // whole frame.
    bool acrossGaps = false;
    // Symbols closer together than the engine's tolerance (RC-MM's and XMP's spaces,
    // 136-167 µs apart; Xiaomi's): a receiver's constant offset would move a space to
    // the next symbol and noise reads as them, so they are read with the offset taken out
    // and every duration held close to the fields' own signal. The marks and spaces such
    // an entry sends, to measure the offset against and to read each duration as.
    bool closeSymbols = false;
    std::vector<double> markUs;
    std::vector<double> spaceUs;
    // Where one entry sends another's frame again in place of its repeat code (48-NEC2
    // 48-NEC1's), the frame is read as the other and named by its neighbours: the
    // entry it sends again, and the one that sends this one's again.
    const TableProtocol *resends = nullptr;
    const TableProtocol *resentBy = nullptr;
    // Each parameter's word for people ("address"), in the protocol's order.
    QStringList parameterWords;
    // The protocol with a name of its own whose frames this entry reads (Sony12's SIRC).
    const KnownForm *known = nullptr;
};

// The entries in the order they are tried: most check bits first, since once an entry
// fits, one with fewer cannot win, and reading a frame against an entry it does not fit
// costs the most. The hand-written decoders' own protocols are left out.
const std::vector<std::unique_ptr<TableProtocol>> &tableProtocols();

// The bits a field of this largest value takes, at least one.
int bitsOfRange(qint64 maximum);

} // namespace IrDecode::Internal
