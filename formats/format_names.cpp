/*
 * Keeps one table of the formats' names, titles and suffixes and answers the lookups from it. A
 * Format goes through infoOf to its row and comes out as a QString; a name is searched for in the
 * same rows, and the list of formats is read from them too, so a row is the single place to edit.
 * Two conversions at the end turn a carrier in Hz into Pronto's frequency word and back with one
 * shared time unit.
 */
#include "formats/ir_formats.h"

#include <cmath>

namespace IrFormats {

namespace {

struct FormatInfo {
    Format format;
    const char *name;
    const char *title;
    const char *suffix;
};

// Row order is the order allFormats returns. The first row doubles as the fallback of infoOf.
constexpr FormatInfo Infos[] = {
    {Format::Raw, "raw", "Record text", "txt"},
    {Format::Pronto, "pronto", "Pronto hex", "txt"},
    {Format::Lirc, "lirc", "LIRC lircd.conf", "lircd.conf"},
    {Format::Mode2, "mode2", "mode2 text", "mode2"},
    {Format::IrCtl, "irctl", "ir-ctl send file", "txt"},
    {Format::Flipper, "flipper", "Flipper Zero .ir", "ir"},
    {Format::IrRemote, "irremote", "Arduino-IRremote sendRaw array", "h"},
    {Format::GlobalCache, "globalcache", "Global Caché sendir", "txt"},
    {Format::IrScrutinizer, "irscrutinizer", "IrScrutinizer text", "txt"},
    {Format::LircRaw, "lirc-raw", "LIRC lircd.conf raw codes", "lircd.conf"},
    {Format::Keymap, "keymap", "Linux kernel keymap (ir-keytable)", "toml"},
    {Format::ArduinoSketch, "arduino", "Arduino-IRremote sketch", "ino"},
};

const FormatInfo &infoOf(Format format)
{
    for (const FormatInfo &info : Infos) {
        if (info.format == format)
            return info;
    }
    // A format without a row takes the first row's texts, so a new enumerator needs a row of its
    // own or it goes by "raw".
    return Infos[0];
}

} // namespace

QString formatName(Format format)
{
    return QString::fromLatin1(infoOf(format).name);
}

std::optional<Format> formatFromName(const QString &name)
{
    for (const FormatInfo &info : Infos) {
        // The match is exact and case-sensitive: "lirc" is found, "LIRC" is not.
        if (name == QLatin1String(info.name))
            return info.format;
    }
    return std::nullopt;
}

QString formatTitle(Format format)
{
    // Titles may hold characters beyond ASCII, as the é in Caché does, so they are decoded as
    // UTF-8; names and suffixes are plain ASCII.
    return QString::fromUtf8(infoOf(format).title);
}

QString formatSuffix(Format format)
{
    return QString::fromLatin1(infoOf(format).suffix);
}

std::vector<Format> allFormats()
{
    std::vector<Format> formats;
    for (const FormatInfo &info : Infos)
        formats.push_back(info.format);
    return formats;
}

bool isReadable(Format format)
{
    return format != Format::Keymap;
}

// A Pronto frequency word counts the carrier period in units of 0.241246 µs.
constexpr double ProntoWordUs = 0.241246;

int prontoFrequencyWord(double carrierHz)
{
    if (carrierHz <= 0)
        return 0;
    // 38000 Hz gives 1e6 / (38000 * 0.241246) = 109.08, so word 109, which converts back to about
    // 38029 Hz.
    return int(std::lround(1e6 / (carrierHz * ProntoWordUs)));
}

double prontoCarrierHz(int word)
{
    return word > 0 ? 1e6 / (word * ProntoWordUs) : 0;
}

} // namespace IrFormats
