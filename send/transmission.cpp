/*
 * Prepares durations for a transmitter in two steps: transmissionOf rounds a signal and joins its
 * copies into one list, and piecesOf cuts such a list where a transmitter's limits demand it. Both
 * rely on marks standing at even indexes and on the list ending with a mark.
 */
#include "send/transmission.h"

#include <cmath>

namespace Sending {

std::variant<Transmission, QString> transmissionOf(const std::vector<double> &us, int carrierHz,
                                                   double dutyCycle, int repeats)
{
    for (const double value : us) {
        if (!std::isfinite(value) || value <= 0)
            return QStringLiteral("a signal's durations must be above 0 µs");
    }
    std::vector<quint32> once;
    once.reserve(us.size());
    for (const double value : us)
        once.push_back(quint32(std::clamp(std::llround(value), 1LL, 0xffffffffLL)));
    // An even count ends with the trailing gap, which separates the copies.
    std::optional<quint32> gap;
    // For 9000, 4500, 560, 40000 sent twice, 40000 is taken off and put back only between the
    // copies: 9000, 4500, 560, 40000, 9000, 4500, 560.
    if (once.size() % 2 == 0 && !once.empty()) {
        gap = once.back();
        once.pop_back();
    }
    if (once.empty())
        return QStringLiteral("the signal has no mark to send");
    Transmission transmission;
    transmission.carrierHz = carrierHz;
    transmission.dutyCycle = dutyCycle;
    for (int copy = 0; copy < std::max(repeats, 1); ++copy) {
        if (copy > 0)
            transmission.us.push_back(gap.value_or(GapWithoutTrailingGapUs));
        transmission.us.insert(transmission.us.end(), once.begin(), once.end());
    }
    return transmission;
}

std::vector<Piece> piecesOf(const Transmission &transmission, int maxValues, quint64 maxTotalUs,
                            quint32 longestSpaceUs)
{
    std::vector<Piece> pieces;
    Piece piece;
    quint64 total = 0;
    const std::vector<quint32> &us = transmission.us;
    for (size_t i = 0; i < us.size(); i += 2) {
        const quint32 mark = us[i];
        const quint32 spaceBefore = i > 0 ? us[i - 1] : 0;
        // An empty piece takes its mark whatever the limits, so the loop always moves on.
        // Otherwise the space and the mark are added together, hence the + 2: with maxValues 4 a
        // piece stops at 3 values, as 3 + 2 is too many.
        const bool fits = piece.us.empty()
                          || (int(piece.us.size()) + 2 <= maxValues
                              && total + spaceBefore + mark <= maxTotalUs && spaceBefore <= longestSpaceUs);
        if (!fits) {
            piece.gapAfterUs = spaceBefore;
            pieces.push_back(std::move(piece));
            piece = {};
            total = 0;
        } else if (!piece.us.empty()) {
            piece.us.push_back(spaceBefore);
            total += spaceBefore;
        }
        piece.us.push_back(mark);
        total += mark;
    }
    if (!piece.us.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace Sending
