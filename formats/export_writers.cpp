// Writes signals in a format through that format's writer.

#include "formats/format_text.h"

#include <algorithm>
#include <cmath>

namespace IrFormats {

namespace {

bool isWritable(Format format, const ExportSignal &signal)
{
    // A Flipper file stores a code by protocol; it needs no timings.
    if (format == Format::Flipper && signal.parsed && signal.us.empty())
        return true;
    return !signal.us.empty() && std::all_of(signal.us.begin(), signal.us.end(), [](double us) {
        return us > 0 && std::isfinite(us);
    });
}

ExportResult writeIn(Format format, const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    switch (format) {
    case Format::Raw:
        break;
    case Format::Pronto:
        return writePronto(signalList);
    case Format::Lirc:
        return writeLirc(signalList, remoteName);
    case Format::Mode2:
        return writeMode2(signalList);
    case Format::IrCtl:
        return writeIrCtl(signalList);
    case Format::Flipper:
        return writeFlipper(signalList);
    case Format::IrRemote:
        return writeIrRemote(signalList);
    case Format::GlobalCache:
        return writeGlobalCache(signalList);
    case Format::IrScrutinizer:
        return writeIrScrutinizer(signalList);
    case Format::LircRaw:
        return writeLircRaw(signalList, remoteName);
    case Format::Keymap:
        return writeKeymap(signalList, remoteName);
    case Format::ArduinoSketch:
        return writeArduinoSketch(signalList, remoteName);
    }
    return {};
}

} // namespace

ExportResult exportSignals(Format format, const std::vector<ExportSignal> &signalList,
                           const QString &remoteName)
{
    // A signal without durations makes no valid entry in any format (a LIRC code, a
    // Pronto code or an ir-ctl file must hold at least one pulse), so it is left out and named.
    std::vector<ExportSignal> writable;
    QStringList leftOut;
    for (const ExportSignal &signal : signalList) {
        if (isWritable(format, signal))
            writable.push_back(signal);
        else
            leftOut +=
                named(signal, signal.us.empty()
                                  ? QStringLiteral("no durations: left out of the file")
                                  : QStringLiteral("a duration that is not above 0: left out of the file"));
    }
    if (writable.empty() && !signalList.empty()) {
        // No format has a valid file without a signal: none is written.
        ExportResult nothing;
        nothing.warnings = leftOut << QStringLiteral("no signal holds a duration: the file holds none");
        return nothing;
    }
    ExportResult result = writeIn(format, writable, remoteName);
    result.warnings = leftOut + result.warnings;
    return result;
}

} // namespace IrFormats
