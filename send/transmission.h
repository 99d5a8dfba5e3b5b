#pragma once

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// What a transmitter is handed: a signal's durations in whole microseconds, from a mark and
// ending on a mark, with the carrier to modulate the marks with.
namespace Sending {

struct Transmission {
    // Marks and spaces alternating from a mark; an odd count, every value at least 1.
    std::vector<quint32> us;
    int carrierHz = 38000;
    // The share of each carrier period that is on, above 0 up to 1; 0 for the
    // transmitter's own.
    double dutyCycle = 0;
};

// Copies of a signal that ends on a mark are this far apart.
constexpr quint32 GapWithoutTrailingGapUs = 100000;

// A signal sent `repeats` times (1 or more): its trailing gap separates the copies and is
// left off the last, since a transmitter ends on a mark. Durations are rounded to whole
// microseconds, none below 1. The signal starts with a mark and ends with its trailing
// gap (a space) or on a mark. An error when there is no mark to send or a duration is not
// a positive number.
std::variant<Transmission, QString> transmissionOf(const std::vector<double> &us, int carrierHz,
                                                   double dutyCycle = 0, int repeats = 1);

// A transmission cut at spaces into pieces that each start and end with a mark, hold at
// most maxValues durations and last at most maxTotalUs, and whose spaces are at most
// longestSpaceUs; the space between two pieces is left out of both, to be waited for
// instead. A single mark longer than maxTotalUs goes in a piece of its own.
struct Piece {
    std::vector<quint32> us;
    // The space to wait after this piece before the next; 0 after the last.
    quint32 gapAfterUs = 0;
};
std::vector<Piece> piecesOf(const Transmission &transmission, int maxValues, quint64 maxTotalUs,
                            quint32 longestSpaceUs = 0xffffffff);

} // namespace Sending
