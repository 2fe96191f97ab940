// The program's flow: start-up, the main menu, a game's start, the
// game-over screen with continue, play again and exit, run end to end.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "play_fixture.h"
#include "replay/replay_core.h"
#include "support/program_end.h"

namespace {

using namespace skylaro_test;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> firstLines(const std::string& text, std::size_t n) {
    auto all = lines(text);
    all.resize(n);
    return all;
}

std::vector<std::string> gameOverScreen(const std::string& score, const std::string& level) {
    return {"YOUR SCORE: " + score,  "LEVEL: " + level,         "",
            "press [C] to continue", "press [P] to play again", "press [Esc] to exit"};
}

// The game with some of its state set before it starts, and the state it
// had when the program ended.
struct Preset : skylaro::Skylaro {
    Preset(plat::Platform& p, std::int16_t score, skylaro::GameState* last) : Skylaro(p), last_(last) {
        state.score = score;
    }
    void run() override {
        try {
            Skylaro::run();
        } catch (const plat::ProgramEnd&) {
            if (last_) *last_ = state;
            throw;
        }
    }
    skylaro::GameState* last_;
};

replay::ProgramFactory presetScore(std::int16_t score, skylaro::GameState* last = nullptr) {
    return [score, last](plat::Platform& p) -> std::unique_ptr<plat::ProgramBase> {
        return std::make_unique<Preset>(p, score, last);
    };
}

TEST(StartUp, GivesTheSettingsTheirDefaultsAndOpensGraphics) {
    Play p;
    skylaro::Skylaro fresh(p.platform);
    fresh.startUp();
    const skylaro::GameSettings& s = fresh.settings;
    EXPECT_EQ(s.gravity, 10);
    EXPECT_EQ(s.lightness, 1);
    EXPECT_EQ(s.sensivity, 9);
    EXPECT_FALSE(s.jumpers);
    EXPECT_FALSE(s.plainer);
    EXPECT_EQ((std::vector<int>{s.primaryColor, s.secondaryColor, s.cockpitColor, s.flameColor, s.enemyPrimaryColor,
                                s.enemySecondaryColor, s.blockColor}),
              (std::vector<int>{8, 7, 15, 4, 12, 10, 14}));
    EXPECT_EQ(fresh.state.level, 1);
    EXPECT_EQ(fresh.state.score, 0);
    EXPECT_TRUE(p.platform.graphicsOpen());
}

// A game that ends with Esc in its first frame, started at `startTime` so
// that each start draws its own random numbers; the state when it stopped
// on the game-over screen.
skylaro::GameState firstFrameOfAGame(std::uint64_t startTime) {
    Play p;
    p.platform.Delay(static_cast<std::uint16_t>(startTime));
    p.keys("{esc}");
    EXPECT_EQ(test_support::endCode([&] { p.game.startGame(); }), plat::HeadlessBackend::kStopped);
    return p.state;
}

TEST(StartGame, PlacesThePlaneBlocksAndEnemiesForTheFirstFrame) {
    const skylaro::GameState s = firstFrameOfAGame(0);
    EXPECT_EQ(s.posX[kPlayer], 36);
    EXPECT_EQ(s.posY[kPlayer], 312);  // from 320 at -8
    EXPECT_EQ(s.velocity, -8);
    EXPECT_EQ(s.posX[kBlockA], 639);  // entered at once from -21
    EXPECT_EQ(s.score, 2);            // the fixture's 1 and block A's point
    EXPECT_EQ(s.posX[kBlockB], 319);
    EXPECT_EQ(s.posX[kEnemyA], 699);
    EXPECT_EQ(s.posX[kEnemyB], 699);
    EXPECT_EQ(s.bossHealth, 10);

    // Enemy A's first height comes from Random(340) as every later one does,
    // enemy B's from Random(329): at most 428.
    int lowestA = 1000, highestA = -1000, lowestB = 1000, highestB = -1000;
    for (std::uint64_t t = 0; t < 600; ++t) {
        const skylaro::GameState g = firstFrameOfAGame(t * 7);
        lowestA = std::min<int>(lowestA, g.posY[kEnemyA]);
        highestA = std::max<int>(highestA, g.posY[kEnemyA]);
        lowestB = std::min<int>(lowestB, g.posY[kEnemyB]);
        highestB = std::max<int>(highestB, g.posY[kEnemyB]);
    }
    EXPECT_GE(lowestA, 100);
    EXPECT_GT(highestA, 428);
    EXPECT_LE(highestA, 439);
    EXPECT_GE(lowestB, 100);
    EXPECT_GE(highestB, 420);
    EXPECT_LE(highestB, 428);
}

TEST(MainMenu, ShowsItsSixLinesInLightGreen) {
    const replay::Run run = replay::runInMemory("skylaro", "");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    // The same lines drawn on their own.
    plat::HeadlessBackend backend;
    plat::Platform reference(backend);
    std::int16_t driver = 0, mode = 0;
    reference.InitGraph(driver, mode, "");
    reference.SetColor(10);
    reference.OutTextXY(200, 200, "      SKYLARO v.1.3       ");
    reference.OutTextXY(200, 210, "  created by jk.Tarvolm   ");
    reference.OutTextXY(200, 230, "[S]   start the game      ");
    reference.OutTextXY(200, 240, "[P]   pause (when playing)");
    reference.OutTextXY(200, 250, "[O]   options             ");
    reference.OutTextXY(200, 260, "[Esc] exit                ");
    const auto& expected = reference.screen().graphics.pixels;
    ASSERT_EQ(run.pixels.size(), expected.size());
    int differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differing += run.pixels[i] != expected[i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(run.screen.mode, plat::DisplayMode::Graphics);
}

struct MenuKeyCase {
    const char* keys;
    int status;
    std::vector<std::string> text;  // the first six lines of the text screen; empty: still in graphics
};

// Names each case in test listings by its values.
void PrintTo(const MenuKeyCase& c, std::ostream* os) { *os << "keys " << c.keys << ", status " << c.status; }

class MenuAndGameOver : public ::testing::TestWithParam<MenuKeyCase> {};

TEST_P(MenuAndGameOver, RunEndToEnd) {
    const MenuKeyCase c = GetParam();
    const replay::Run run = replay::runInMemory("skylaro", c.keys);
    EXPECT_EQ(run.status, c.status);
    if (c.text.empty()) {
        EXPECT_EQ(run.screen.mode, plat::DisplayMode::Graphics);
    } else {
        EXPECT_EQ(run.screen.mode, plat::DisplayMode::Text);
        EXPECT_EQ(firstLines(run.text, 6), c.text);
        EXPECT_EQ(lines(run.attributes).at(0).substr(0, 13), std::string(13, 'a'));  // light green
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuAndGameOver,
    ::testing::Values(MenuKeyCase{"{esc}", 0, {}}, MenuKeyCase{"SOx{esc}", 0, {}},     // unknown keys redraw the menu
                      MenuKeyCase{"s{esc}", 124, gameOverScreen("1", "1")},            // block A's point
                      MenuKeyCase{"{ctrl-left}{esc}", 124, gameOverScreen("1", "1")},  // scan code 115 is 's'
                      MenuKeyCase{"s{esc}CPx", 124, gameOverScreen("1", "1")},  // ignored on the game-over screen
                      MenuKeyCase{"s{esc}{esc}", 0, gameOverScreen("1", "1")},
                      MenuKeyCase{"s{esc}ps{esc}", 124, gameOverScreen("2", "1")},  // play again starts from score 1
                      MenuKeyCase{"s{esc}c", 124, {}},                              // back in the menu
                      MenuKeyCase{"s{esc}p{esc}", 0, {}}));

struct ContinueCase {
    const char* keys;
    std::string score;
};

void PrintTo(const ContinueCase& c, std::ostream* os) { *os << "keys " << c.keys << ", score " << c.score; }

class ContinueAndPlayAgain : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueAndPlayAgain, ScoreCountsFromTheLastContinue) {
    const ContinueCase c = GetParam();
    const replay::Run run = replay::runFactory(presetScore(20), c.keys);
    EXPECT_EQ(run.status, 124);
    EXPECT_EQ(firstLines(run.text, 1), std::vector<std::string>{"YOUR SCORE: " + c.score});
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinueAndPlayAgain,
                         ::testing::Values(ContinueCase{"s{esc}", "21"}, ContinueCase{"s{esc}cs{esc}", "1"},
                                           ContinueCase{"s{esc}cs{esc}cs{esc}", "1"},
                                           // play again clears the base too: never negative
                                           ContinueCase{"s{esc}cs{esc}ps{esc}", "2"}));

TEST(GameOver, DuringABossFightShowsTheSavedLevel) {
    // Block A's point makes 15 in the first frame; the boss is there from its end.
    const replay::Run run = replay::runFactory(presetScore(14), "s{wait 15000}{esc}");
    EXPECT_EQ(firstLines(run.text, 2), (std::vector<std::string>{"YOUR SCORE: 15", "LEVEL: 1"}));
}

TEST(GameOver, ContinueResumesTheBossFightWithHealthTen) {
    Play p;
    p.setBoss(3, 240);
    p.state.bossHealth = 4;
    p.keys("cs{wait 15000}{esc}");
    EXPECT_EQ(test_support::endCode([&] {
                  p.game.gameOver();
                  p.game.mainMenu();
              }),
              plat::HeadlessBackend::kStopped);
    const skylaro::GameState& last = p.state;
    EXPECT_EQ(last.savedLevel, 3);
    EXPECT_EQ(last.level, 0);
    EXPECT_EQ(last.bossHealth, 10);
    EXPECT_EQ(last.posX[kBoss], 620);
}

// A boss shot ends a game, with the plane held level at `height`; then the
// game-over screen gets `keys`. The next game's length in delay units (one
// frame is 10,000).
std::uint64_t nextGameAfterABossShot(std::int16_t height, const std::string& keys) {
    Play p;
    p.settings.gravity = 10;
    p.setBoss(3, height);
    for (int frame = 0; p.state.key != plat::kEsc && frame < 1000; ++frame) {
        p.setPlayer(height, 0);
        p.game.playFrame();
    }
    EXPECT_EQ(p.state.posX[kUpperShot] <= 0 || p.state.posX[kLowerShot] <= 0, true) << "no shot at the left edge";
    p.keys(keys);
    std::uint64_t start = 0;
    EXPECT_EQ(test_support::endCode([&] {
                  p.game.gameOver();
                  start = p.backend.now();
                  p.game.mainMenu();
              }),
              plat::HeadlessBackend::kStopped);
    return p.backend.now() - start;
}

TEST(GameOver, ContinueAfterABossShotKeepsTheShotWhereItWas) {
    struct Case {
        const char* name;
        std::int16_t height;
        const char* keys;
        bool oneFrame;
    };
    // A game starts with the plane at 320, rising: a shot left near there
    // hits it in the first frame; one left elsewhere is fired anew.
    const Case cases[] = {
        {"continue, shot at the start height", 320, "cs", true},
        {"continue, shot just above it", 300, "cs", true},
        {"continue, shot high up", 100, "cs", false},
        {"play again, shot at the start height", 320, "ps", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t units = nextGameAfterABossShot(c.height, c.keys);
        if (c.oneFrame) {
            EXPECT_EQ(units, 10000u);
        } else {
            EXPECT_GT(units, 100000u);
        }
    }
}

TEST(GameOver, PlayAgainResetsScoreLevelBurstAndTheBoss) {
    Play p;
    p.setBoss(3, 200);
    p.state.score = 40;
    p.state.scoreBase = 30;
    p.state.minigunBurst = 4;
    p.keys("p");
    p.game.gameOver();
    EXPECT_TRUE(p.platform.graphicsOpen());
    EXPECT_EQ(p.state.score, 1);
    EXPECT_EQ(p.state.scoreBase, 0);
    EXPECT_EQ(p.state.level, 1);
    EXPECT_EQ(p.state.savedLevel, 0);
    EXPECT_EQ(p.state.minigunBurst, 0);
    EXPECT_EQ(p.state.posX[kBoss], 0);
    EXPECT_EQ(p.state.posY[kBoss], 0);
}

TEST(GameOver, EscTypedDuringTheCrashIsReadByTheGameOverScreen) {
    skylaro::GameState last;
    // Without steering the plane crashes on its own; time the run once.
    const replay::Run first = replay::runFactory(presetScore(1, &last), "s");
    ASSERT_EQ(first.status, 124);
    ASSERT_EQ(first.screen.mode, plat::DisplayMode::Text);
    // The crash circles take the last 100,000 units of the game; an Esc typed
    // halfway through them is not read by the frame but by the screen after it.
    const std::uint64_t during = first.clock - 50000;
    const replay::Run second = replay::runFactory(presetScore(1), "s{wait " + std::to_string(during) + "}{esc}");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(firstLines(second.text, 1), firstLines(first.text, 1));
}

TEST(MainMenu, EscEndsTheProgramWithGraphicsStillOpen) {
    plat::HeadlessBackend backend;
    backend.addKeys("{esc}");
    plat::Platform platform(backend);
    const int status = plat::runProgram(platform, [](plat::Platform& p) { skylaro::Skylaro(p).run(); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(platform.graphicsOpen());
}

TEST(MainMenu, WithoutGraphicsTheFirstDrawingEndsTheProgram) {
    plat::HeadlessBackend backend;
    backend.setGraphicsAvailable(false);
    backend.addKeys("s");
    plat::Platform platform(backend);
    const int status = plat::runProgram(platform, [](plat::Platform& p) { skylaro::Skylaro(p).run(); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(firstLines(replay::textDump(platform.screen()), 1),
              std::vector<std::string>{"Graphics error: Graphics not initialized (use InitGraph)"});
    EXPECT_EQ(platform.screen().text.at(1, 1).attribute & 0x0F, 8);
}

}  // namespace
