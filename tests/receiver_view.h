#pragma once

#include "irp/irp.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// A receiver's view of a sent signal, for the tests that read back what the IRP engine
// sends: each duration off by up to ±20 %, marks up to 100 µs longer, the last space cut
// short or missing. Receivers made for fine steps (XMP) disturb less and keep the period:
// what a mark gains, the space after it loses.
namespace ReceiverView {

// How much of that disturbance a protocol's receivers stay within: all of it where the
// durations of one level in its bit coding lie at least 1.67 times apart, less for finer
// steps such as XMP's nibbles 136 µs apart, whose receivers are made to keep them.
inline double share(const Irp::Protocol &protocol)
{
    const Irp::BitCoding &coding = *protocol.stream.bitCoding;
    // A named duration (B&O's gaps) may take each number the notation gives its name.
    const auto amounts = [&protocol, &coding](const Irp::Duration &d) {
        if (d.name.isEmpty())
            return std::vector<double>{d.amount};
        std::vector<double> found;
        const auto take = [&](const Irp::Definition &definition) {
            if (definition.name == d.name && definition.value->kind == Irp::Expression::Kind::Number)
                found.push_back(double(definition.value->number));
        };
        std::for_each(protocol.definitions.begin(), protocol.definitions.end(), take);
        for (const auto &assignments : coding.assignments)
            std::for_each(assignments.begin(), assignments.end(), take);
        return found;
    };
    const Irp::GeneralSettings &general = protocol.general;
    const auto microseconds = [&general](const Irp::Duration &d, double amount) {
        switch (d.unit) {
        case Irp::Duration::Unit::Units:
            return amount * general.unitUs;
        case Irp::Duration::Unit::Microseconds:
            return amount;
        case Irp::Duration::Unit::Milliseconds:
            return amount * 1000;
        case Irp::Duration::Unit::CarrierPeriods:
            return general.carrierHz > 0 ? amount * 1e6 / general.carrierHz : 0;
        }
        return 0.0;
    };
    double closest = 1;
    for (const auto &one : coding.symbols) {
        for (const auto &other : coding.symbols) {
            for (size_t i = 0; i < std::min(one.size(), other.size()); ++i) {
                if (one[i].kind != other[i].kind)
                    continue;
                for (const double a : amounts(one[i])) {
                    for (const double b : amounts(other[i])) {
                        const double x = microseconds(one[i], a);
                        const double y = microseconds(other[i], b);
                        if (x != y && x + y > 0)
                            closest = std::min(closest, std::abs(x - y) / (x + y));
                    }
                }
            }
        }
    }
    // Durations r times apart are (r-1)/(r+1) apart by this measure, 0.25 for 1.67 times;
    // below that the share keeps the disturbance well within half a step.
    return closest >= 0.25 ? 1.0 : closest / 0.4;
}

inline std::vector<double> disturb(const std::vector<double> &signal, std::mt19937 &random, double share = 1)
{
    std::uniform_real_distribution<double> factor(1 - 0.2 * share, 1 + 0.2 * share);
    // Centred on 50 µs, the excess the decoder expects, and narrower for a finer receiver.
    std::uniform_real_distribution<double> excess(share < 1 ? 50 - 50 * share : 0,
                                                  share < 1 ? 50 + 50 * share : 100);
    std::uniform_real_distribution<double> cut(0.4, 1.0);
    std::vector<double> out = signal;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] *= factor(random);
        if (i % 2 == 1)
            continue;
        const double gained = excess(random);
        out[i] += gained;
        if (share < 1 && i + 1 < out.size())
            out[i + 1] -= std::min(gained, out[i + 1] / 2);
    }
    if (out.size() % 2 == 0) {
        if (random() % 2)
            out.pop_back();
        else
            out.back() *= cut(random);
    }
    return out;
}

} // namespace ReceiverView
