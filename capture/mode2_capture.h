#pragma once

#include <QByteArray>

#include <vector>

// One signal captured by a kernel IR receiver.
struct Mode2Capture {
    // Durations in µs alternating from a mark and ending with one: the silence that
    // ended the signal is not part of it, as the serial receiver sends none either.
    std::vector<double> durationsUs;
    // The carrier the device measured while the signal lasted, in Hz; 0 when it
    // reported none.
    int carrierHz = 0;
    // The device lost samples before or while this signal arrived, so it may be cut.
    bool overflow = false;

    // The receiver's record text for the signal counted in units of unitUs: marks with
    // 32768 added, ending with the end-of-signal value 32767.
    QByteArray record(double unitUs) const;
};
