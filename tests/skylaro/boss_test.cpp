// The boss: arrival and the score rhythm, homing shots, its movement, the
// shots' hits at the left edge and the defeat.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "play_fixture.h"

namespace {

using namespace skylaro_test;

TEST(Boss, ArrivesAtAMultipleOfFifteenAndFreezesTheField) {
    Play p;
    p.state.score = 15;
    p.state.level = 2;
    p.state.posX[kEnemyA] = 400;
    p.state.posY[kEnemyA] = 100;
    p.game.playFrame();
    EXPECT_EQ(p.state.savedLevel, 2);
    EXPECT_EQ(p.state.level, 0);
    EXPECT_EQ(p.state.bossHealth, 15);
    EXPECT_EQ(p.state.posX[kBoss], 620);
    EXPECT_EQ(p.state.posY[kBoss], 240);  // level with the plane: it stays
    EXPECT_EQ(p.state.posX[kUpperShot], 614);
    EXPECT_EQ(p.state.posX[kLowerShot], 614);
    // Drawn at once in its level's colour.
    EXPECT_EQ(p.pixel(620, 240), 2);
    EXPECT_EQ(p.pixel(585, 240), 2);
    EXPECT_EQ(p.pixel(605, 270), 2);

    const int enemyX = p.state.posX[kEnemyA];
    p.frames(3);
    EXPECT_EQ(p.state.posX[kEnemyA], enemyX);
    // The upper shot, clear of the boss now, in yellow.
    EXPECT_EQ(p.state.posX[kUpperShot], 596);
    EXPECT_EQ(p.state.posY[kUpperShot], 215);
    EXPECT_EQ(p.count(596, 215, 606, 215, 14), 11);
}

TEST(Boss, MovesAndShootsWithoutLeavingATrail) {
    Play p;  // plane at 240
    p.setBoss(3, 300);
    p.frames(10);
    const int by = p.state.posY[kBoss];
    ASSERT_EQ(by, 290);
    ASSERT_EQ(p.state.posX[kUpperShot], 530);
    // Nothing of the earlier pictures above or below the boss...
    EXPECT_EQ(p.nonBlack(560, 31, 639, by - 31), 0);
    EXPECT_EQ(p.nonBlack(560, by + 31, 639, 449), 0);
    EXPECT_GT(p.count(580, by - 30, 639, by + 30, 3), 0);
    // ...and of the shots only their lines at their places now.
    const int upperY = p.state.posY[kUpperShot], lowerY = p.state.posY[kLowerShot];
    EXPECT_EQ(p.count(530, upperY, 540, upperY, 14), 11);
    EXPECT_EQ(p.count(530, lowerY, 540, lowerY, 14), 11);
    EXPECT_EQ(p.nonBlack(100, 31, 579, 449), upperY == lowerY ? 11 : 22);
}

struct RhythmCase {
    bool minigunKill;
    bool bossComes;
    std::int16_t scoreAfter, levelAfter;
};

// Names each case in test listings by its values.
void PrintTo(const RhythmCase& c, std::ostream* os) {
    *os << "minigunKill " << c.minigunKill << ", bossComes " << c.bossComes << ", scoreAfter " << c.scoreAfter
        << ", levelAfter " << c.levelAfter;
}

class BossRhythm : public ::testing::TestWithParam<RhythmCase> {};

TEST_P(BossRhythm, AMinigunKillInTheFrameOfFifteenRaisesTheLevelInstead) {
    const RhythmCase c = GetParam();
    Play p;
    p.state.score = 14;
    p.state.posX[kBlockA] = -5;  // re-enters in this frame: 15
    if (c.minigunKill) {
        p.state.posX[kEnemyA] = 201;
        p.state.posY[kEnemyA] = 244;
        p.keys("{enter}");
    }
    p.game.playFrame();
    EXPECT_EQ(p.state.savedLevel != 0, c.bossComes);
    EXPECT_EQ(p.state.score, c.scoreAfter);
    EXPECT_EQ(c.bossComes ? p.state.savedLevel : p.state.level, c.levelAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, BossRhythm,
                         ::testing::Values(RhythmCase{false, true, 15, 1}, RhythmCase{true, false, 16, 2}));

struct HomingCase {
    std::int16_t L;
    std::int16_t py;
    std::int16_t upperY, lowerY;  // before the step
    std::int16_t upperAfter, lowerAfter;
};

void PrintTo(const HomingCase& c, std::ostream* os) {
    *os << "L " << c.L << ", py " << c.py << ", upperY " << c.upperY << ", lowerY " << c.lowerY << ", upperAfter "
        << c.upperAfter << ", lowerAfter " << c.lowerAfter;
}

class BossHoming : public ::testing::TestWithParam<HomingCase> {};

TEST_P(BossHoming, ShotsFlyLeftByThreeLAndHomeOnThePlane) {
    const HomingCase c = GetParam();
    Play p;
    p.setPlayer(c.py, 0);
    p.setBoss(c.L, c.py);
    p.state.posY[kUpperShot] = c.upperY;
    p.state.posY[kLowerShot] = c.lowerY;
    p.game.bossStep();
    EXPECT_EQ(p.state.posY[kUpperShot], c.upperAfter);
    EXPECT_EQ(p.state.posY[kLowerShot], c.lowerAfter);
    EXPECT_EQ(p.state.posX[kUpperShot], 620 - 3 * c.L);
    EXPECT_EQ(p.state.posX[kLowerShot], 620 - 3 * c.L);
}

INSTANTIATE_TEST_SUITE_P(Cases, BossHoming,
                         ::testing::Values(
                             // L 1: only from 60 pixels away, one pixel per 60.
                             HomingCase{1, 240, 180, 300, 181, 299}, HomingCase{1, 240, 181, 299, 181, 299},
                             HomingCase{1, 240, 120, 360, 122, 358},
                             // L 2: d / 30 + 1.
                             HomingCase{2, 240, 180, 300, 183, 297}, HomingCase{2, 240, 239, 241, 240, 240},
                             // L 3: one pixel below goes two up and two down again; one above only goes down.
                             HomingCase{3, 240, 239, 241, 241, 241}, HomingCase{3, 240, 200, 280, 204, 276},
                             // L 69 at 475 pixels: the 16-bit product wraps and pushes the shot away.
                             HomingCase{69, 0, 0, 475, 0, 953}));

struct FollowCase {
    std::int16_t by, byAfter;
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << "by " << c.by << ", byAfter " << c.byAfter; }

class BossFollows : public ::testing::TestWithParam<FollowCase> {};

TEST_P(BossFollows, OnePixelPerFrameTowardsThePlane) {
    const FollowCase c = GetParam();
    Play p;  // plane at 240
    p.setBoss(1, c.by);
    p.game.bossStep();
    EXPECT_EQ(p.state.posY[kBoss], c.byAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, BossFollows,
                         ::testing::Values(FollowCase{250, 249}, FollowCase{230, 231}, FollowCase{240, 240}));

struct EdgeShotCase {
    Object shot;
    std::int16_t shotY;  // with the plane at 240
    bool hit;
};

void PrintTo(const EdgeShotCase& c, std::ostream* os) {
    *os << "shot " << c.shot << ", shotY " << c.shotY << ", hit " << c.hit;
}

class ShotAtTheEdge : public ::testing::TestWithParam<EdgeShotCase> {};

TEST_P(ShotAtTheEdge, HitsWithinFifteenOrGoesBackToItsGun) {
    const EdgeShotCase c = GetParam();
    Play p;
    p.setBoss(1, 240);
    p.state.posX[c.shot] = 3;  // reaches 0 in this step
    p.state.posY[c.shot] = c.shotY;
    const auto before = p.backend.now();
    p.game.bossStep();
    EXPECT_EQ(p.state.key == 27, c.hit);
    if (c.hit) {
        EXPECT_EQ(p.state.posX[c.shot], 0);
        EXPECT_EQ(p.state.posY[c.shot], c.shotY);
        EXPECT_EQ(p.pixel(36 + 60, 240), 14);  // the crash circles, without their delays
        EXPECT_EQ(p.backend.now(), before);
    } else {
        EXPECT_EQ(p.state.posX[c.shot], 620);
        EXPECT_EQ(p.state.posY[c.shot], c.shot == kUpperShot ? 210 : 270);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShotAtTheEdge,
                         ::testing::Values(EdgeShotCase{kUpperShot, 225, true}, EdgeShotCase{kUpperShot, 224, false},
                                           EdgeShotCase{kLowerShot, 255, true}, EdgeShotCase{kLowerShot, 256, false}));

TEST(Boss, DefeatExplodesRaisesTheLevelAndLeavesTheBossAtTheOrigin) {
    Play p;
    std::ostringstream sound;
    p.backend.setSoundLog(&sound);
    p.state.score = 20;
    p.setBoss(2, 240);
    p.state.bossHealth = 0;
    const auto before = p.backend.now();
    p.game.bossStep();
    EXPECT_EQ(p.state.level, 3);
    EXPECT_EQ(p.state.score, 21);
    EXPECT_EQ(p.state.savedLevel, 0);
    EXPECT_EQ(p.state.posX[kBoss], 0);
    EXPECT_EQ(p.state.posY[kBoss], 0);
    EXPECT_EQ(p.state.posX[kUpperShot], 614);  // the shots stay where they were
    EXPECT_EQ(p.backend.now() - before, 50 * 1000u + 50 * 1000u + 60000u);
    // The boss's picture is gone in the black discs.
    EXPECT_EQ(p.nonBlack(570, 200, 639, 280), 0);

    std::istringstream lines(sound.str());
    std::vector<int> tones;
    for (std::uint64_t t; lines >> t;) {
        int hz;
        lines >> hz;
        if (hz != 0) tones.push_back(hz);
    }
    ASSERT_EQ(tones.size(), 50u);
    EXPECT_EQ(tones.front(), 498);
    EXPECT_EQ(tones.back(), 400);

    // From the next frame on the field moves at the new level.
    p.state.posX[kEnemyA] = 400;
    p.game.playFrame();
    EXPECT_EQ(p.state.posX[kEnemyA], 397);
}

TEST(Boss, ADefeatOntoAMultipleOfFifteenBringsTheNextBossAtOnce) {
    Play p;
    p.state.score = 29;
    p.setBoss(1, 240);
    p.state.bossHealth = 0;
    p.game.playFrame();
    EXPECT_EQ(p.state.score, 30);
    EXPECT_EQ(p.state.savedLevel, 0);
    p.game.playFrame();
    EXPECT_EQ(p.state.savedLevel, 2);
    EXPECT_EQ(p.state.bossHealth, 15);
}

TEST(Boss, TenRocketsBeatTheFirstBoss) {
    Play p;
    p.state.score = 15;
    p.state.level = 1;
    int rockets = 0;
    for (int frame = 0; frame < 5000 && (rockets == 0 || p.state.savedLevel != 0); ++frame) {
        // Fire whenever the rocket rests behind the plane: a space while it
        // is still out after a hit would not launch it.
        if (!p.state.rocketFlying && p.state.posX[kRocket] == -7 && p.state.savedLevel != 0) {
            p.keys(" ");
            ++rockets;
        }
        p.game.playFrame();
        ASSERT_NE(p.state.key, 27) << "frame " << frame;
    }
    EXPECT_EQ(p.state.savedLevel, 0);
    EXPECT_EQ(p.state.level, 2);
    EXPECT_EQ(rockets, 10);
}

}  // namespace
