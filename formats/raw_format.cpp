// The receiver's own record text, one record a line.

#include "formats/format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

namespace {

// Record text: decimal numbers between spaces, the framing letters allowed.
bool isRecordWord(QByteArrayView word)
{
    return word == "s" || word == "e" || (wholeNumber(word) && *wholeNumber(word) <= 65535);
}

} // namespace

ImportResult readRaw(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::Raw;
    for (const Line &line : linesOf(content)) {
        if (trimmed(line.text).isEmpty())
            continue;
        for (QByteArrayView word : wordsOf(line.text)) {
            if (!isRecordWord(word))
                return failure(Format::Raw, line.number,
                               QStringLiteral("record numbers from 0 to 65535 between spaces"));
        }
        ImportedSignal signal;
        signal.line = line.number;
        signal.record = line.text.toByteArray();
        result.signalList.push_back(signal);
    }
    if (result.signalList.empty())
        return failure(Format::Raw, 1, QStringLiteral("a record"));
    return result;
}

} // namespace IrFormats
