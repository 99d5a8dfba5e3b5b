// Writes signals in a format through that format's writer.

#include "format_text.h"

namespace IrFormats {

ExportResult exportSignals(Format format, const std::vector<ExportSignal> &signalList,
                           const QString &remoteName)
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
    }
    return {};
}

} // namespace IrFormats
