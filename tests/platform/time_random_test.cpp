// The speaker's real frequencies and the random generator, against values
// worked out by hand rather than by the functions under test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/time/timing.h"

namespace {

// Sound(hz) programs the timer with 1193181 div hz (truncated) and the
// speaker sounds 1193181 / that divisor. Where rounding the divisor would
// give another tone the table says so.
TEST(SpeakerFrequency, IsTheTimerClockOverTheTruncatedDivisor) {
    struct Case {
        std::uint16_t hz;
        double heard;  // 1193181 / divisor
    };
    const Case cases[] = {
        {19, 19.0},                  // divisor 62799, exact
        {100, 100.00678903696},      // 11931 (rounding: 11932, 99.998)
        {261, 261.03281557646},      // 4571 (rounding: 4572, 260.976)
        {440, 440.12578384360},      // 2711 (rounding: 2712, 439.963)
        {1000, 1000.15171835708},    // 1193
        {1193, 1193.181},            // 1000
        {20000, 20223.40677966102},  // 59 (rounding: 60, 19886.35)
        {65535, 66287.83333333333},  // 18
    };
    for (const Case& c : cases) EXPECT_NEAR(plat::speakerFrequencyHz(c.hz), c.heard, 1e-6) << "Sound(" << c.hz << ")";
}

class RandomNumbers : public testing::Test {
protected:
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};

    std::vector<std::uint16_t> draws(std::uint16_t bound, int n) {
        std::vector<std::uint16_t> out;
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) out.push_back(platform.Random(bound));
        return out;
    }
};

TEST_F(RandomNumbers, StayBelowTheBoundAndReachEveryValue) {
    platform.seedRandom(1);
    EXPECT_EQ(platform.Random(0), 0);
    for (int b : {1, 2, 7, 50, 340, 1000, 65535}) {
        const auto bound = static_cast<std::uint16_t>(b);
        std::set<std::uint16_t> seen;
        for (std::uint16_t v : draws(bound, 20000)) {
            ASSERT_LT(v, bound) << "Random(" << bound << ")";
            seen.insert(v);
        }
        if (bound <= 1000) {
            EXPECT_EQ(seen.size(), bound) << "Random(" << bound << ") misses values";
        }
    }
}

TEST_F(RandomNumbers, AreEvenlySpread) {
    // 60000 draws of Random(6): each face near 10000; a chi-square statistic
    // over 20.5 (5 degrees of freedom) happens by chance once in a thousand runs.
    platform.seedRandom(2024);
    std::array<int, 6> counts{};
    for (std::uint16_t v : draws(6, 60000)) ++counts[v];
    double chiSquare = 0;
    for (int c : counts) chiSquare += (c - 10000.0) * (c - 10000.0) / 10000.0;
    EXPECT_LT(chiSquare, 20.5);
    // A bound that does not divide 65536 is not biased towards low values.
    platform.seedRandom(7);
    int low = 0;
    for (std::uint16_t v : draws(40000, 40000)) low += v < 20000;
    EXPECT_NEAR(low, 20000, 600);
}

TEST_F(RandomNumbers, RepeatGivenTheSeed) {
    platform.seedRandom(99);
    const auto first = draws(1000, 50);
    platform.seedRandom(99);
    EXPECT_EQ(draws(1000, 50), first);
    platform.seedRandom(100);
    EXPECT_NE(draws(1000, 50), first);
}

TEST_F(RandomNumbers, RandomizeSeedsFromTheBackend) {
    backend.setSeed(555);
    platform.seedRandom(1);
    const auto before = draws(1000, 20);
    platform.Randomize();
    const auto randomized = draws(1000, 20);
    EXPECT_NE(randomized, before);
    // The backend's seed is where the generator now starts.
    platform.seedRandom(555);
    EXPECT_EQ(draws(1000, 20), randomized);
}

}  // namespace
