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

// Each duration off by a random amount between low and high: a share of it when relative,
// else microseconds; then the excess and the unit as above.
inline Disturbed receive(const std::vector<double> &durations, std::mt19937 &random, double low, double high,
                         bool relative)
{
    std::uniform_real_distribution<double> jitter(low, high);
    std::uniform_real_distribution<double> excessOf(0, 100);
    std::uniform_real_distribution<double> unitOf(20, 26);
    const double excess = excessOf(random);
    const bool spacesShrink = random() % 2;
    std::vector<double> out;
    for (size_t i = 0; i < durations.size(); ++i) {
        const bool mark = i % 2 == 0;
        const double shift = mark ? excess : spacesShrink ? -excess : 0;
        out.push_back(relative ? durations[i] * (1 + jitter(random)) + shift
                               : durations[i] + jitter(random) + shift);
    }
    const double unit = unitOf(random);
    return {PulseRecord::recordFromDurations(out, unit), unit};
}

inline Disturbed disturb(const std::vector<double> &durations, std::mt19937 &random)
{
    return receive(durations, random, -0.1, 0.1, true);
}

// A receiver that keeps every duration within about a carrier period (±30 µs), for
// protocols whose symbols lie closer than 10 % of a duration apart.
inline Disturbed disturbFinely(const std::vector<double> &durations, std::mt19937 &random)
{
    return receive(durations, random, -30, 30, false);
}
