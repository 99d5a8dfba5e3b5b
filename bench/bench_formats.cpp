// Converting a 10 MiB mode2 capture to Pronto hex the way `kesmora-ir convert --to pronto`
// does: read and detect, decode each signal, write. Reports MiB of input per second.

#include "bench_report.h"

#include "formats/file_conversion.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

// NEC-like frames with jittered timings, each ended by a timeout line, up to bytes.
QByteArray mode2Capture(qsizetype bytes)
{
    QRandomGenerator random(7);
    QByteArray text;
    text.reserve(bytes + 1024);
    const auto jitter = [&](int us) { return QByteArray::number(us - 40 + int(random.bounded(80))); };
    while (text.size() < bytes) {
        text += "carrier 38000\npulse " + jitter(9000) + "\nspace " + jitter(4500) + '\n';
        for (int bit = 0; bit < 32; ++bit) {
            text += "pulse " + jitter(560) + '\n';
            text += "space " + jitter(random.bounded(2) ? 1690 : 560) + '\n';
        }
        text += "pulse " + jitter(560) + "\ntimeout 40000\n";
    }
    return text;
}

} // namespace

int main()
{
    using namespace BenchReport;
    const QByteArray input = mode2Capture(10 * 1024 * 1024);
    const double mib = double(input.size()) / (1024.0 * 1024.0);
    std::vector<double> times;
    qsizetype written = 0;
    for (int i = 0; i < 3; ++i) {
        times.push_back(millisecondsOf([&] {
            IrFormats::ConvertRequest request;
            request.format = IrFormats::Format::Pronto;
            const IrFormats::CommandOutcome outcome = IrFormats::convertFiles(request, [&] { return input; });
            if (outcome.status != 0) {
                std::fprintf(stderr, "bench_formats: convert failed: %s\n", outcome.err.constData());
                std::exit(1);
            }
            written = outcome.out.size();
            keep(outcome.out);
        }));
    }
    const double ms = median(times);
    figure("import_export_mib_per_s", mib / (ms / 1000.0), "MiB/s");
    detail("import_export: %.1f MiB of mode2 to %.1f MiB of Pronto in %.0f ms (median of 3)", mib,
           double(written) / (1024.0 * 1024.0), ms);
    return 0;
}
