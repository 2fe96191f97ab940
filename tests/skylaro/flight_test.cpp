// The frame's flight rules: gravity ticks, plainer damping, the jumpers
// bounce, the crash band, the keys of play and the pause.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "play_fixture.h"

namespace {

using namespace skylaro_test;

// Each test builds a Play fixture, writes the state and settings it needs, feeds a key script
// where it wants input, and runs whole frames. It then compares the state, the pixels or the
// backend's clock with values worked out by hand. A crash shows as 27 in state.key, the same code
// that Esc gives. The parameterised suites take their numbers from a case struct, whose PrintTo
// makes a failing case readable. Scripts that leave a frame waiting for keys go through frame(),
// which hands back the exit code.
TEST(Flight, AtStartUpSettingsThePlaneClimbsThenFalls) {
    Play p;
    p.settings.gravity = 10;  // start-up value
    p.state.gravityCounter = 0;
    p.setPlayer(320, -8);
    std::vector<int> heights;
    for (int i = 0; i < 20; ++i) {
        p.game.playFrame();
        heights.push_back(p.state.posY[kPlayer]);
    }
    // -8 for two frames, then one less every second frame.
    const std::vector<int> expected = {312, 304, 297, 290, 284, 278, 273, 268, 264, 260,
                                       257, 254, 252, 250, 249, 248, 248, 248, 249, 250};
    EXPECT_EQ(heights, expected);
    // The tenth tick comes at the end of frame 20, after that frame's move: the last step was
    // still 1, from 249 to 250, while the speed already reads -8 + 10 = 2.
    EXPECT_EQ(p.state.velocity, 2);
}

struct GravityCase {
    std::int16_t gravity, lightness;
    int frames;
    std::int16_t velocityAfter;
};

// Names each case in test listings by its values.
void PrintTo(const GravityCase& c, std::ostream* os) {
    *os << "gravity " << c.gravity << ", lightness " << c.lightness << ", frames " << c.frames << ", velocityAfter "
        << c.velocityAfter;
}

class GravityTicks : public ::testing::TestWithParam<GravityCase> {};

// The number of ticks is frames / (lightness + 1), and each adds gravity / 10 truncated toward
// zero. With lightness 3, seven frames hold one tick and eight hold two.
TEST_P(GravityTicks, AddGravityOverTenEveryLightnessPlusOneFrames) {
    const GravityCase c = GetParam();
    Play p;
    p.settings.gravity = c.gravity;
    p.settings.lightness = c.lightness;
    // The counter decides in which frame the next tick falls, so the cases are only exact when it
    // starts from 0.
    p.state.gravityCounter = 0;
    p.setPlayer(240, 0);
    p.frames(c.frames);
    EXPECT_EQ(p.state.velocity, c.velocityAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, GravityTicks,
                         ::testing::Values(GravityCase{10, 1, 5, 2},  // frames 2 and 4
                                           GravityCase{10, 0, 5, 5},  // every frame
                                           GravityCase{10, 3, 7, 1},  // frame 4 only
                                           GravityCase{10, 3, 8, 2},  // frames 4 and 8
                                           GravityCase{5, 0, 6, 0},   // 5 / 10 adds nothing
                                           GravityCase{19, 0, 3, 3},  // truncated to 1
                                           GravityCase{25, 0, 2, 4},  // truncated to 2
                                           GravityCase{-9, 0, 4, 0},  // toward zero
                                           GravityCase{-10, 0, 3, -3}));

// The counter has 16 bits: one step from 32767 lands on -32768, which is not above lightness, so
// this frame adds no gravity. A wider type would break the first expectation.
TEST(Flight, ACounterAboveLightnessWrapsBeforeTheNextTick) {
    Play p;
    p.settings.gravity = 10;
    p.settings.lightness = 1;
    p.state.gravityCounter = 32767;
    p.game.playFrame();
    EXPECT_EQ(p.state.gravityCounter, -32768);
    EXPECT_EQ(p.state.velocity, 0);
}

struct PlainerCase {
    std::int16_t velocity, lightness;
    // The length of the list also sets how many frames the case runs.
    std::vector<int> velocities;  // after each frame
};

void PrintTo(const PlainerCase& c, std::ostream* os) {
    *os << "velocity " << c.velocity << ", lightness " << c.lightness;
}

class Plainer : public ::testing::TestWithParam<PlainerCase> {};

// The step is a fixed amount and is not clamped at zero. From 5 with lightness 2 the speed goes 3,
// 1, -1, 1, so it ends up swinging around zero instead of settling.
TEST_P(Plainer, MovesTheSpeedTowardZeroByLightnessBeforeTheMove) {
    const PlainerCase c = GetParam();
    Play p;
    p.settings.plainer = true;
    p.settings.lightness = c.lightness;
    p.setPlayer(240, c.velocity);
    int py = 240;
    for (int expected : c.velocities) {
        p.game.playFrame();
        // Adding the new speed proves the order. From 240 at speed 5 the first height is 243; a
        // move made before the damping would give 245.
        py += expected;
        EXPECT_EQ(p.state.velocity, expected);
        EXPECT_EQ(p.state.posY[kPlayer], py);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Plainer,
                         ::testing::Values(PlainerCase{5, 2, {3, 1, -1, 1}}, PlainerCase{-5, 2, {-3, -1, 1, -1}},
                                           PlainerCase{0, 2, {0, 0}}, PlainerCase{1, 5, {-4, 1, -4}}));  // overshoot

struct BounceCase {
    std::int16_t py, velocity;
    std::int16_t pyAfter, velocityAfter;
};

void PrintTo(const BounceCase& c, std::ostream* os) {
    *os << "py " << c.py << ", velocity " << c.velocity << ", pyAfter " << c.pyAfter << ", velocityAfter "
        << c.velocityAfter;
}

class Jumpers : public ::testing::TestWithParam<BounceCase> {};

// The limits are tested on the height after the move. At 447 or more the plane is put at 445 with
// half its speed, truncated, in the other direction: 440 + 9 = 449 gives 445 and -4. At 33 or less
// it is put at 35 and keeps its full speed, reversed.
TEST_P(Jumpers, BounceOffFloorAndCeilingWithoutACrash) {
    const BounceCase c = GetParam();
    Play p;
    p.settings.jumpers = true;
    p.setPlayer(c.py, c.velocity);
    p.game.playFrame();
    EXPECT_EQ(p.state.posY[kPlayer], c.pyAfter);
    EXPECT_EQ(p.state.velocity, c.velocityAfter);
    EXPECT_NE(p.state.key, 27);
}

INSTANTIATE_TEST_SUITE_P(Cases, Jumpers,
                         ::testing::Values(BounceCase{440, 9, 445, -4},  // 449: halved and reversed
                                           BounceCase{440, 7, 445, -3},  // exactly 447
                                           BounceCase{440, 6, 446, 6},   // 446 stays
                                           BounceCase{450, -3, 445, 1},  // 447 reached moving up
                                           BounceCase{40, -7, 35, 7},    // exactly 33: reversed in full
                                           BounceCase{40, -20, 35, 20}, BounceCase{40, -6, 34, -6}));  // 34 stays

struct BandCase {
    std::int16_t py, velocity;
    bool crash;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << "py " << c.py << ", velocity " << c.velocity << ", crash " << c.crash;
}

class CrashBand : public ::testing::TestWithParam<BandCase> {};

// Both ends belong to the band: 40 - 7 = 33 and 440 + 7 = 447 survive, while 32 and 448, one pixel
// further, crash.
TEST_P(CrashBand, OnlyLeavingThirtyThreeToFourFortySevenCrashes) {
    const BandCase c = GetParam();
    Play p;
    p.setPlayer(c.py, c.velocity);
    p.game.playFrame();
    const int py = c.py + c.velocity;
    EXPECT_EQ(p.state.key == 27, c.crash);
    // The crash circles stay on the screen around the plane.
    EXPECT_EQ(p.pixel(36 + 60, py), c.crash ? 14 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashBand,
                         ::testing::Values(BandCase{40, -7, false}, BandCase{40, -8, true}, BandCase{440, 7, false},
                                           BandCase{440, 8, true}));

TEST(Flight, APlaneCrashedBeyondTheBandAlsoExplodesAtTheLeftEdge) {
    Play p;
    p.setPlayer(440, 20);  // 460: the parked rocket follows it below 450
    // The clock tells which effects ran, as each takes a fixed time. The three parts add up to
    // 180,000 units; without the explosion only 110,000 would pass.
    const auto before = p.backend.now();
    p.game.playFrame();
    EXPECT_EQ(p.state.key, 27);
    // The frame, the crash circles and one explosion.
    EXPECT_EQ(p.backend.now() - before, 10000u + 100 * 1000u + 70 * 1000u);
}

struct KeyCase {
    const char* script;
    int frames;
    std::int16_t velocityAfter;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "script " << c.script << ", frames " << c.frames << ", velocityAfter " << c.velocityAfter;
}

class PlayKeys : public ::testing::TestWithParam<KeyCase> {};

// A frame takes one code from the script, so an arrow key needs two frames: its leading 0 changes
// nothing and the code behind it steers.
TEST_P(PlayKeys, SteerByCodeOneCodePerFrame) {
    const KeyCase c = GetParam();
    Play p;
    p.keys(c.script);
    p.frames(c.frames);
    EXPECT_EQ(p.state.velocity, c.velocityAfter);
    // This holds because the speed is still 0 until the last frame, so the plane has moved just
    // once. A case that steers earlier would need another expected height.
    EXPECT_EQ(p.state.posY[kPlayer], 240 + c.velocityAfter);
}

// Capital H and P have the codes 72 and 80, which are also the second codes of the up and down
// arrows. That is why the letters steer and small h does not.
INSTANTIATE_TEST_SUITE_P(Cases, PlayKeys,
                         ::testing::Values(KeyCase{"H", 1, -9}, KeyCase{"P", 1, 9},
                                           KeyCase{"{up}", 1, 0},  // the 0 of the extended key
                                           KeyCase{"{up}", 2, -9}, KeyCase{"{down}", 2, 9}, KeyCase{"h", 1, 0},
                                           KeyCase{"p{esc}{esc}p", 1, 0}));

TEST(Flight, TheMovingPlaneLeavesNoTrail) {
    Play p;
    // Six frames at -3 lead from 240 to 222 and six at 3 lead back, so one fixture checks the
    // erasing in both directions.
    for (const std::int16_t v : {std::int16_t{-3}, std::int16_t{3}}) {
        p.state.velocity = v;
        p.frames(6);
        const int py = p.state.posY[kPlayer];
        ASSERT_EQ(py, v < 0 ? 222 : 240);
        // Only this frame's picture, rows py - 5 to py + 3, is left.
        EXPECT_EQ(p.nonBlack(0, 31, 45, py - 6), 0) << "velocity " << v;
        EXPECT_EQ(p.nonBlack(0, py + 4, 45, 449), 0) << "velocity " << v;
        // Without this the two checks above would also pass on a screen where no plane was drawn.
        EXPECT_GT(p.count(0, py - 5, 36, py + 3, 8), 0);
    }
}

TEST(Flight, SpaceLaunchesTheRocketAndEnterStartsABurst) {
    Play p;
    p.keys(" ");
    p.game.playFrame();
    EXPECT_TRUE(p.state.rocketFlying);
    EXPECT_EQ(p.state.minigunBurst, 0);

    // A fresh fixture keeps the rocket launched above from hiding what Enter does.
    Play q;
    q.keys("{enter}");
    q.game.playFrame();
    EXPECT_FALSE(q.state.rocketFlying);
    EXPECT_EQ(q.state.minigunBurst, 6);
}

TEST(Pause, ShowsPausedUntilPIsPressedAgain) {
    Play p;
    p.keys("p");
    EXPECT_EQ(p.frame(), plat::HeadlessBackend::kStopped);  // waiting in the pause
    EXPECT_GT(p.count(300, 230, 347, 237, 7), 0);
    // Equal counts mean that nothing in the box has a colour other than 7. The box is 48 by 8
    // pixels, room for six characters of 8 by 8.
    EXPECT_EQ(p.count(300, 230, 347, 237, 7), p.nonBlack(300, 230, 347, 237));
}

TEST(Pause, DropsOtherKeysEscIncludedAndGoesOn) {
    Play p;
    p.keys("p{esc}H{enter}p");
    p.game.playFrame();
    // The code left behind is the closing p, not the 27 typed during the pause, so the Esc cannot
    // be taken for the end of the game.
    EXPECT_EQ(p.state.key, 112);
    EXPECT_EQ(p.backend.pendingKeys(), 0u);
    EXPECT_EQ(p.state.velocity, 0);
    EXPECT_EQ(p.state.minigunBurst, 0);
    EXPECT_EQ(p.nonBlack(300, 230, 347, 237), 0);
}

TEST(Pause, AltF9PausesAsPDoes) {
    Play p;
    p.keys("{alt-f9}");
    // Alt-F9 arrives as 0 and then 112. The first frame uses up the 0, and only the next one reads
    // 112, the code of p, and waits.
    p.game.playFrame();  // the 0
    EXPECT_EQ(p.frame(), plat::HeadlessBackend::kStopped);
    EXPECT_GT(p.count(300, 230, 347, 237, 7), 0);
}

}  // namespace
