// The plane shapes and their erase shapes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "play_fixture.h"

namespace {

using namespace skylaro_test;

// The player's plane at its anchor, rows dy -6 to +4, columns dx -38 to +1.
// P primary, s secondary, c cockpit, f flame, y yellow, . black.
const std::vector<std::string> kPlayerPicture = {
    "........................................",  // -6
    ".......PPP..............................",  // -5
    "........PPPP............ccc.............",  // -4
    "........PPPPPP.......cccccccc...........",  // -3
    ".........PPPPPPPPPPPPPPPPPPPPPPP........",  // -2
    ".....ff.PPPPPPPPPPPPPPPPPPPPPPPPPPPP....",  // -1
    ".ffffffyyPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP.",  // 0
    ".....ff.PPPPPssPPPPPPPPPPPPsssssssss....",  // +1
    ".......PPPPsssPPPPPPPPPssssss...........",  // +2
    ".............PPPPPP.....................",  // +3
    "........................................",  // +4
};

std::vector<std::string> playerPictureAt(const Play& p, int px, int py, const std::map<int, char>& letters) {
    std::vector<std::string> rows;
    for (int dy = -6; dy <= 4; ++dy) {
        std::string row;
        for (int dx = -38; dx <= 1; ++dx) {
            const int c = p.pixel(px + dx, py + dy);
            auto it = letters.find(c);
            row += it == letters.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(PlayerPlane, DrawsEveryElementInOrderInItsRoleColours) {
    Play p;  // start-up colours: primary 8, secondary 7, cockpit 15, flame 4
    p.game.drawPlayerPlane(100, 100);
    EXPECT_EQ(playerPictureAt(p, 100, 100, {{0, '.'}, {8, 'P'}, {7, 's'}, {15, 'c'}, {4, 'f'}, {14, 'y'}}),
              kPlayerPicture);
    EXPECT_EQ(p.platform.drawState().color, 4);  // left at the flame colour
}

TEST(PlayerPlane, TakesTheColoursAtDrawingTime) {
    Play p;
    p.settings.primaryColor = 1;
    p.settings.secondaryColor = 2;
    p.settings.cockpitColor = 3;
    p.settings.flameColor = 5;
    p.game.drawPlayerPlane(100, 100);
    EXPECT_EQ(playerPictureAt(p, 100, 100, {{0, '.'}, {1, 'P'}, {2, 's'}, {3, 'c'}, {5, 'f'}, {14, 'y'}}),
              kPlayerPicture);
}

TEST(PlayerPlane, FrameErasesClearAllButTheFlameTip) {
    Play p;
    p.game.drawPlayerPlane(100, 100);
    p.game.erasePlayerPlaneFront(100, 100);
    p.game.erasePlayerPlaneBody(100, 100);
    p.game.erasePlayerPlaneWhole(100, 100);
    EXPECT_EQ(p.nonBlack(0, 80, 200, 120), 1);
    EXPECT_EQ(p.pixel(100 - 37, 100), 4);
}

TEST(PlayerPlane, TheBodyEraseHasItsEllipseAtTheFixedXThirty) {
    Play p;
    p.game.drawPlayerPlane(200, 100);
    p.game.erasePlayerPlaneBody(200, 100);
    // Away from px 36 the fixed ellipse at x 30 misses the plane's tail...
    EXPECT_EQ(p.pixel(200 - 25, 100), 8);
    // ...and cuts a hole at x 30 instead.
    p.game.drawPlayerPlane(36, 300);
    p.game.erasePlayerPlaneBody(200, 300);
    EXPECT_EQ(p.pixel(30, 300), 0);
}

TEST(EnemyPlane, OutlineAndCockpitWithinItsExtent) {
    Play p;
    p.game.drawEnemyPlane(300, 200);
    EXPECT_EQ(p.count(298, 194, 321, 206, 12) + p.count(298, 194, 321, 206, 10), p.nonBlack(290, 185, 330, 215));
    EXPECT_EQ(p.pixel(298, 197), 12);  // the nose's upper end (-2, -3)
    EXPECT_EQ(p.pixel(300, 203), 12);  // (0, +3)
    EXPECT_EQ(p.pixel(321, 206), 12);  // the tail's lower corner (+21, +6)
    EXPECT_EQ(p.pixel(317, 198), 10);  // the cockpit's right end (+17, -2)
    EXPECT_EQ(p.pixel(309, 198), 10);  // and its left end (+9, -2)
    EXPECT_EQ(p.pixel(313, 198), 0);   // hollow inside
    EXPECT_EQ(p.platform.drawState().color, 10);
}

TEST(EnemyPlane, EraseCoversTheWholePicture) {
    Play p;
    p.game.drawEnemyPlane(300, 200);
    p.game.eraseEnemyPlane(300, 200);
    EXPECT_EQ(p.nonBlack(280, 180, 340, 220), 0);
}

}  // namespace
