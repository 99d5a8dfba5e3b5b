// Any bytes as a pulse record, drawn on the waveform image. The redraw must either
// succeed, ending where a plain reading of the record says, or stop with the error that
// reading predicts; it must never write outside the image (the sanitizers watch for
// that) nor leave ink outside the bands the two traces can reach.

#include "signal/waveform.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr qint64 Int32Min = -2147483648LL;
constexpr qint64 Int32Max = 2147483647LL;

// What the redraw of a record should report, worked out here independently of the
// tokeniser and renderer: the first token that is not an integer, or a cursor sum that
// leaves the 32-bit range before that token.
struct Expected {
    std::optional<QString> error;
    qint64 endX = 0; // the cursor after a redraw that succeeds
};

// A token between spaces; empty tokens and the framing markers are skipped.
std::vector<QByteArray> tokensOf(const QByteArray &record)
{
    std::vector<QByteArray> tokens;
    QByteArray token;
    for (const char c : record) {
        if (c != ' ') {
            token.append(c);
            continue;
        }
        if (!token.isEmpty() && token != "s" && token != "e")
            tokens.push_back(token);
        token.clear();
    }
    return tokens; // bytes after the last space are no token
}

// Decimal with an optional sign, within 32 bits. Leading zeros are dropped first, so
// the digit count alone tells a value that cannot fit.
std::optional<qint64> valueOf(const QByteArray &token)
{
    qsizetype i = 0;
    const bool negative = token.startsWith('-');
    if (negative || token.startsWith('+'))
        i = 1;
    if (i == token.size())
        return std::nullopt;
    for (qsizetype k = i; k < token.size(); ++k) {
        if (token[k] < '0' || token[k] > '9')
            return std::nullopt;
    }
    while (i < token.size() - 1 && token[i] == '0')
        ++i;
    if (token.size() - i > 10)
        return std::nullopt;
    const qint64 magnitude = token.mid(i).toLongLong();
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < Int32Min || value > Int32Max)
        return std::nullopt;
    return value;
}

Expected expectedFor(const QByteArray &record)
{
    std::vector<qint64> widths;
    std::optional<QString> conversionError;
    for (const QByteArray &token : tokensOf(record)) {
        const std::optional<qint64> value = valueOf(token);
        if (!value) {
            conversionError = QLatin1Char('\'') + QString::fromLatin1(token)
                              + QLatin1String("' is not a valid integer value");
            break;
        }
        // A mark carries its width plus 32768; 32767 ends the signal, 10 wide.
        if (*value > 32768)
            widths.push_back(*value - 32768);
        else if (*value == 32767)
            widths.push_back(10);
        else
            widths.push_back(*value);
    }
    if (!conversionError)
        widths.push_back(10); // the tail

    // Both traces advance by the same widths from x = 10 after a lead-in of 10, so the
    // first trace meets any overflow there is.
    qint64 x = 20;
    for (const qint64 w : widths) {
        x += w;
        if (x < Int32Min || x > Int32Max)
            return {QStringLiteral("Integer overflow"), 0};
    }
    return {conversionError, x};
}

// Ink only ever lies between the outline trace's mark level and its baseline (rows 50 to
// 100) or between the filled trace's block tops and its baseline (rows 140 to 190).
bool mayHoldInk(int y)
{
    return (y >= 50 && y <= 100) || (y >= 140 && y <= 190);
}

// Checks the rows bordering the ink bands in full, and the first and last column of every
// row outside them: a span clipped one pixel too wide or too far spills into exactly
// these places.
std::optional<QByteArray> inkOutsideBands(const QImage &image, QRgb background)
{
    for (int y = 0; y < image.height(); ++y) {
        if (mayHoldInk(y))
            continue;
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const bool wholeRow = y == 0 || y == image.height() - 1 || mayHoldInk(y - 1) || mayHoldInk(y + 1);
        const int last = image.width() - 1;
        for (int x = 0; x <= last; x = (wholeRow || x == last) ? x + 1 : last) {
            if (row[x] != background)
                return "ink at (" + QByteArray::number(x) + ", " + QByteArray::number(y)
                       + ") outside the traces";
        }
    }
    return std::nullopt;
}

[[noreturn]] void fail(const QByteArray &what)
{
    std::fprintf(stderr, "fuzz_record: %s\n", what.constData());
    std::abort();
}

QByteArray shown(const std::optional<QString> &error)
{
    return error ? "error \"" + error->toLatin1() + '"' : QByteArray("no error");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The image is 16000 x 264; one for the whole run.
    static Waveform waveform(QColor(0xf0, 0xf0, 0xf0));

    const QByteArray record(reinterpret_cast<const char *>(data), qsizetype(size));
    const Expected expected = expectedFor(record);
    const std::optional<QString> error = waveform.Odrysowac(record);

    if (error != expected.error)
        fail("got " + shown(error) + ", expected " + shown(expected.error));
    if (!error && (waveform.DrawX != expected.endX || waveform.DrawY != 190))
        fail("the filled trace ended at (" + QByteArray::number(waveform.DrawX) + ", "
             + QByteArray::number(waveform.DrawY) + "), expected (" + QByteArray::number(expected.endX)
             + ", 190)");
    // Both traces end with the tail drawn along their baselines up to the last x.
    if (!error && expected.endX >= 0 && expected.endX < Waveform::ImageWidth) {
        const int x = int(expected.endX);
        if (waveform.image().pixel(x, 100) != qRgb(0, 0, 0)
            || waveform.image().pixel(x, 190) != qRgb(0, 0, 0))
            fail("no ink where the traces end, at x = " + QByteArray::number(x));
    }
    if (const auto stray = inkOutsideBands(waveform.image(), waveform.background().rgb()))
        fail(*stray);
    if (waveform.image().width() != Waveform::ImageWidth
        || waveform.image().height() != Waveform::ImageHeight)
        fail("the image changed size");
    return 0;
}
