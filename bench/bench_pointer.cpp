// Pointer moves over a record with a long decoding: the time from a mouse move over the
// waveform until the window has painted what changed (the pointer's line in the
// information area, the pointer's column on the waveform), as a user waits for it.

#include "bench_report.h"

#include "app/information_area.h"
#include "app/shown_record.h"
#include "app/time_base.h"
#include "app/waveform_view.h"
#include "decode/ir_decode.h"
#include "signal/record_text.h"
#include "signal/waveform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWidget>

#include <cstdio>

namespace {

using namespace BenchReport;

constexpr int Moves = 41;
// A generic pulse-distance frame this long makes a record of about 7 MiB and hex of
// 200,000 digits.
constexpr int PayloadBits = 800000;

QByteArray longPulseDistanceRecord(double unitUs)
{
    std::vector<double> signal{6000, 3000};
    signal.reserve(2 * PayloadBits + 4);
    for (int i = 0; i < PayloadBits; ++i)
        signal.insert(signal.end(), {500, i % 3 == 0 ? 1500.0 : 500.0});
    signal.insert(signal.end(), {500, 30000});
    return PulseRecord::recordFromDurations(signal, unitUs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TimeBase timeBase;
    Waveform waveform(QColor(240, 240, 240));
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *frame = new QScrollArea;
    auto *information = new InformationArea;
    layout->addWidget(frame, 3);
    layout->addWidget(information, 1);
    auto *view = new WaveformView(waveform, *frame);
    ShownRecord insight(timeBase, *information, *view);
    window.resize(1400, 600);
    window.show();

    const QByteArray record = longPulseDistanceRecord(timeBase.unitUs());
    const std::optional<QString> error = waveform.Odrysowac(record);
    insight.show(record, error);
    QApplication::processEvents();
    detail("pointer: a record of %.1f MiB, %d decoded bits", record.size() / 1048576.0, PayloadBits);

    // Back and forth between the header's mark and the marks and spaces after it, so
    // every move changes the pointer's line.
    std::vector<double> times;
    for (int i = 0; i < Moves; ++i) {
        const QPointF at(100 + (i % 2) * (300 + i), 75);
        times.push_back(millisecondsOf([&] {
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            QApplication::processEvents();
        }));
    }
    if (information->lines(InformationSection::Pointer).isEmpty()) {
        std::fprintf(stderr, "bench_pointer: the pointer's line never showed\n");
        return 1;
    }
    figure("pointer_move_long_decoding_ms", median(times), "ms");
    detail("pointer: slowest of %d moves %.1f ms", Moves, *std::max_element(times.begin(), times.end()));
    return 0;
}
