// Any bytes read as one IR file format (KESMORA_FUZZ_FORMAT names it): the reader must
// either give signals a program can use, and name each it left out, or one error that
// names a line of the input, never crash. Built once per format, so each reader gets a target of its own.

#include "formats/ir_formats.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, int detail = 0)
{
    std::fprintf(stderr, "fuzz_import: %s (%d)\n", what, detail);
    std::abort();
}

IrFormats::Format formatUnderTest()
{
    static const auto format = IrFormats::formatFromName(QStringLiteral(KESMORA_FUZZ_FORMAT));
    if (!format)
        fail("no such format: " KESMORA_FUZZ_FORMAT);
    return *format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const int lines = int(content.count('\n')) + 1;
    // Reading by detection takes the same bytes without a crash.
    IrFormats::importContent(content);
    const IrFormats::ImportResult read = IrFormats::importAs(formatUnderTest(), content);
    if (read.error) {
        if (!read.signalList.empty())
            fail("an error with signals kept");
        if (read.error->line < 1 || read.error->line > lines)
            fail("an error on a line the input does not have", read.error->line);
        if (read.error->expected.isEmpty())
            fail("an error that says nothing");
        return 0;
    }
    if (read.signalList.empty() && read.skipped.empty())
        fail("no error and no signal");
    // A signal left out is named where it stands, with why.
    for (const IrFormats::SkippedSignal &skipped : read.skipped) {
        if (skipped.line < 1 || skipped.line > lines)
            fail("a skipped signal on a line the input does not have", skipped.line);
        if (skipped.reason.isEmpty())
            fail("a skipped signal without a reason");
    }
    for (const IrFormats::ImportedSignal &signal : read.signalList) {
        if (signal.line < 1 || signal.line > lines)
            fail("a signal on a line the input does not have", signal.line);
        if (signal.record) {
            // A raw file's records are its lines, byte for byte.
            if (!content.contains(*signal.record))
                fail("a record that is not a line of the file");
            continue;
        }
        if (signal.parsed)
            continue;
        if (signal.us.empty())
            fail("a signal without durations");
        for (double us : signal.us) {
            if (!(us > 0) || !std::isfinite(us))
                fail("a duration that is not above 0");
        }
    }
    return 0;
}
