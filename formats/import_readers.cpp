// Readers for each format. A reader stops at the first line that breaks its format and
// says what it expected there; nothing it read before counts.

#include "formats/format_text.h"
#include "formats/pulse_text.h"

#include <QRegularExpression>

namespace IrFormats {

namespace {

// Gives the first line that still holds text once a '#' comment is cut off, or an empty view when
// there is none. The view points into content.
QByteArrayView firstMeaningfulLine(QByteArrayView content)
{
    for (const Line &line : linesOf(content)) {
        const QByteArrayView text = withoutComment(line.text);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

// Tries the most telling signs first and leaves bare numbers for last. The order matters, because
// several formats open with digits and the later tests would also accept content the earlier ones
// claim.
std::optional<Format> detectFormat(QByteArrayView content)
{
    const QByteArrayView start = trimmed(content);
    // A UTF-8 byte order mark is stepped over for this test, as it would otherwise hide the
    // "Filetype:" key.
    if (firstMeaningfulLine(content.startsWith("\xEF\xBB\xBF") ? content.sliced(3) : content)
            .startsWith("Filetype:"))
        return Format::Flipper;
    if (start.startsWith("sendir,"))
        return Format::GlobalCache;
    if (start.startsWith("Freq="))
        return Format::IrScrutinizer;
    const QByteArrayView first = firstMeaningfulLine(content);
    const std::vector<QByteArrayView> words = wordsOf(first);
    // Content that is blank or all comments has no words, and leaving here makes words.front()
    // valid in the tests below.
    if (words.empty())
        return std::nullopt;
    if (words.front().compare("begin", Qt::CaseInsensitive) == 0 && words.size() > 1
        && words[1].compare("remote", Qt::CaseInsensitive) == 0)
        return Format::Lirc;
    // Looks anywhere in the content for an array's opening, such as "[67] = {" or "[] PROGMEM =
    // {", since code may stand before it. The pattern is static so that it is compiled just once.
    static const QRegularExpression array(QStringLiteral(R"(\[\s*\w*\s*\]\s*(PROGMEM\s*)?=\s*\{)"));
    if (array.match(QString::fromLatin1(content.data(), content.size())).hasMatch())
        return Format::IrRemote;
    if (const std::optional<Format> pulses = detectPulseText(content))
        return pulses;
    const QByteArrayView key = words.front();
    if (key == "pulse" || key == "space" || key == "timeout" || key == "carrier")
        return Format::Mode2;
    // This has to come before the whole number tests: "0000" is a decimal number too and would
    // otherwise end up as ir-ctl. At least four words are required on the line, so a lone "5000"
    // is not taken for Pronto.
    if (hexNumber(key, 4)
        && (key == "0000" || key == "5000" || key == "6000" || key.compare("900A", Qt::CaseInsensitive) == 0)
        && words.size() >= 4)
        return Format::Pronto;
    if (key.startsWith('+') || key.startsWith('-'))
        return Format::IrCtl;
    // The receiver's records open with a mark, which carries bit 15 (or with the framing
    // letters); a file of plain microseconds does not.
    for (QByteArrayView word : words) {
        if (word == "s" || word == "e")
            continue;
        // A 9000 us mark with bit 15 set reads 9000 + 32768 = 41768, which is in the range. Only
        // the first word after any framing letters decides, hence the break.
        const auto value = wholeNumber(word);
        if (value && *value >= 32767 && *value <= 65535)
            return Format::Raw;
        break;
    }
    // A plain number that did not qualify as a record, such as 9000, is read as ir-ctl text.
    if (wholeNumber(key))
        return Format::IrCtl;
    return std::nullopt;
}

ImportResult importAs(Format format, QByteArrayView content)
{
    // The switch has no default and names every enumerator, so a compiler that warns about missing
    // cases can point out a new format. The return after it serves values outside the enumeration.
    switch (format) {
    case Format::Raw:
        return readRaw(content);
    case Format::Pronto:
        return readPronto(content);
    case Format::Lirc:
    case Format::LircRaw:
        return readLirc(content);
    case Format::Mode2:
    case Format::IrCtl:
        // Both formats share one reader, so the format is passed along.
        return readPulses(content, format);
    case Format::Flipper:
        return readFlipper(content);
    case Format::IrRemote:
    case Format::ArduinoSketch:
        return readIrRemote(content);
    case Format::GlobalCache:
        return readGlobalCache(content);
    case Format::IrScrutinizer:
        return readIrScrutinizer(content);
    case Format::Keymap:
        // A keymap holds scancodes, not timings: there is nothing to make records of.
        return failure(format, 1, QStringLiteral("a file with timings: a kernel keymap is only written"));
    }
    return failure(format, 1, QString());
}

ImportResult importContent(QByteArrayView content)
{
    const std::optional<Format> format = detectFormat(content);
    if (!format)
        return failure(
            Format::Raw, 1,
            QStringLiteral("an IR file: record text, Pronto hex, LIRC, mode2, ir-ctl, Flipper Zero, "
                           "Arduino-IRremote, Global Caché or IrScrutinizer"));
    return importAs(*format, content);
}

} // namespace IrFormats
