#include "media/Decibels.h"

#include <cmath>
#include <cstdlib>

namespace quavero {

double AmplitudeOfHundredthsOfDb(std::int32_t hundredthsOfDb) {
    return std::pow(10.0, hundredthsOfDb / 2000.0);
}

double HundredthsOfDbOfAmplitude(double amplitude) { return 2000.0 * std::log10(amplitude); }

double PanoramaOfBalance(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb == 0) return 0.0;
    // The side that is lowered keeps this factor of its amplitude.
    const double keep = std::pow(10.0, -std::abs(hundredthsOfDb) / 2000.0);
    return (hundredthsOfDb > 0 ? 1.0 : -1.0) * (1.0 - keep);
}

}  // namespace quavero
