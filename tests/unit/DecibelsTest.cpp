// The sound controls' hundredths of a decibel as amplitudes and as the balance element's
// panorama, at the values the program uses and over the controls' whole ranges.

#include "media/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace quavero {
namespace {

TEST(Decibels, LevelsAsAmplitudes) {
    const struct {
        std::int32_t hundredths;
        double amplitude;
    } cases[] = {
            {0, 1.0},                    // the loudest end of the volume bar
            {-275, 0.7286181745132277},  // where the bar starts
            {-600, 0.5011872336272722},
            {-1000, 0.31622776601683794},  // the bar's quietest end
            {-2000, 0.1},
            {-10000, 1e-5},  // the engine's quietest volume
            {600, 1.9952623149688795},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(AmplitudeOfHundredthsOfDb(c.hundredths), c.amplitude, 1e-15 * c.amplitude)
                << c.hundredths;
        EXPECT_NEAR(HundredthsOfDbOfAmplitude(c.amplitude), c.hundredths, 1e-9) << c.hundredths;
    }
}

// audiopanorama's simple method scales the lowered side by 1 - |p|: that factor is the level.
TEST(Decibels, BalanceAsPanorama) {
    const struct {
        std::int32_t balance;
        double panorama;
    } cases[] = {
            {0, 0.0},
            {1800, 1.0 - 0.12589254117941673},  // the left side 18 dB down
            {-1800, -(1.0 - 0.12589254117941673)},
            {600, 1.0 - 0.5011872336272722},
            {-300, -(1.0 - 0.7079457843841379)},
            {10000, 1.0 - 1e-5},
            {-10000, -(1.0 - 1e-5)},
            {1, 1.0 - 0.9988493699365052},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PanoramaOfBalance(c.balance), c.panorama, 1e-15) << c.balance;
}

// The engine computed these in place before they had a home: the same bits over every value
// the controls can take.
TEST(Decibels, TheSameBitsAsTheEngineComputedBefore) {
    for (std::int32_t v = -10000; v <= 0; ++v)
        ASSERT_EQ(AmplitudeOfHundredthsOfDb(v), std::pow(10.0, v / 2000.0)) << v;
    for (std::int32_t b = -10000; b <= 10000; ++b) {
        const double keep = std::pow(10.0, -std::abs(b) / 2000.0);
        const double p = (b > 0 ? 1.0 : -1.0) * (1.0 - keep);
        ASSERT_EQ(float(PanoramaOfBalance(b)), float(b == 0 ? 0.0 : p)) << b;
    }
    for (std::int32_t v = -1000; v <= 0; ++v) {
        const double a = std::pow(10.0, v / 2000.0);
        ASSERT_EQ(HundredthsOfDbOfAmplitude(a), 2000.0 * std::log10(a)) << v;
    }
}

}  // namespace
}  // namespace quavero
