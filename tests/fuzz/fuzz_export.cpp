// Any train, through every writer and back through its reader: the file must read back
// to the same durations within the format's resolution, or the writer must have named
// what the format cannot hold. Trains run from empty through one mark and huge values to
// 10^5 durations.
//
// Input bytes: the format, the carrier, the number of signals, a flag that repeats the
// durations up to 10^5 (0xA5), then three bytes per duration (the first chooses its scale).

#include "formats/ir_formats.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using IrFormats::ExportSignal;
using IrFormats::Format;

// What the failing input wrote, shown with the failure.
QByteArray writtenFile;

[[noreturn]] void fail(const char *what, double detail = 0)
{
    std::fprintf(stderr, "fuzz_export: %s (%g); the file began:\n%s\n", what, detail,
                 writtenFile.left(1500).constData());
    std::abort();
}

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

double durationFrom(Input &input)
{
    const uint8_t scale = input.byte();
    const double value = (input.byte() << 8 | input.byte()) + 1;
    switch (scale % 8) {
    case 0:
        return value / 100; // below a microsecond and fractions
    case 1:
        return value * 1e3; // up to a minute
    case 2:
        return value * 1e12; // far beyond any format
    default:
        return value; // the usual range, up to 65.5 ms
    }
}

// The durations a signal is sent as, one alternating train: signals that end on a mark
// are followed by a gap the format chose, which matches any space.
constexpr double AnyGap = -1;

std::vector<double> sentTrain(const std::vector<std::vector<double>> &signalList)
{
    std::vector<double> train;
    for (const std::vector<double> &us : signalList) {
        if (train.size() % 2 == 1)
            train.push_back(AnyGap);
        train.insert(train.end(), us.begin(), us.end());
    }
    return train;
}

// One carrier cycle for the formats that count cycles, a microsecond (and its rounding)
// for the others.
double resolutionUs(Format format, int carrierHz)
{
    if (format == Format::Pronto)
        return 1e6
               / IrFormats::prontoCarrierHz(std::clamp(IrFormats::prontoFrequencyWord(carrierHz), 1, 0xFFFF));
    if (format == Format::GlobalCache)
        return 1e6 / carrierHz;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input{data, size};
    const std::vector<Format> formats = [] {
        std::vector<Format> all = IrFormats::allFormats();
        // The raw format writes the records' own text, not signals, and a keymap is
        // only written.
        all.erase(std::remove_if(
                      all.begin(), all.end(),
                      [](Format format) { return format == Format::Raw || !IrFormats::isReadable(format); }),
                  all.end());
        return all;
    }();
    const Format format = formats[input.byte() % formats.size()];
    const int carrierHz = (input.byte() << 8 | input.byte()) * 10 - 1000;
    const int signalCount = input.byte() % 4 + 1;
    const bool repeated = input.byte() == 0xA5;

    std::vector<double> durations;
    while (!input.empty())
        durations.push_back(durationFrom(input));
    if (repeated && !durations.empty()) {
        const size_t pattern = durations.size();
        while (durations.size() < 100000)
            durations.push_back(durations[durations.size() % pattern]);
    }

    std::vector<ExportSignal> signalList(static_cast<size_t>(signalCount));
    for (size_t i = 0; i < durations.size(); ++i)
        signalList[i * size_t(signalCount) / durations.size()].us.push_back(durations[i]);
    for (int i = 0; i < signalCount; ++i) {
        signalList[size_t(i)].name = QStringLiteral("Signal %1").arg(i + 1);
        signalList[size_t(i)].carrierHz = carrierHz;
    }

    const IrFormats::ExportResult written = IrFormats::exportSignals(format, signalList);
    writtenFile = IrFormats::formatName(format).toUtf8() + ":\n" + written.text;
    const IrFormats::ImportResult read = IrFormats::importAs(format, written.text);
    if (!written.warnings.isEmpty())
        return 0;
    if (read.error)
        fail("a file written without a warning does not read back", read.error->line);
    if (!read.skipped.empty())
        fail("a signal written without a warning is skipped on reading", read.skipped.front().line);

    std::vector<std::vector<double>> sent, got;
    for (const ExportSignal &signal : signalList)
        sent.push_back(signal.us);
    for (const IrFormats::ImportedSignal &signal : read.signalList) {
        if (signal.parsed)
            return 0; // a code by protocol, checked by the conversion tests
        got.push_back(signal.us);
    }
    const std::vector<double> expected = sentTrain(sent);
    const std::vector<double> actual = sentTrain(got);
    // Formats that hold a signal between two marks drop its trailing gap, and formats
    // of on/off pairs add one: only the last duration may be missing or extra.
    if (actual.size() + 1 < expected.size() || actual.size() > expected.size() + 1)
        fail("a different number of durations", double(actual.size()) - double(expected.size()));
    const double tolerance = resolutionUs(format, carrierHz) + 1e-6;
    const size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i) {
        if (expected[i] == AnyGap || actual[i] == AnyGap) {
            if (i % 2 == 0)
                fail("a gap where a mark belongs", double(i));
            continue;
        }
        if (std::abs(expected[i] - actual[i]) > tolerance)
            fail("a duration read back differently", expected[i] - actual[i]);
    }
    return 0;
}
