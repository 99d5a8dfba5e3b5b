#pragma once

#include "decode/ir_decode.h"

#include <QByteArrayView>
#include <QString>

// What a list line shows beside its text: a short name of the code the record carries,
// and a key that is equal for two records exactly when they carry the same code.
namespace CodeTag {

struct Tag {
    // "NEC 04:08", "SIRC 1:0", "PD 48b A0A020DF", "?" when nothing decodes.
    QString text;
    // The code's identity: protocol, bit count and payload, or its fields. Empty when the
    // record decodes as nothing, so such records are never the same code.
    QString key;
};

// The tag of a decoded record, from its first frame that is not a repeat (a record of
// repeat frames alone takes its first).
Tag tagOf(const std::vector<IrDecode::Frame> &frames);
Tag tagOfRecord(QByteArrayView record, double unitUs);

// Two tags name the same code.
inline bool sameCode(const Tag &a, const Tag &b)
{
    return !a.key.isEmpty() && a.key == b.key;
}

// The first row after from whose code differs from the row before it (records that decode
// as nothing count as one code among themselves); -1 when there is none. Starting from -1
// finds the first change from the first row.
int nextChange(const std::vector<Tag> &tags, int from);

// The first frame that names the record's code: the first not a repeat, else the first;
// nullptr for no frames.
const IrDecode::Frame *codeFrame(const std::vector<IrDecode::Frame> &frames);

} // namespace CodeTag
