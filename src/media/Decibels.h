#pragma once

#include <cstdint>

namespace quavero {

// The sound controls count in hundredths of a decibel: -275 is -2.75 dB.

// The amplitude factor of a level: 0 is 1.0, -2000 (-20 dB) is 0.1.
double AmplitudeOfHundredthsOfDb(std::int32_t hundredthsOfDb);

// The level of an amplitude factor, 20 log10(a) dB in hundredths (not rounded); a > 0.
double HundredthsOfDbOfAmplitude(double amplitude);

// A balance as the panorama of a true balance (audiopanorama's simple method, which scales
// the left side by 1 - p for p > 0 and the right by 1 + p for p < 0): +b lowers the left
// channel by b hundredths of a dB, -b the right; 0 is the centre.
double PanoramaOfBalance(std::int32_t hundredthsOfDb);

}  // namespace quavero
