// Blocks and enemy planes: re-entry, drawing, the collision bounds and the
// frame in which an enemy that got past ends the game.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "play_fixture.h"

namespace {

using namespace skylaro_test;

// Blocks and enemies are placed by hand and moved either by whole frames or by calling one block's
// move directly, which leaves out the rest of the frame. Both kinds travel left by the level in
// pixels per step, so the tests reach an exact position by choosing a start and a level. A
// collision and an enemy passing the left edge both end in state.key being 27, which is why the
// positions are chosen so that only one cause can apply. Block re-entry also raises the score,
// redraws the score bar and draws new random sizes, and these are checked through state and
// pixels.
struct BlockHitCase {
    std::int16_t bx;  // block A's left edge after this frame's move
    std::int16_t by, h;
    bool hit;
};

// Names each case in test listings by its values.
void PrintTo(const BlockHitCase& c, std::ostream* os) {
    *os << "bx " << c.bx << ", by " << c.by << ", h " << c.h << ", hit " << c.hit;
}

class BlockCollision : public ::testing::TestWithParam<BlockHitCase> {};

// A hit needs all the bounds at once, ends included: px - bx from 3 to 37, the block's bottom by +
// h at py - 3 or lower on the screen, and its top by - h at py + 4 or higher. The cases come in
// pairs, one pixel apart, around each bound.
TEST_P(BlockCollision, HitsAPlaneWithinItsBounds) {
    const BlockHitCase c = GetParam();
    Play p;  // the plane at (36, 240)
    // The frame moves the block before testing it, so it starts one pixel to the right of the
    // place under test.
    p.state.posX[kBlockA] = static_cast<std::int16_t>(c.bx + 1);
    p.state.posY[kBlockA] = c.by;
    p.state.blockHalfHeight[0] = c.h;
    p.game.playFrame();
    EXPECT_EQ(p.state.posX[kBlockA], c.bx);
    EXPECT_EQ(p.state.key == 27, c.hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockCollision,
                         ::testing::Values(BlockHitCase{-1, 240, 50, true},     // px - bx = 37
                                           BlockHitCase{-2, 240, 50, false},    // 38
                                           BlockHitCase{33, 240, 50, true},     // 3
                                           BlockHitCase{34, 240, 50, false},    // 2: the nose is left of the block
                                           BlockHitCase{20, 187, 50, true},     // bottom 237 = py - 3
                                           BlockHitCase{20, 186, 50, false},    // bottom 236
                                           BlockHitCase{20, 294, 50, true},     // top 244 = py + 4
                                           BlockHitCase{20, 295, 50, false}));  // top 245

// state.key holds a single code. The collision writes 27 over the H that was read, so the key is
// used up without steering.
TEST(Blocks, AKeyReadInACollisionFrameIsLost) {
    Play p;
    p.state.posX[kBlockA] = 21;
    p.state.posY[kBlockA] = 240;
    p.state.blockHalfHeight[0] = 50;
    p.keys("H");
    p.game.playFrame();
    EXPECT_EQ(p.state.key, 27);
    EXPECT_EQ(p.state.velocity, 0);
    EXPECT_EQ(p.backend.pendingKeys(), 0u);
    EXPECT_EQ(p.pixel(36 + 60, 240), 14);  // the crash circles
}

TEST(Blocks, ReEnterOnlyFromMinusFiveScoringAndDrawingTheScoreBar) {
    Play p;
    p.state.posX[kBlockA] = -4;
    p.state.posY[kBlockA] = 100;
    p.state.blockHalfHeight[0] = 20;
    p.game.moveBlockA();
    EXPECT_EQ(p.state.posX[kBlockA], -5);  // still moved, not yet back
    EXPECT_EQ(p.state.score, 1);
    EXPECT_EQ(p.state.blockHalfHeight[0], 20);

    p.state.level = 3;
    p.game.moveBlockA();
    // Re-entry and the move happen in the same call: the block is set to 640 and then moved by
    // level 3.
    EXPECT_EQ(p.state.posX[kBlockA], 637);
    EXPECT_EQ(p.state.score, 2);
    // The bar reaches x score * 3 in colour level.
    EXPECT_EQ(p.count(1, 1, 6, 9, 3), 6 * 9);
    // Score 2 gives a bar ending at x 6, so column 7 must stay black.
    EXPECT_EQ(p.pixel(7, 5), 0);
    // The new block is drawn at the right edge in the block colour.
    const int top = p.state.posY[kBlockA] - p.state.blockHalfHeight[0];
    // Only columns 637 to 639 of the new block are on the screen, so the two ends of that strip
    // are tested.
    EXPECT_EQ(p.pixel(637, top), 14);
    EXPECT_EQ(p.pixel(639, top), 14);
}

TEST(Blocks, NewHeightsAndPlacesStayInTheirRanges) {
    Play p;
    // A fixed seed makes the draws repeat from run to run, which the exact limits below depend on.
    p.platform.seedRandom(12345);
    std::set<int> halfA, halfB;
    int topMost = 1000, bottomMost = -1000;
    for (int i = 0; i < 3000; ++i) {
        // Both blocks are put back at -5 in every round to force a new draw.
        p.state.posX[kBlockA] = -5;
        p.state.posX[kBlockB] = -5;
        p.game.moveBlockA();
        p.game.moveBlockB();
        for (int b : {0, 1}) {
            // This relies on kBlockB following kBlockA directly in the object order.
            const int by = p.state.posY[kBlockA + b];
            const int h = p.state.blockHalfHeight[b];
            (b == 0 ? halfA : halfB).insert(h);
            topMost = std::min(topMost, by - h);
            bottomMost = std::max(bottomMost, by + h);
        }
    }
    // The set is sorted, so its ends are the smallest and largest half heights. Block A's range
    // lies one above block B's.
    EXPECT_EQ(*halfA.begin(), 41);
    EXPECT_EQ(*halfA.rbegin(), 140);
    EXPECT_EQ(*halfB.begin(), 40);
    EXPECT_EQ(*halfB.rbegin(), 139);
    // Top and bottom depend on the height and the place together, so these are bounds, not values
    // that must be reached.
    EXPECT_GE(topMost, 30);
    EXPECT_LE(bottomMost, 429);
}

struct BarCase {
    std::int16_t scoreBefore;
    int firstX, lastX;  // the bar's columns once clipped to the screen
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << "scoreBefore " << c.scoreBefore << ", firstX " << c.firstX << ", lastX " << c.lastX;
}

class ScoreBarWrap : public ::testing::TestWithParam<BarCase> {};

// The product is cut to 16 bits before drawing: 10923 * 3 = 32769 becomes -32767. The bar then
// runs left from x 1, and clipping leaves columns 0 and 1.
TEST_P(ScoreBarWrap, ScoreTimesThreeIsSixteenBit) {
    const BarCase c = GetParam();
    Play p;
    p.state.score = c.scoreBefore;
    p.state.posX[kBlockA] = -5;
    p.game.moveBlockA();
    EXPECT_EQ(p.count(0, 5, 639, 5, 1), c.lastX - c.firstX + 1);
    EXPECT_EQ(p.pixel(c.firstX, 5), 1);
    EXPECT_EQ(p.pixel(c.lastX, 5), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreBarWrap,
                         ::testing::Values(BarCase{99, 1, 300},     // score 100
                                           BarCase{10921, 1, 639},  // 10922 * 3 = 32766: clipped at the edge
                                           BarCase{10922, 0, 1}));  // 10923 * 3 wraps to -32767

TEST(Blocks, StandStillAtLevelZeroAndStillCrashAPlane) {
    Play p;
    p.state.level = 0;
    p.state.posX[kBlockA] = 60;
    p.state.posY[kBlockA] = 240;
    p.state.blockHalfHeight[0] = 50;
    p.frames(5);
    EXPECT_EQ(p.state.posX[kBlockA], 60);
    EXPECT_EQ(p.state.score, 1);
    // Placed by hand, since at level 0 it would never arrive. px - bx is 16, well inside the hit
    // range.
    p.state.posX[kBlockA] = 20;
    p.game.playFrame();
    EXPECT_EQ(p.state.key, 27);
}

struct EdgeCase {
    Object enemy;
    std::int16_t level;
    int endingFrame;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << "enemy " << c.enemy << ", level " << c.level << ", endingFrame " << c.endingFrame;
}

class EnemyPassesEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EnemyPassesEdge, EndsTheGameInTheFrameItReachesMinusOne) {
    const EdgeCase c = GetParam();
    Play p;
    p.state.level = c.level;
    p.state.posX[c.enemy] = 700;
    // Far below the plane at 240, so a collision cannot end the game first.
    p.state.posY[c.enemy] = 400;
    int frame = 0;
    // The cap turns an enemy that never ends the game into a failed test instead of an endless
    // loop.
    while (p.state.key != 27 && frame < 2000) {
        p.game.playFrame();
        ++frame;
    }
    EXPECT_EQ(frame, c.endingFrame);
    EXPECT_LT(p.state.posX[c.enemy], 0);
    // One step earlier the enemy was still at 0 or more, so the game ended in the first frame past
    // the edge. At level 7, 101 steps lead from 700 to -7.
    EXPECT_GE(p.state.posX[c.enemy] + c.level, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyPassesEdge,
                         ::testing::Values(EdgeCase{kEnemyA, 1, 701}, EdgeCase{kEnemyB, 2, 351},
                                           EdgeCase{kEnemyA, 7, 101}, EdgeCase{kEnemyB, 7, 101}));

TEST(Blocks, MoveWithoutLeavingATrail) {
    Play p;
    p.state.level = 2;
    p.state.posX[kBlockB] = 400;
    p.state.posY[kBlockB] = 240;
    p.state.blockHalfHeight[1] = 30;
    p.frames(10);
    // Ten frames at level 2 cover 20 pixels. Half height 30 puts the outline on rows 210 to 270:
    // two edges of 5 pixels and two sides of 59 between them.
    ASSERT_EQ(p.state.posX[kBlockB], 380);
    // The outline at its place, hollow, and nothing where it was before.
    EXPECT_EQ(p.count(380, 210, 384, 270, 14), 5 + 5 + 59 + 59);
    EXPECT_EQ(p.nonBlack(381, 211, 383, 269), 0);
    EXPECT_EQ(p.nonBlack(385, 200, 420, 280), 0);
}

TEST(Enemies, MoveWithoutLeavingATrail) {
    Play p;
    p.state.level = 2;
    p.state.posX[kEnemyA] = 400;
    p.state.posY[kEnemyA] = 150;
    p.frames(20);
    const int ex = p.state.posX[kEnemyA];
    ASSERT_EQ(ex, 360);
    // Both enemy colours must be present, or the empty area checked next would prove nothing.
    EXPECT_GT(p.count(ex - 2, 144, ex + 21, 156, 12), 0);
    EXPECT_GT(p.count(ex - 2, 144, ex + 21, 156, 10), 0);
    EXPECT_EQ(p.nonBlack(ex + 22, 140, 460, 160), 0);
}

}  // namespace
