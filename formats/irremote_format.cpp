// Arduino-IRremote arrays for sendRaw.

#include "formats/format_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IrFormats {

namespace {

// The bytes of a C string literal's text, its escapes undone.
QByteArray unescaped(const QByteArray &literal)
{
    // Works in bytes, not characters, so a UTF-8 letter written as two octal escapes comes out as
    // its two bytes. A backslash that ends the text has nothing to escape and is copied as it
    // stands.
    QByteArray bytes;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            bytes += literal[i];
            continue;
        }
        const char next = literal[++i];
        if (next >= '0' && next <= '7') {
            // Up to three octal digits make one byte: \101 gives 1 * 64 + 0 * 8 + 1 = 65, an A. A
            // fourth digit is left as ordinary text.
            int value = 0;
            for (int digits = 0; digits < 3 && i < literal.size() && literal[i] >= '0' && literal[i] <= '7';
                 ++digits)
                value = value * 8 + (literal[i++] - '0');
            // The digit loop stops one past the last digit, and the outer loop's ++i would skip
            // that character.
            --i;
            bytes += char(value);
        } else {
            static const QByteArray from = "ntr", to = "\n\t\r";
            const qsizetype simple = from.indexOf(next);
            // The two strings pair by position; another escaped character, such as a quote or a
            // backslash, stands for itself.
            bytes += simple >= 0 ? to[simple] : next;
        }
    }
    return bytes;
}

// The button's name a sketch of ours gives on the line before its array
// ("// button "Vol+""); empty for other files, whose arrays keep their own names.
QString nameAbove(const QString &text, qsizetype arrayStart)
{
    static const QRegularExpression comment(
        QStringLiteral(R"re(^\s*//\s*button\s+"((?:[^"\\]|\\.)*)"\s*$)re"));
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), arrayStart) + 1;
    if (lineStart == 0)
        return {};
    // lineStart - 1 is the newline ending the line above, so the search for that line's start
    // begins one before it. With lineStart 1 that would be -1, which lastIndexOf takes as the end
    // of the text, hence the 0.
    const qsizetype aboveStart = lineStart >= 2 ? text.lastIndexOf(QLatin1Char('\n'), lineStart - 2) + 1 : 0;
    const QRegularExpressionMatch match = comment.match(text.mid(aboveStart, lineStart - 1 - aboveStart));
    if (!match.hasMatch())
        return {};
    // The file was read as Latin-1, one character a byte: its bytes are UTF-8.
    return QString::fromUtf8(unescaped(match.captured(1).toLatin1()));
}

} // namespace

ImportResult readIrRemote(QByteArrayView content)
{
    ImportResult result;
    result.format = Format::IrRemote;
    // Latin-1 gives one character for each byte, so match positions in text are also byte
    // positions in content, as lineAt is given them.
    const QString text = QString::fromLatin1(content.data(), content.size());
    static const QRegularExpression array(
        QStringLiteral(R"(\b(uint16_t|uint8_t|uint32_t|unsigned\s+int|int|unsigned\s+short)\s+)"
                       R"((?:const\s+)?([A-Za-z_]\w*)\s*\[\s*(\w*)\s*\]\s*(?:PROGMEM\s*)?=\s*\{([^}]*)\})"));
    // The last argument has to be digits, the carrier in kHz. A call that passes a constant's name
    // there is passed over and leaves carrierHz as it was.
    static const QRegularExpression sendRaw(
        QStringLiteral(R"(sendRaw(?:_P)?\s*\(\s*([A-Za-z_]\w*)\s*,.*,\s*(\d+)\s*\)\s*;)"));
    // Each signal's array, which sendRaw calls name.
    QStringList arrays;
    for (auto match = array.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const int line = lineAt(content, m.capturedStart());
        const QString name = m.captured(2);
        const QString given = nameAbove(text, m.capturedStart());
        // Our sketches hold microseconds whatever a button is called.
        const bool ticks = m.captured(1) == QLatin1String("uint8_t")
                           || (given.isEmpty() && name.contains(QLatin1String("Ticks")));
        ImportedSignal signal;
        signal.name = given.isEmpty() ? name : given;
        // Kept in step with signalList, one entry for each signal, since signal.name may be the
        // button's name while sendRaw calls use the array's.
        arrays += name;
        signal.line = line;
        const QStringList values = m.captured(4).split(QLatin1Char(','));
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString value = values[i].trimmed();
            // An empty {} splits into one empty value at i = 0, which is not a trailing comma and
            // goes on to the number check.
            if (value.isEmpty() && i + 1 == values.size() && i > 0)
                break; // a trailing comma
            const QByteArray latin = value.toLatin1();
            const auto number = positiveNumber(latin);
            if (!number)
                return failure(Format::IrRemote, lineAt(content, m.capturedStart(4)),
                               QStringLiteral("whole numbers above 0 in %1").arg(name));
            // A tick is 50 µs: 180 in a uint8_t array is 9000 µs.
            signal.us.push_back(double(*number) * (ticks ? 50 : 1));
        }
        // Only a plain decimal size is compared; with empty brackets or a constant's name toInt
        // fails and the count goes unchecked. A size of 4 with three values is refused.
        bool sized = false;
        const int size = m.captured(3).toInt(&sized);
        if (sized && size != int(signal.us.size()))
            return failure(Format::IrRemote, line,
                           QStringLiteral("%1 values, as %2[%1] says").arg(size).arg(name));
        result.signalList.push_back(signal);
    }
    // Runs after the arrays are read, so a call may stand before its array. If several calls name
    // one array, the last sets its carrier; 38 becomes 38000 Hz.
    for (auto match = sendRaw.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        for (size_t i = 0; i < result.signalList.size(); ++i) {
            if (arrays[qsizetype(i)] == m.captured(1))
                result.signalList[i].carrierHz = m.captured(2).toInt() * 1000;
        }
    }
    if (result.signalList.empty())
        return failure(Format::IrRemote, 1,
                       QStringLiteral("an array of durations such as uint16_t rawIRTimings[N] = {...};"));
    return result;
}

ExportResult writeIrRemote(const std::vector<ExportSignal> &signalList)
{
    ExportResult result;
    int index = 0;
    for (const ExportSignal &signal : signalList) {
        ++index;
        Values values = pulsesToLastMark(signal.us);
        const QByteArray array =
            signalList.size() == 1 ? QByteArray("rawIRTimings") : "rawIRTimings_" + QByteArray::number(index);
        // Counted before the cut to 65535 below, after which none would be over.
        const auto over = std::count_if(values.begin(), values.end(), [](qint64 v) { return v > 65535; });
        if (over)
            result.warnings += named(
                signal, QStringLiteral(
                            "%1 durations over 65535 µs: a uint16_t holds at most 65535 (written as 65535)")
                            .arg(over));
        for (qint64 &v : values)
            v = std::min<qint64>(v, 65535);
        // The receive buffer RAW_BUFFER_LENGTH is 100 on small boards and 200 on others;
        // air-conditioner codes need 750.
        for (int buffer : {100, 200, 750}) {
            // Each limit passed gives its own warning: 250 values warn for 100 and 200, not for
            // 750.
            if (int(values.size()) > buffer)
                result.warnings += named(
                    signal,
                    QStringLiteral("%1 values: an Arduino with RAW_BUFFER_LENGTH %2 receives at most %2")
                        .arg(values.size())
                        .arg(buffer));
        }
        const QByteArray count = QByteArray::number(qint64(values.size()));
        // The call takes whole kHz, so 38400 Hz is written as 38 and reads back as 38000.
        const QByteArray kHz = QByteArray::number(std::lround(signal.carrierHz / 1000.0));
        if (!signal.name.isEmpty())
            result.text += "// " + signal.name.toUtf8() + '\n';
        result.text += "uint16_t " + array + '[' + count + "] = {" + joined(values, ", ", 10, "    ")
                       + "}; // in microseconds\n";
        result.text += "IrSender.sendRaw(" + array + ", " + count + ", " + kHz + "); // " + kHz + " kHz\n";
    }
    return result;
}

} // namespace IrFormats
