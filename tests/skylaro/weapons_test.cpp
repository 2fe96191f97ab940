// The rocket's course, tones and hits, the minigun's reach and burst, and
// the explosion.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "play_fixture.h"

namespace {

using namespace skylaro_test;

TEST(Rocket, DropsNineFramesWithFallingTonesThenFliesLevel) {
    Play p;  // plane level at (36, 240), velocity 0
    p.keys(" ");
    struct Step {
        int rx, ry;
        unsigned hz;  // sounding at the end of the frame
    };
    const std::vector<Step> expected = {
        {14, 242, 100}, {17, 244, 88}, {20, 246, 76}, {23, 248, 64}, {26, 250, 52},
        {29, 252, 40},  {32, 254, 28}, {35, 256, 0},  {38, 258, 0},  // 16 and 4 Hz are below the speaker's floor
        {71, 258, 0},   {104, 258, 0},
    };
    for (const Step& s : expected) {
        p.game.playFrame();
        EXPECT_EQ(p.state.posX[kRocket], s.rx);
        EXPECT_EQ(p.state.posY[kRocket], s.ry);
        EXPECT_EQ(p.platform.soundingHz(), s.hz);
    }
    EXPECT_EQ(p.state.rocketVelocity, 0);
    // Drawn at its place: the head in green, the tip red, the trail behind.
    EXPECT_EQ(p.pixel(104 + 2, 258 + 4), 2);
    EXPECT_EQ(p.pixel(104 + 5, 258 + 4), 4);
    EXPECT_GT(p.count(4, 262, 103, 263, 15), 0);
}

TEST(Rocket, PastSevenFortyItStopsAndParksBehindThePlane) {
    Play p;
    p.state.rocketFlying = true;
    p.state.posX[kRocket] = 700;
    p.state.posY[kRocket] = 240;
    p.game.playFrame();
    EXPECT_EQ(p.state.posX[kRocket], 733);
    EXPECT_TRUE(p.state.rocketFlying);
    p.game.playFrame();
    EXPECT_EQ(p.state.posX[kRocket], 766);
    EXPECT_FALSE(p.state.rocketFlying);
    p.game.playFrame();
    EXPECT_EQ(p.state.posX[kRocket], -7);
    EXPECT_EQ(p.state.posY[kRocket], 240);
}

TEST(Rocket, InLevelFlightLeavesNothingBehindItsPicture) {
    Play p;
    p.state.rocketFlying = true;
    p.state.posX[kRocket] = 300;
    p.state.posY[kRocket] = 240;
    p.frames(3);
    ASSERT_EQ(p.state.posX[kRocket], 399);
    // The pictures at 333 and 366 are gone, trail and head alike.
    EXPECT_EQ(p.nonBlack(40, 238, 298, 246), 0);
    EXPECT_EQ(p.nonBlack(299, 243, 398, 243), 0);
    EXPECT_EQ(p.count(299, 244, 398, 245, 15) + p.count(299, 244, 398, 245, 0), 100 * 2);
    EXPECT_GT(p.count(299, 244, 398, 245, 15), 0);
    EXPECT_EQ(p.pixel(399, 243), 2);
}

TEST(Rocket, SinksByTheLaunchSpeedPlusTwoAndExplodesLeavingTheBand) {
    Play p;
    p.setPlayer(300, -20);
    p.keys(" ");
    std::vector<int> heights;
    for (int i = 0; i < 3; ++i) {
        p.game.playFrame();
        heights.push_back(p.state.posY[kRocket]);
    }
    EXPECT_EQ(heights, (std::vector<int>{282, 264, 246}));
    EXPECT_EQ(p.state.rocketVelocity, -20);

    // Close to the ceiling the next drop takes it above y 30.
    Play q;
    q.setPlayer(60, 0);
    q.state.rocketFlying = true;
    q.state.rocketVelocity = -25;
    q.state.posX[kRocket] = 20;  // mid-drop; at y 27 the sweep past x 0 is just out of the absent boss's reach
    q.state.posY[kRocket] = 50;
    const auto before = q.backend.now();
    q.game.playFrame();
    EXPECT_EQ(q.state.posY[kRocket], 27);
    EXPECT_FALSE(q.state.rocketFlying);
    EXPECT_EQ(q.backend.now() - before, 10000u + 70 * 1000u);
}

TEST(Rocket, LaunchesOnlyFromRest) {
    Play p;
    p.state.rocketFlying = true;
    p.state.rocketVelocity = 3;
    p.state.posX[kRocket] = 0;  // not px - 43: no new launch speed
    p.state.posY[kRocket] = 240;
    p.state.velocity = -9;
    p.game.playFrame();
    EXPECT_EQ(p.state.rocketVelocity, 3);
    EXPECT_EQ(p.state.posX[kRocket], 3);
    EXPECT_EQ(p.state.posY[kRocket], 245);
}

TEST(Rocket, DestroysTwoEnemiesInOneSweep) {
    Play p;
    std::ostringstream sound;
    p.backend.setSoundLog(&sound);
    p.state.rocketFlying = true;
    p.state.posX[kRocket] = 100;
    p.state.posY[kRocket] = 240;
    p.state.posX[kEnemyA] = 111;  // 110 after its move
    p.state.posY[kEnemyA] = 244;
    p.state.posX[kEnemyB] = 126;
    p.state.posY[kEnemyB] = 259;  // |259 - 240 - 4| = 15: still a hit
    const auto before = p.backend.now();
    p.game.playFrame();
    EXPECT_EQ(p.state.score, 3);
    EXPECT_FALSE(p.state.rocketFlying);
    EXPECT_EQ(p.state.posX[kRocket], 133);  // the sweep ran to its end
    for (const Object enemy : {kEnemyA, kEnemyB}) {
        EXPECT_EQ(p.state.posX[enemy], 700);
        EXPECT_GE(p.state.posY[enemy], 100);
        EXPECT_LE(p.state.posY[enemy], 439);
    }
    EXPECT_EQ(p.backend.now() - before, 10000u + 2 * 70 * 1000u);
    // Each explosion sweeps its tones from 138 Hz down.
    std::istringstream lines(sound.str());
    int sweeps = 0;
    for (std::string t, hz; lines >> t >> hz;) sweeps += hz == "138";
    EXPECT_EQ(sweeps, 2);
}

struct RocketHitCase {
    Object target;
    std::int16_t targetY;
    bool hit;
};

// Names each case in test listings by its values.
void PrintTo(const RocketHitCase& c, std::ostream* os) {
    *os << "target " << c.target << ", targetY " << c.targetY << ", hit " << c.hit;
}

class RocketReach : public ::testing::TestWithParam<RocketHitCase> {};

TEST_P(RocketReach, HitsWithinFifteenOfAnEnemyOrThirtyOfTheBoss) {
    const RocketHitCase c = GetParam();
    Play p;
    p.state.rocketFlying = true;
    p.state.posX[kRocket] = 100;
    p.state.posY[kRocket] = 240;  // tested against y - 4 = 244 away
    if (c.target == kBoss) {
        p.setBoss(1, c.targetY);
        p.state.posX[kBoss] = 120;
    } else {
        p.state.posX[c.target] = 121;
        p.state.posY[c.target] = c.targetY;
    }
    p.game.rocketStep();
    EXPECT_EQ(!p.state.rocketFlying, c.hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, RocketReach,
                         ::testing::Values(RocketHitCase{kEnemyA, 259, true}, RocketHitCase{kEnemyA, 260, false},
                                           RocketHitCase{kEnemyB, 229, true}, RocketHitCase{kEnemyB, 228, false},
                                           RocketHitCase{kBoss, 274, true}, RocketHitCase{kBoss, 275, false},
                                           RocketHitCase{kBoss, 214, true}, RocketHitCase{kBoss, 213, false}));

TEST(Rocket, MeetsTheAbsentBossAtTheOriginDuringALowDrop) {
    Play p;
    p.setPlayer(40, 0);
    p.state.posX[kRocket] = -7;
    p.state.posY[kRocket] = 20;  // parked at the last frame's height, close to the ceiling
    p.keys(" ");
    p.game.playFrame();
    // Launch at 11, back to -19, and the sweep passes x 0 at y 22: |0 - 22 - 4| <= 30.
    EXPECT_EQ(p.state.bossHealth, 9);
    EXPECT_FALSE(p.state.rocketFlying);
    // Two explosions: the boss hit's, and the rocket's for being above y 30.
    EXPECT_EQ(p.backend.now(), 10000u + 2 * 70 * 1000u);
}

TEST(Rocket, BossHitShortensTheHealthBarInTheBossColour) {
    Play p;
    p.setBoss(2, 240);  // health 15
    p.platform.SetFillStyle(1, 2);
    p.platform.Bar(1, 10, 45, 20);
    p.state.posX[kRocket] = 600;
    p.state.posY[kRocket] = 236;
    p.state.rocketFlying = true;
    p.game.rocketStep();
    EXPECT_EQ(p.state.bossHealth, 14);
    EXPECT_FALSE(p.state.rocketFlying);
    EXPECT_EQ(p.count(1, 10, 42, 20, 2), 42 * 11);
    EXPECT_EQ(p.nonBlack(43, 10, 45, 20), 0);
}

struct MinigunCase {
    Object enemy;
    std::int16_t x;   // after the enemy's move
    std::int16_t dy;  // enemy y - plane y
    bool hit;
};

void PrintTo(const MinigunCase& c, std::ostream* os) {
    *os << "enemy " << c.enemy << ", x " << c.x << ", dy " << c.dy << ", hit " << c.hit;
}

class MinigunReach : public ::testing::TestWithParam<MinigunCase> {};

TEST_P(MinigunReach, ReachesXThreeHundredForAAndTwoHundredForB) {
    const MinigunCase c = GetParam();
    Play p;
    p.state.posX[c.enemy] = static_cast<std::int16_t>(c.x + 1);
    p.state.posY[c.enemy] = static_cast<std::int16_t>(240 + c.dy);
    p.keys("{enter}");
    p.game.playFrame();
    EXPECT_EQ(p.state.score, c.hit ? 2 : 1);
    EXPECT_EQ(p.state.posX[c.enemy], c.hit ? 700 : c.x);
    if (c.hit) {
        // The explosion went off at the enemy's x, at the rocket's height.
        EXPECT_EQ(p.state.posX[kRocket], c.x);
        EXPECT_EQ(p.state.posY[kRocket], 240);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MinigunReach,
                         ::testing::Values(MinigunCase{kEnemyA, 300, 4, true}, MinigunCase{kEnemyA, 301, 4, false},
                                           MinigunCase{kEnemyA, 40, 4, true}, MinigunCase{kEnemyB, 200, 4, true},
                                           MinigunCase{kEnemyB, 201, 4, false}, MinigunCase{kEnemyB, 300, 4, false},
                                           MinigunCase{kEnemyA, 250, 1, true}, MinigunCase{kEnemyA, 250, 7, true},
                                           MinigunCase{kEnemyA, 250, 0, false}, MinigunCase{kEnemyA, 250, 8, false}));

TEST(Minigun, ABurstFiresSevenFramesAndEnterRestartsIt) {
    Play p;
    p.keys("{enter}");
    std::vector<int> frameTimes;
    for (int i = 0; i < 9; ++i) {
        const auto before = p.backend.now();
        p.game.playFrame();
        frameTimes.push_back(static_cast<int>(p.backend.now() - before));
        if (i == 3) p.keys("{enter}");
    }
    // A firing frame costs 5000 more. Frame 5 reads the second Enter, which
    // gives seven from there: frames 1 to 11 fire, frame 12 does not.
    EXPECT_EQ(frameTimes, std::vector<int>(9, 15000));
    p.frames(2);
    EXPECT_EQ(p.state.minigunBurst, 0);
    const auto before = p.backend.now();
    p.game.playFrame();
    EXPECT_EQ(p.backend.now() - before, 10000u);
    EXPECT_FALSE(p.state.minigunFiring);
}

TEST(Minigun, TheTracerIsErasedAndTheToneStopsWithinTheFrame) {
    Play p;
    p.keys("{enter}");
    std::ostringstream sound;
    p.backend.setSoundLog(&sound);
    p.game.playFrame();
    EXPECT_EQ(p.nonBlack(40, 241, 300, 241), 0);
    EXPECT_EQ(sound.str(), "10000 200\n15000 0\n");
}

TEST(Explosion, LeavesABlackDiscAndRedrawsTheScoreBarAndFloor) {
    Play p;
    p.state.score = 20;
    p.state.level = 0;
    p.state.savedLevel = 5;
    p.platform.SetFillStyle(1, 7);
    p.platform.Bar(200, 200, 300, 300);
    p.state.posX[kRocket] = 250;
    p.state.posY[kRocket] = 250;
    p.game.explosion();
    EXPECT_EQ(p.pixel(250, 250), 0);
    EXPECT_EQ(p.pixel(250 + 34, 250), 0);
    EXPECT_EQ(p.pixel(250 + 37, 250), 7);
    EXPECT_EQ(p.count(1, 1, 60, 9, 5), 60 * 9);  // level 0: in savedLevel's colour
    EXPECT_GT(p.count(0, 450, 639, 479, 2), 0);
    EXPECT_EQ(p.count(0, 450, 639, 479, 2) + p.count(0, 450, 639, 479, 0), 640 * 30);
}

}  // namespace
