// The colour selection screens: previews, ring and labels, the number keys,
// Esc, and the chosen colours in play.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_backend.h"
#include "replay/replay_core.h"
#include "skylaro/game.h"
#include "support/program_end.h"

namespace {

using skylaro::GameSettings;
using skylaro::Skylaro;

using test_support::kReturned;

// Selects the method to run in colourScreen and the reference drawing in expectedPass, so a new
// value needs a branch in both switches.
enum class Screen { Player, Enemy, Block };

// A started game with graphics closed, as the options page leaves it before
// it opens a colour screen.
struct Game {
    // The order of these three members matters: the platform is built on the backend and the game
    // on the platform, and C++ constructs members in declaration order and destroys them in
    // reverse.
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};
    Skylaro game{platform};

    Game() {
        game.startUp();
        // With graphics closed here, the colour screen has to open them itself, which the pass
        // test checks afterwards.
        platform.CloseGraph();
    }

    // Runs one colour screen on `keys`: kReturned once it has returned, or
    // the exit code that ended it (124 when it waits for more keys).
    int colourScreen(Screen screen, const std::string& keys) {
        // The keys are queued before the call because the screen reads them while it runs; control
        // comes back only when it returns or ends for want of keys.
        backend.addKeys(keys);
        return test_support::endCode([&] {
            switch (screen) {
                case Screen::Player:
                    game.playerColorScreen();
                    break;
                case Screen::Enemy:
                    game.enemyColorScreen();
                    break;
                case Screen::Block:
                    game.blockColorScreen();
                    break;
            }
        });
    }

    // Refers to the platform's own framebuffer, so it is valid only as long as this Game.
    const plat::Framebuffer& pixels() const { return platform.screen().graphics; }
};

// What one pass of a screen must leave on a black screen with `settings`: the
// ring, each label in its colour, and the preview drawn whole by the game's
// own shape routines.
plat::Framebuffer expectedPass(Screen screen, const GameSettings& settings) {
    // A second, separate Game draws the reference, so nothing the tested screen did can leak into
    // it. The settings go in before any drawing, since the shape routines take their colours from
    // them.
    Game ref;
    ref.game.settings = settings;
    plat::Platform& p = ref.platform;
    ref.game.openGraphics();
    p.SetColor(10);
    // Centre (40, 20) and radius 25 put the ring at x 15 to 65, just clear of the labels, which
    // start at x 70.
    p.Circle(40, 20, 25);
    switch (screen) {
        case Screen::Player:
            p.SetColor(settings.primaryColor);
            p.OutTextXY(70, 10, "[1] primary color");
            p.SetColor(settings.secondaryColor);
            p.OutTextXY(70, 20, "[2] secondary color");
            p.SetColor(settings.cockpitColor);
            p.OutTextXY(70, 30, "[3] cockpit color");
            p.SetColor(settings.flameColor);
            p.OutTextXY(70, 40, "[4] flame color");
            // The preview is drawn after the ring and labels; where shapes overlap, the later one
            // wins, so this order is part of the expectation.
            ref.game.drawPlayerPlane(60, 20);
            break;
        case Screen::Enemy:
            p.SetColor(settings.enemyPrimaryColor);
            p.OutTextXY(70, 10, "[1] primary color");
            p.SetColor(settings.enemySecondaryColor);
            p.OutTextXY(70, 20, "[2] secondary color");
            ref.game.drawEnemyPlane(30, 20);
            break;
        case Screen::Block:
            p.SetFillStyle(1, settings.blockColor);
            // Both corners belong to the bar: 5 pixels wide and 31 high, centred on the ring's
            // centre (40, 20).
            p.Bar(38, 5, 42, 35);
            p.SetColor(settings.blockColor);
            p.OutTextXY(70, 10, "[1] block color");
            break;
    }
    // Returned by value, because ref and its screen are destroyed when the function ends.
    return p.screen().graphics;
}

// Counts the pixels that differ, so a failure says how much is wrong.
int differingPixels(const plat::Framebuffer& a, const plat::Framebuffer& b) {
    int n = 0;
    // Each unequal pair adds 1. The bound is the size of a, so b must hold at least as many
    // pixels.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

GameSettings startUpSettings() {
    // Reads the defaults from a freshly started game rather than repeating them here, and returns
    // a copy that outlives it.
    Game g;
    return g.game.settings;
}

// Compares field by field so that a failure names the colour. A colour added to GameSettings needs
// a line here too, or an unwanted change to it would pass unnoticed.
void expectSameSettings(const GameSettings& actual, const GameSettings& expected) {
    EXPECT_EQ(actual.primaryColor, expected.primaryColor);
    EXPECT_EQ(actual.secondaryColor, expected.secondaryColor);
    EXPECT_EQ(actual.cockpitColor, expected.cockpitColor);
    EXPECT_EQ(actual.flameColor, expected.flameColor);
    EXPECT_EQ(actual.enemyPrimaryColor, expected.enemyPrimaryColor);
    EXPECT_EQ(actual.enemySecondaryColor, expected.enemySecondaryColor);
    EXPECT_EQ(actual.blockColor, expected.blockColor);
}

// ---- nextColor ----

TEST(NextColor, StepsUpAndWrapsFromFifteenToOneSkippingBlack) {
    EXPECT_EQ(Skylaro::nextColor(1), 2);
    EXPECT_EQ(Skylaro::nextColor(8), 9);
    EXPECT_EQ(Skylaro::nextColor(14), 15);
    EXPECT_EQ(Skylaro::nextColor(15), 1);
    // Returning to the start after exactly fifteen steps, and not sooner, while staying within 1
    // to 15, proves that one cycle visits every colour but black. From 14 the steps give 15, 1, 2
    // and so on, reaching 14 again on the fifteenth.
    for (std::uint8_t start = 1; start <= 15; ++start) {
        std::uint8_t c = start;
        for (int step = 1; step <= 15; ++step) {
            c = Skylaro::nextColor(c);
            ASSERT_GE(c, 1);
            ASSERT_LE(c, 15);
            if (step < 15) {
                EXPECT_NE(c, start) << "from " << int(start) << " after " << step;
            }
        }
        EXPECT_EQ(c, start) << "fifteen steps from " << int(start);
    }
}

// ---- one pass ----

struct PassCase {
    const char* name;
    Screen screen;
    GameSettings settings;
};

// Seven different values, none of them black or the ring's 10, so a label or part painted from the
// wrong field shows up as differing pixels.
GameSettings distinctColours() {
    GameSettings s = startUpSettings();
    s.primaryColor = 1;
    s.secondaryColor = 2;
    s.cockpitColor = 3;
    s.flameColor = 5;
    s.enemyPrimaryColor = 6;
    s.enemySecondaryColor = 9;
    s.blockColor = 13;
    return s;
}

// With every field at 11, overlapping parts merge and only the overall shape counts; 11 still
// stands apart from the ring's 10.
GameSettings oneColourThroughout() {
    GameSettings s = startUpSettings();
    s.primaryColor = s.secondaryColor = s.cockpitColor = s.flameColor = 11;
    s.enemyPrimaryColor = s.enemySecondaryColor = 11;
    s.blockColor = 11;
    return s;
}

class ColourScreenPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(ColourScreenPass, PaintsRingLabelsAndTheWholePreview) {
    const PassCase& c = GetParam();
    Game g;
    g.game.settings = c.settings;
    // With no keys queued the screen paints one pass and is stopped when it asks for a key, which
    // leaves that single pass on the screen.
    EXPECT_EQ(g.colourScreen(c.screen, ""), plat::HeadlessBackend::kStopped);
    EXPECT_TRUE(g.platform.graphicsOpen());
    EXPECT_EQ(differingPixels(g.pixels(), expectedPass(c.screen, c.settings)), 0);
    // The preview goes through the game's own state: it leaves the plane's position at the preview
    // anchor, and the enemy screen does the same with enemy B.
    if (c.screen == Screen::Player) {
        EXPECT_EQ(g.game.state.posX[skylaro::kPlayer], 60);
        EXPECT_EQ(g.game.state.posY[skylaro::kPlayer], 20);
    }
    if (c.screen == Screen::Enemy) {
        EXPECT_EQ(g.game.state.posX[skylaro::kEnemyB], 30);
        EXPECT_EQ(g.game.state.posY[skylaro::kEnemyB], 20);
    }
}

// Building this list already starts games, because each settings helper constructs one, so startUp
// must work before the first test body runs.
INSTANTIATE_TEST_SUITE_P(Screens, ColourScreenPass,
                         ::testing::Values(PassCase{"PlayerStartUp", Screen::Player, startUpSettings()},
                                           PassCase{"PlayerDistinct", Screen::Player, distinctColours()},
                                           PassCase{"PlayerOneColour", Screen::Player, oneColourThroughout()},
                                           PassCase{"EnemyStartUp", Screen::Enemy, startUpSettings()},
                                           PassCase{"EnemyDistinct", Screen::Enemy, distinctColours()},
                                           PassCase{"BlockStartUp", Screen::Block, startUpSettings()}),
                         [](const auto& test) { return std::string(test.param.name); });

struct Pixel {
    int x, y;
    std::uint8_t colour;
};

TEST(ColourScreenPass, PlayerPreviewAtStartUpColours) {
    // Anchor (60, 20). Row +1 mixes primary (8) and secondary (7) because the
    // belly and tailplane lines are drawn over the lower edge.
    Game g;
    g.colourScreen(Screen::Player, "");
    // Along row 20 the samples run from the nose at x 60 back to 31 in the primary colour, then 14
    // at 30 and 29, the flame's 4 from 28 to 23, and black at 22. The last three lie on the ring:
    // 20 + 25 = 45 below, 40 - 25 = 15 and 40 + 25 = 65 at the sides.
    const Pixel expected[] = {
        {60, 20, 8}, {31, 20, 8}, {30, 20, 14}, {29, 20, 14}, {28, 20, 4},  {23, 20, 4},  {22, 20, 0},  {34, 21, 8},
        {35, 21, 7}, {36, 21, 7}, {37, 21, 8},  {48, 21, 8},  {49, 21, 7},  {57, 21, 7},  {58, 21, 0},  {29, 22, 8},
        {33, 22, 7}, {36, 22, 8}, {45, 22, 7},  {50, 22, 7},  {51, 22, 0},  {43, 17, 15}, {50, 17, 15}, {47, 16, 15},
        {29, 15, 8}, {27, 21, 4}, {28, 19, 4},  {40, 45, 10}, {15, 20, 10}, {65, 20, 10},
    };
    for (const Pixel& p : expected) EXPECT_EQ(g.pixels().at(p.x, p.y), p.colour) << "(" << p.x << ", " << p.y << ")";
}

TEST(ColourScreenPass, EnemyAndBlockPreviewsAtStartUpColours) {
    Game enemy;
    enemy.colourScreen(Screen::Enemy, "");
    // Anchor (30, 20): nose at x 28, tail at x 51, cockpit ellipse around (43, 18).
    for (const Pixel& p :
         {Pixel{30, 23, 12}, Pixel{40, 21, 12}, Pixel{28, 17, 12}, Pixel{51, 24, 12}, Pixel{45, 14, 12},
          Pixel{47, 18, 10}, Pixel{43, 16, 10}, Pixel{39, 18, 10}, Pixel{43, 18, 0}, Pixel{52, 24, 0}})
        EXPECT_EQ(enemy.pixels().at(p.x, p.y), p.colour) << "enemy (" << p.x << ", " << p.y << ")";

    // A Game of its own keeps the enemy picture out of this one. The samples take two opposite
    // corners and the centre, then the pixel just outside each of the four sides, which must stay
    // black.
    Game block;
    block.colourScreen(Screen::Block, "");
    for (const Pixel& p : {Pixel{38, 5, 14}, Pixel{42, 35, 14}, Pixel{40, 20, 14}, Pixel{37, 20, 0}, Pixel{43, 20, 0},
                           Pixel{40, 4, 0}, Pixel{40, 36, 0}})
        EXPECT_EQ(block.pixels().at(p.x, p.y), p.colour) << "block (" << p.x << ", " << p.y << ")";
}

TEST(ColourScreenPass, EachLabelStandsInTheColourItNames) {
    Game g;
    g.game.settings = distinctColours();
    g.colourScreen(Screen::Player, "");
    // The length counts the label's characters, and each fills an 8 by 8 cell: 17 characters cover
    // x 70 to 205. Labels stand 10 lines apart, so the scanned boxes do not overlap.
    const struct {
        int y, length;
        std::uint8_t colour;
    } labels[] = {{10, 17, 1}, {20, 19, 2}, {30, 17, 3}, {40, 15, 5}};
    for (const auto& label : labels) {
        int painted = 0;
        for (int y = label.y; y < label.y + 8; ++y) {
            for (int x = 70; x < 70 + 8 * label.length; ++x) {
                const std::uint8_t c = g.pixels().at(x, y);
                if (c != 0) {
                    EXPECT_EQ(c, label.colour) << "(" << x << ", " << y << ")";
                }
                painted += c != 0;
            }
        }
        // The colour check skips black pixels, so a missing label would pass it; this demands more
        // than 8 painted pixels per character on average, over 136 for 17 characters.
        EXPECT_GT(painted, 8 * label.length) << "label at y " << label.y;
    }
}

// ---- keys ----

struct KeyCase {
    const char* name;
    Screen screen;
    const char* keys;
    // A pointer to member lets one test body serve all seven colours, and expected is ignored when
    // it is null.
    std::uint8_t GameSettings::*field;  // nullptr: nothing changes
    std::uint8_t expected;
};

class ColourScreenKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ColourScreenKeys, StepOnlyTheirColourAndTheNextPassShowsIt) {
    const KeyCase& c = GetParam();
    GameSettings expected = startUpSettings();
    // Only the named field is altered in the expectation, so the comparison also proves that the
    // other six stayed put.
    if (c.field) expected.*c.field = c.expected;

    Game g;
    EXPECT_EQ(g.colourScreen(c.screen, c.keys), plat::HeadlessBackend::kStopped);
    expectSameSettings(g.game.settings, expected);
    // The screen is not cleared between passes; the repaint replaces the old colours.
    EXPECT_EQ(differingPixels(g.pixels(), expectedPass(c.screen, expected)), 0);
}

// The primary colour starts at 8: seven presses reach 15, the eighth wraps to 1 and the fifteenth
// is back at 8. An extended key with scan code 49, the character code of '1', must step the colour
// just as '1' does.
INSTANTIATE_TEST_SUITE_P(
    Screens, ColourScreenKeys,
    ::testing::Values(KeyCase{"Player1", Screen::Player, "1", &GameSettings::primaryColor, 9},
                      KeyCase{"Player2", Screen::Player, "2", &GameSettings::secondaryColor, 8},
                      KeyCase{"Player3WrapsWhite", Screen::Player, "3", &GameSettings::cockpitColor, 1},
                      KeyCase{"Player4", Screen::Player, "4", &GameSettings::flameColor, 5},
                      KeyCase{"PlayerEightPresses", Screen::Player, "11111111", &GameSettings::primaryColor, 1},
                      KeyCase{"PlayerFifteenPresses", Screen::Player, "111111111111111", &GameSettings::primaryColor,
                              8},
                      KeyCase{"PlayerScanCode49", Screen::Player, "{code 0}{code 49}", &GameSettings::primaryColor, 9},
                      KeyCase{"PlayerOtherKeys", Screen::Player, "5!0qQ{f1}{space}{enter}", nullptr, 0},
                      KeyCase{"Enemy1", Screen::Enemy, "1", &GameSettings::enemyPrimaryColor, 13},
                      KeyCase{"Enemy2", Screen::Enemy, "22", &GameSettings::enemySecondaryColor, 12},
                      KeyCase{"EnemyUnusedDigits", Screen::Enemy, "34x{up}", nullptr, 0},
                      KeyCase{"Block1", Screen::Block, "1", &GameSettings::blockColor, 15},
                      KeyCase{"Block1Twice", Screen::Block, "11", &GameSettings::blockColor, 1},
                      KeyCase{"BlockUnusedDigits", Screen::Block, "234b{f2}", nullptr, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ColourScreenKeys, EightPressesOfOneShowColourOneInTheReplay) {
    for (const auto& [presses, colour] : {std::pair{7, 15}, std::pair{8, 1}, std::pair{15, 8}}) {
        // Unlike the tests above, this one reaches the colour screen through the program's own
        // pages, with "oc" ahead of the presses.
        const replay::Run run =
            replay::runInMemory("skylaro", "oc" + std::string(static_cast<std::size_t>(presses), '1'));
        // An assertion that stops the test, since the pixel checks mean nothing if the run ended
        // on a text screen.
        ASSERT_EQ(run.screen.mode, plat::DisplayMode::Graphics);
        EXPECT_EQ(run.screen.graphics.at(45, 20), colour) << presses << " presses";  // the fuselage
        EXPECT_EQ(run.screen.graphics.at(35, 21), 7) << presses << " presses";       // lower edge untouched
    }
}

struct EscCase {
    const char* name;
    Screen screen;
    std::uint8_t GameSettings::*stepped;  // the field '1' steps
};

class ColourScreenEsc : public ::testing::TestWithParam<EscCase> {};

TEST_P(ColourScreenEsc, ReturnsWithGraphicsClosedKeepingTheChange) {
    // Esc, or an extended key whose scan code is 27.
    for (const char* esc : {"{esc}", "{code 0}{code 27}"}) {
        // A fresh Game for each form of Esc, so the colour stepped in the first round does not
        // carry into the second.
        Game g;
        const std::uint8_t before = g.game.settings.*GetParam().stepped;
        EXPECT_EQ(g.colourScreen(GetParam().screen, std::string("1") + esc), kReturned) << esc;
        EXPECT_FALSE(g.platform.graphicsOpen()) << esc;
        EXPECT_EQ(g.game.state.key, 27) << esc;
        // Both codes of the extended key must have been read; a leftover one would reach whatever
        // reads keys next.
        EXPECT_EQ(g.backend.pendingKeys(), 0u) << esc;
        // Leaving with Esc does not undo the step made by '1'.
        EXPECT_EQ(g.game.settings.*GetParam().stepped, Skylaro::nextColor(before)) << esc;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ColourScreenEsc,
                         ::testing::Values(EscCase{"Player", Screen::Player, &GameSettings::primaryColor},
                                           EscCase{"Enemy", Screen::Enemy, &GameSettings::enemyPrimaryColor},
                                           EscCase{"Block", Screen::Block, &GameSettings::blockColor}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- colours in play ----

TEST(ColourScreensInPlay, ChosenColoursDrawTheNextGame) {
    // Stop in the second frame's delay: one frame has been drawn.
    constexpr std::uint64_t kOneFrame = 15'000;
    // Player's plane: after one frame its anchor is (36, 312); the fuselage
    // runs from x 7 to 36 on that row.
    const replay::Run player = replay::runInMemory("skylaro", "oc1{esc}{esc}s", kOneFrame);
    ASSERT_EQ(player.screen.mode, plat::DisplayMode::Graphics);
    // One press took the primary colour from 8 to 9, and x 20 lies well inside the fuselage. The
    // first Esc in the keys leaves the colour screen and the second the options, so that 's' can
    // start the game.
    EXPECT_EQ(player.screen.graphics.at(20, 312), 9);

    // Block B starts at x 320 with height 0 at y 0 and is drawn at x 319-323
    // over the ceiling in the block colour, 14 stepped to 15.
    const replay::Run block = replay::runInMemory("skylaro", "ob1{esc}{esc}s", kOneFrame);
    ASSERT_EQ(block.screen.mode, plat::DisplayMode::Graphics);
    // All five columns are checked, so a block drawn too narrow, or partly in the old 14, fails.
    for (int x = 319; x <= 323; ++x) EXPECT_EQ(block.screen.graphics.at(x, 0), 15) << "x " << x;
}

}  // namespace
