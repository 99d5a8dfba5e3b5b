#pragma once

#include "decode/ir_decode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What differs between a reference record and another: the bits and fields when both
// decode to the same protocol (or to generic bits of the same layout), else the pulses
// whose widths differ by more than the decoders tolerate.
namespace RecordCompare {

struct PulseDifference {
    // The pulse's index in both trains, counted from the first pulse.
    int index = 0;
    bool mark = false;
    // Widths in µs; nothing where one train has no pulse at that index.
    std::optional<double> referenceUs;
    std::optional<double> otherUs;
};

// A field by its IRP letter, as the JSON names it.
struct FieldDifference {
    QString name;
    quint64 reference = 0;
    quint64 other = 0;
};

// A field as people read it (IrDecode::shownFields): its word, and its width for the hex.
struct ShownFieldDifference {
    QString name;
    quint64 reference = 0;
    quint64 other = 0;
    int bits = 0;
};

struct Comparison {
    // Both records' codes decode to the same protocol with the same number of bits.
    bool sameLayout = false;
    IrDecode::Protocol protocol = IrDecode::Protocol::Unknown;
    // The protocol as users read it, which tells Other's protocols apart.
    QString protocolName;
    int bitCount = 0;
    // Payload bits as sent, '0'/'1', when sameLayout.
    QString referenceBits;
    QString otherBits;
    // Positions (0 = first bit sent) where the payloads differ, when sameLayout.
    std::vector<int> differingBits;
    std::vector<FieldDifference> differingFields;
    // The same differences as the information area names and numbers the fields.
    std::vector<ShownFieldDifference> differingShownFields;
    // Pulses of the whole records whose widths differ beyond tolerance, in order.
    std::vector<PulseDifference> differingPulses;
    // The codes are the same: same layout and no bit or field differs; without a common
    // layout, no pulse differs.
    bool same = false;
};

// Whether two widths differ by more than the decoders accept around a nominal width:
// 30 % of the reference width, at least 120 µs.
bool widthsDiffer(double referenceUs, double otherUs);

// The pulses whose widths differ, compared index by index; pulses past the end of the
// shorter train all differ.
std::vector<PulseDifference> differingPulses(const IrDecode::PulseTrain &reference,
                                             const IrDecode::PulseTrain &other);

Comparison compare(const IrDecode::Decoding &reference, const IrDecode::Decoding &other);

// The lines the window and the command line print: "Same code as the reference: …",
// "bits 41, 42 differ: …0110… vs …1010…", fields ("command 0x08 vs 0x09"), or the first
// differing pulses and their count.
QStringList describe(const Comparison &comparison);

// How many differing pulses describe() lists one by one.
constexpr int ListedPulses = 5;

} // namespace RecordCompare
