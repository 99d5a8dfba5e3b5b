/*
 * Reads the receiver's record text: tokenise splits it, toInt32 converts a token, and classify
 * tells marks, spaces and the end of the signal apart by value. A token that fails to convert can
 * be worded for the user with conversionError.
 */
#include "signal/pulse_record.h"

namespace PulseRecord {

namespace {

constexpr char Separator = ' ';

// Empty tokens come from doubled spaces; the framing markers may be left inside a record.
bool isIgnored(QByteArrayView token)
{
    return token.isEmpty() || token == QByteArrayView("s") || token == QByteArrayView("e");
}

} // namespace

std::vector<QByteArrayView> tokenise(QByteArrayView record)
{
    std::vector<QByteArrayView> tokens;
    qsizetype start = 0;
    // A token is stored only when its closing space is met, so " 190 327" yields 190 alone.
    for (qsizetype i = 0; i < record.size(); ++i) {
        if (record[i] != Separator)
            continue;
        const QByteArrayView token = record.sliced(start, i - start);
        if (!isIgnored(token))
            tokens.push_back(token);
        start = i + 1;
    }
    return tokens;
}

std::optional<qint32> toInt32(QByteArrayView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (!token.isEmpty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        i = 1;
    }
    // Catches the empty token as well as a lone sign, neither of which has a digit.
    if (i == token.size())
        return std::nullopt;

    // The magnitude is checked after every digit, so a token of any length cannot wrap.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

QString conversionError(QByteArrayView token)
{
    return QLatin1Char('\'') + QString::fromLatin1(token) + QLatin1String("' is not a valid integer value");
}

Pulse classify(qint32 value)
{
    // 32964 is a mark of 196 units. The comparison is strict, so 32768 itself falls through to a
    // space of that width, as do negative values.
    if (value > MarkBit)
        return {PulseKind::Mark, value - MarkBit};
    if (value == EndOfSignalValue)
        return {PulseKind::EndOfSignal, EndOfSignalWidth};
    return {PulseKind::Space, value};
}

QByteArray sampleRecord1()
{
    // The adjacent literals join into one string, so each continued line needs its leading space
    // to keep the numbers apart, and the final space is what makes 32767 a token.
    return QByteArrayLiteral(
        " 32964 190 32795 69 32796 21 32795 69 32796 22 32795 21 32793 23 32793 22 32795 21"
        " 32794 70 32796 21 32795 69 32794 24 32794 21 32795 21 32795 21 32795 21 32793 23"
        " 32794 21 32794 69 32795 23 32795 20 32795 22 32795 21 32793 22 32795 69 32795 70"
        " 32796 21 32795 69 32794 70 32796 69 32795 70 32796 70 32796 32767 ");
}

QByteArray sampleRecord2()
{
    return QByteArrayLiteral(
        " 32874 25 32794 26 32794 26 32795 24 32795 25 32796 24 32794 26 32794 25 32821 24"
        " 32796 24 32794 26 32795 25 32795 1189 32875 23 32795 25 32796 24 32794 26 32795 24"
        " 32795 24 32797 23 32796 24 32821 25 32794 25 32795 25 32796 24 32794 1190 32873 26"
        " 32795 24 32796 24 32796 24 32796 24 32794 26 32795 24 32796 24 32819 27 32796 24"
        " 32794 26 32794 25 32795 32767 ");
}

} // namespace PulseRecord
