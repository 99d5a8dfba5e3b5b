#pragma once

#include "decode/ac_checks.h"
#include "decode/decode_internal.h"

#include <vector>

// Air conditioners send their whole state as bytes in pulse distance, in one or more
// sections split by gaps, with checks over the bytes. Each family is data here; one
// reader serves them all.
namespace IrDecode::Internal {

struct AcSection {
    int bytes = 0;
    bool header = true;
    // Bits after the bytes, before the section's stop mark, that are always the same:
    // sent first bit as least significant bit.
    int fixedBits = 0;
    quint64 fixedValue = 0;
};

// One length a family's frames come in: its sections and the checks on its bytes.
struct AcLayout {
    std::vector<AcSection> sections;
    std::vector<AcChecks::Check> checks;
    // What sets the frames apart from the family's others of the same length, shown
    // before the checks: "timer frame".
    QString label{};
    // For a layout sharing its length with another: the other's checks, which these
    // frames miss by more than a lost bit or two. Frames nearer to passing them are the
    // other layout's, damaged, and show that layout's failure.
    std::vector<AcChecks::Check> unlike{};

    int byteCount() const;
    std::vector<int> sectionBytes() const;
};

struct AcFamily {
    QString name;
    double headerMarkUs = 0;
    double headerSpaceUs = 0;
    double bitMarkUs = 0;
    double zeroSpaceUs = 0;
    double oneSpaceUs = 0;
    bool msbFirst = false;
    // The space between sections as the family sends it; any space longer than a bit's
    // is read as one.
    double sectionGapUs = 0;
    // Bytes every frame of the family starts with.
    std::vector<quint8> prefix;
    std::vector<AcLayout> layouts;
    // A long mark and space some families send before the first header; none when 0.
    double leaderMarkUs = 0;
    double leaderSpaceUs = 0;

    // The layout's label and its checks' names joined: "inverted copy + bit-reversed sum",
    // "timer frame: inverted pairs".
    QString ruleText(const AcLayout &layout) const;
};

const std::vector<AcFamily> &acFamilies();

const AcFamily *acFamily(const QString &name);

// An air conditioner's frame read from segments[first] on, and how many segments it
// took; nothing when no family's timings and layout fit.
struct AcDecoded {
    Frame frame;
    size_t segmentCount = 0;
};
std::optional<AcDecoded> decodeAcFamily(const std::vector<Segment> &segments, size_t first);

} // namespace IrDecode::Internal
