#pragma once

#include "signal/record_text.h"

#include <QByteArray>

#include <random>
#include <vector>

// A receiver's view of a sent signal: every duration off by up to ±10 %, marks longer by
// a constant excess of up to 100 µs (spaces shorter by it in half the records), written
// at a unit of 20 to 26 µs.
struct Disturbed {
    QByteArray record;
    double unitUs;
};

inline Disturbed disturb(const std::vector<double> &durations, std::mt19937 &random)
{
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    std::uniform_real_distribution<double> excessOf(0, 100);
    std::uniform_real_distribution<double> unitOf(20, 26);
    const double excess = excessOf(random);
    const bool spacesShrink = random() % 2;
    std::vector<double> out;
    for (size_t i = 0; i < durations.size(); ++i) {
        const bool mark = i % 2 == 0;
        const double shift = mark ? excess : spacesShrink ? -excess : 0;
        out.push_back(durations[i] * (1 + jitter(random)) + shift);
    }
    const double unit = unitOf(random);
    return {PulseRecord::recordFromDurations(out, unit), unit};
}
