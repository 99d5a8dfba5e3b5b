// How closely the receiver's IR LED keeps to the durations it is told to send: a
// 499-duration air-conditioner frame is sent as a "t" line to the firmware in simavr, and
// each mark's start and end on pin 3 is compared with where the line put it.
//
//   bench_send_jitter
//
// send_jitter_us: the largest difference between a requested and a simulated envelope
// edge, the first mark's start taken as time zero (goal: two carrier periods).

#include "bench_report.h"
#include "simulated_receiver.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int CarrierHz = 38000;
constexpr double CyclesPerUs = SimulatedReceiver::CpuHz / 1e6;
// Carrier pulses closer than this belong to one mark.
constexpr double BurstGapUs = 50;

// The marks as the LED sent them: first rising edge to last falling edge, in µs.
std::vector<std::pair<double, double>> marksOf(const std::vector<SimulatedReceiver::PinChange> &changes)
{
    std::vector<std::pair<double, double>> marks;
    for (const SimulatedReceiver::PinChange &change : changes) {
        const double atUs = double(change.cycle) / CyclesPerUs;
        if (change.high && (marks.empty() || atUs - marks.back().second > BurstGapUs))
            marks.emplace_back(atUs, atUs);
        else if (!change.high && !marks.empty())
            marks.back().second = atUs;
    }
    return marks;
}

} // namespace

int main()
{
    // Header, 248 pulse-distance bits of a fixed pseudo-random pattern, and a stop mark.
    std::vector<double> frame{3400, 1700};
    quint32 state = 0x5eed1234;
    for (int i = 0; i < 248; ++i) {
        state = state * 1103515245u + 12345u;
        frame.push_back(430);
        frame.push_back((state >> 31) ? 1290 : 430);
    }
    frame.push_back(430);

    SimulatedReceiver board(QStringLiteral(KESMORA_RECEIVER_ELF));
    if (!board.loaded() || !board.run(100000)) {
        std::fprintf(stderr, "bench_send_jitter: %s\n", qPrintable(board.error()));
        return 1;
    }
    QByteArray line = "t " + QByteArray::number(CarrierHz);
    for (const double us : frame)
        line += ' ' + QByteArray::number(qint64(us));
    board.queueSerial(line + '\n');
    if (!board.run(400000) || board.uartBytes() != "OK\n") {
        std::fprintf(stderr, "bench_send_jitter: the board answered \"%s\" %s\n",
                     board.uartBytes().constData(), qPrintable(board.error()));
        return 1;
    }
    const std::vector<std::pair<double, double>> marks = marksOf(board.ledChanges());
    if (marks.size() != frame.size() / 2 + 1) {
        std::fprintf(stderr, "bench_send_jitter: %zu marks sent, %zu asked for\n", marks.size(),
                     frame.size() / 2 + 1);
        return 1;
    }
    // The LED's mark ends on its last carrier period's falling edge, up to a period before
    // the requested end; that is part of what is measured.
    double largest = 0;
    double requested = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        const double start = marks[i].first - marks.front().first;
        const double end = marks[i].second - marks.front().first;
        largest =
            std::max({largest, std::abs(start - requested), std::abs(end - (requested + frame[2 * i]))});
        requested += frame[2 * i] + (2 * i + 1 < frame.size() ? frame[2 * i + 1] : 0);
    }
    BenchReport::detail("%zu marks of a %zu-duration frame at %d Hz; two carrier periods are %.1f µs",
                        marks.size(), frame.size(), CarrierHz, 2e6 / CarrierHz);
    BenchReport::figure("send_jitter_us", largest, "us");
    return 0;
}
