// The options page: its text, the toggles, the numeric prompts, the way in
// and out of the colour screens and of the page itself.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "replay/replay_core.h"
#include "skylaro/game.h"
#include "support/program_end.h"

namespace {

using test_support::kReturned;

// Splits the dump at line breaks, one entry per screen row with row 1 at index 0. Blank rows stay
// as empty strings, so whole screens can be compared as vectors.
std::vector<std::string> textLines(const plat::Screen& screen) {
    std::vector<std::string> lines;
    std::istringstream in(replay::textDump(screen));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A game after its start-up (default settings, graphics open) whose keys
// a test feeds as it goes.
struct Game {
    // The order of these three members matters: platform is built on backend and game on platform,
    // and C++ constructs members in the order they are declared.
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};
    skylaro::Skylaro game{platform};

    Game() { game.startUp(); }

    // Runs the options page on `keys`: kReturned once it has returned, or the
    // exit code that ended it (124 when it waits for more keys).
    int options(const std::string& keys) {
        // The keys have to be queued before the page starts, because the page runs inside the next
        // call and a read with nothing queued ends it with 124.
        backend.addKeys(keys);
        // A program end arrives as an exception that unwinds only the page, so the settings, the
        // screen and the clock of this Game can still be inspected after a stop.
        return test_support::endCode([&] { game.options(); });
    }

    // Rows count from 1 as on the screen, so row 10 reads index 9. A row outside the dump makes
    // at() throw instead of reading past the end.
    std::string line(int row) const { return textLines(platform.screen()).at(static_cast<std::size_t>(row - 1)); }
};

// One entry for each of the 25 text rows, including the empty ones at the bottom, since the tests
// compare the whole screen. The values shown are the start-up defaults, so a changed default or a
// moved row has to be changed here too, and in the row numbers of the cases below.
const std::vector<std::string> kPageAtStartUp = {
    "               OPTIONS",
    "",
    "CONTROLS___________________________",
    "Up . . . . . . . . . . . . . . /\\",
    "Down . . . . . . . . . . . . . \\/",
    "Rockets. . . . . . . . . . . .space",
    "Minigun. . . . . . . . . . . .enter",
    "",
    "GAME OPTIONS_______________________",
    "[G]ravity. . . . . . . . . . . .10",
    "[L]ightness. . . . . . . . . . .1",
    "[J]umpers. . . . . . . . . . .FALSE",
    "[P]lainer. . . . . . . . . . .FALSE",
    "[S]ensivity. . . . . . . . . . .9",
    "",
    "GRAPHIKS___________________________",
    "Your [C]olors",
    "[E]nemy colors",
    "[B]lock color",
    "",
    "press [Esc] to return the main menu",
    "",
    "",
    "",
    "",
};

TEST(OptionsPage, FromTheMenuShowsTheStartUpValuesInYellowTextMode) {
    // No Esc follows the 'o', so the run stops while the page waits for a key and the text screen
    // is still there to read.
    const replay::Run run = replay::runInMemory("skylaro", "o");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(run.screen.mode, plat::DisplayMode::Text);
    EXPECT_EQ(textLines(run.screen), kPageAtStartUp);

    // Every written character stands in yellow.
    std::istringstream attributes(run.attributes);
    std::string attributeRow;
    for (std::size_t row = 0; row < kPageAtStartUp.size() && std::getline(attributes, attributeRow); ++row) {
        for (std::size_t column = 0; column < kPageAtStartUp[row].size(); ++column) {
            // Blanks are skipped because a space shows no foreground colour, so its attribute is
            // left open.
            if (kPageAtStartUp[row][column] != ' ') {
                // The attribute dump holds the foreground as a hexadecimal digit: 'e' is 14,
                // yellow.
                EXPECT_EQ(attributeRow[column], 'e') << "row " << row + 1 << " column " << column + 1;
            }
        }
    }
}

TEST(OptionsPage, EscReturnsToTheMenuWithGraphicsOpen) {
    const replay::Run run = replay::runInMemory("skylaro", "o{esc}");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    ASSERT_EQ(run.screen.mode, plat::DisplayMode::Graphics);
    // The menu's light green lines are drawn again at x 200, y 200-267.
    int green = 0;
    // The area follows from the menu text: 26 characters of 8 pixels give 208 columns from x 200,
    // and the last line starts at y 260 and is 8 pixels high.
    for (int y = 200; y < 268; ++y)
        for (int x = 200; x < 408; ++x) green += run.screen.graphics.at(x, y) == 10;
    // A rough count is enough to show that the menu is back; its exact pixels are compared in the
    // main menu's own test.
    EXPECT_GT(green, 100);

    // Here the page is called without the menu around it, which shows that options() itself
    // reopens graphics before it returns.
    Game g;
    ASSERT_EQ(g.options("{esc}"), kReturned);
    EXPECT_TRUE(g.platform.graphicsOpen());
    EXPECT_EQ(g.game.state.key, 27);
    // The mask keeps the foreground colour and drops the background and blink bits. The yellow set
    // for the page outlasts the switch to graphics.
    EXPECT_EQ(g.platform.textAttribute() & 0x0F, 14);
}

// Each case gives the expected value of both settings, so flipping one also proves that the other
// was left alone.
struct ToggleCase {
    const char* keys;
    int row;
    const char* shown;
    bool jumpers;
    bool plainer;
};

class OptionsToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(OptionsToggle, FlipsTheSettingAndShowsIt) {
    const ToggleCase& c = GetParam();
    Game g;
    // The keys leave out Esc on purpose: after it the screen would be in graphics and the row
    // could not be read.
    EXPECT_EQ(g.options(c.keys), plat::HeadlessBackend::kStopped);
    EXPECT_EQ(g.game.settings.jumpers, c.jumpers);
    EXPECT_EQ(g.game.settings.plainer, c.plainer);
    EXPECT_EQ(g.line(c.row), c.shown);
}

// In "jpj" the second 'j' undoes the first while plainer stays on, so the two toggles are
// independent and a redraw in between loses nothing.
INSTANTIATE_TEST_SUITE_P(Keys, OptionsToggle,
                         ::testing::Values(ToggleCase{"j", 12, "[J]umpers. . . . . . . . . . .TRUE", true, false},
                                           ToggleCase{"jj", 12, "[J]umpers. . . . . . . . . . .FALSE", false, false},
                                           ToggleCase{"p", 13, "[P]lainer. . . . . . . . . . .TRUE", false, true},
                                           ToggleCase{"pp", 13, "[P]lainer. . . . . . . . . . .FALSE", false, false},
                                           ToggleCase{"jpj", 13, "[P]lainer. . . . . . . . . . .TRUE", false, true},
                                           // An extended key whose scan code is 112 (Alt-F9) acts as 'p';
                                           // its leading 0 only redraws the page.
                                           ToggleCase{"{alt-f9}", 13, "[P]lainer. . . . . . . . . . .TRUE", false,
                                                      true}));

TEST(OptionsPage, UpperCaseAndUnknownKeysOnlyRedrawThePage) {
    Game g;
    // A copy, not a reference: the page changes the settings in place, and a reference would
    // compare them with themselves.
    const skylaro::GameSettings before = g.game.settings;
    // F1 arrives as 0 and then scan code 59, which is ';' and no command, unlike the Alt-F9 case
    // above.
    EXPECT_EQ(g.options("GLSJPCEBxq1{f1}{space}{enter}"), plat::HeadlessBackend::kStopped);
    EXPECT_FALSE(g.platform.graphicsOpen()) << "no colour screen was opened";
    EXPECT_EQ(g.game.settings.gravity, before.gravity);
    EXPECT_EQ(g.game.settings.lightness, before.lightness);
    EXPECT_EQ(g.game.settings.sensivity, before.sensivity);
    EXPECT_EQ(g.game.settings.jumpers, before.jumpers);
    EXPECT_EQ(g.game.settings.plainer, before.plainer);
    EXPECT_EQ(g.game.settings.primaryColor, before.primaryColor);
    EXPECT_EQ(g.game.settings.enemyPrimaryColor, before.enemyPrimaryColor);
    EXPECT_EQ(g.game.settings.blockColor, before.blockColor);
    // The full page also proves that no prompt was opened, since a prompt replaces the page with
    // its own text.
    EXPECT_EQ(textLines(g.platform.screen()), kPageAtStartUp);
}

// ---- numeric prompts ----

struct PromptCase {
    char key;
    const char* prompt;
    // A pointer to member lets the same tests read whichever setting the case is about.
    std::int16_t skylaro::GameSettings::*setting;
    int row;
    const char* label;
};

// Each label ends right where the number begins, so label plus value must equal the whole row, as
// in the row for gravity 10.
const PromptCase kPrompts[] = {
    {'g', "gravity=", &skylaro::GameSettings::gravity, 10, "[G]ravity. . . . . . . . . . . ."},
    {'l', "lightness=", &skylaro::GameSettings::lightness, 11, "[L]ightness. . . . . . . . . . ."},
    {'s', "sensivity=", &skylaro::GameSettings::sensivity, 14, "[S]ensivity. . . . . . . . . . ."},
};

class OptionsPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(OptionsPrompt, WaitsBehindItsTextOnAnOtherwiseEmptyScreen) {
    const PromptCase& c = GetParam();
    Game g;
    EXPECT_EQ(g.options(std::string(1, c.key)), plat::HeadlessBackend::kStopped);
    std::vector<std::string> expected(25);
    expected[0] = c.prompt;
    EXPECT_EQ(textLines(g.platform.screen()), expected);
    // The cursor stands just behind the prompt: "gravity=" has 8 characters, so it waits in column
    // 9.
    EXPECT_EQ(g.platform.screen().cursorColumn, static_cast<int>(std::string(c.prompt).size()) + 1);
    EXPECT_EQ(g.platform.screen().cursorRow, 1);
}

TEST_P(OptionsPrompt, StoresTheLow16BitsOfTheTypedNumber) {
    const PromptCase& c = GetParam();
    const struct {
        const char* typed;
        std::int16_t stored;
        const char* shown;
    } values[] = {
        {"70000", 4464, "4464"},      {"-5", -5, "-5"},    {"0", 0, "0"}, {"40000", -25536, "-25536"},
        {"-32768", -32768, "-32768"}, {"  +25", 25, "25"},
    };
    // Numbers beyond 16 bits wrap around: 70000 - 65536 = 4464, and 40000 - 65536 = -25536.
    // Leading blanks and a plus sign are accepted. A new Game for each value keeps an earlier
    // answer from hiding a failure.
    for (const auto& v : values) {
        Game g;
        EXPECT_EQ(g.options(std::string(1, c.key) + v.typed + "{enter}"), plat::HeadlessBackend::kStopped);
        EXPECT_EQ(g.game.settings.*c.setting, v.stored) << v.typed;
        EXPECT_EQ(g.line(c.row), std::string(c.label) + v.shown) << v.typed;
    }
}

TEST_P(OptionsPrompt, TakesTheRestOfTheGravityLineAtOnce) {
    // "12 34" at the gravity prompt: 12 is the gravity, and the next prompt,
    // whichever it is, takes 34 without waiting; the Esc behind it then
    // reaches the page and closes it.
    const PromptCase& c = GetParam();
    Game g;
    // The page reads the key typed after Enter before the 34 is used, so the rest of a line is
    // kept apart from the keys and goes to the next prompt, not to the page.
    EXPECT_EQ(g.options(std::string("g12 34{enter}") + c.key + "{esc}"), kReturned);
    EXPECT_EQ(g.game.settings.*c.setting, 34);
    // When the second prompt is gravity again, 34 has replaced the 12, so there is no first answer
    // left to check.
    if (c.key != 'g') {
        EXPECT_EQ(g.game.settings.gravity, 12);
    }
    EXPECT_EQ(g.backend.pendingKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, OptionsPrompt, ::testing::ValuesIn(kPrompts),
                         [](const auto& test) { return std::string(1, test.param.key); });

TEST(OptionsPage, EmptyLinesDoNotEndAPrompt) {
    Game g;
    // The first line is empty and the second only blanks; the prompt reads past both and takes the
    // 7.
    EXPECT_EQ(g.options("l{enter}   {enter}7{enter}{esc}"), kReturned);
    EXPECT_EQ(g.game.settings.lightness, 7);
}

TEST(OptionsPage, ARefusedAnswerBeepsAndThePromptWaitsForANumber) {
    // The whole line is refused even when it starts with digits, as in "12x". 99999999999 does not
    // fit in 32 bits and is refused, while 70000 is accepted and cut to 16 bits.
    for (const char* bad : {"abc", "12x", "99999999999", "-"}) {
        Game g;
        // The 15 goes to the prompt that is still open. Had the page come back after the refusal,
        // '1' and '5' would be unknown keys and the setting would keep its 9.
        EXPECT_EQ(g.options(std::string("s") + bad + "{enter}15{enter}{esc}"), kReturned) << bad;
        EXPECT_EQ(g.game.settings.sensivity, 15) << bad;
        EXPECT_EQ(g.backend.beeps(), 1) << bad;
    }
}

// ---- colour screens from the page ----

class OptionsColourScreen : public ::testing::TestWithParam<char> {};

TEST_P(OptionsColourScreen, EscInsideComesBackToThePageAndASecondEscLeavesIt) {
    const char key = GetParam();
    Game showing;
    EXPECT_EQ(showing.options(std::string(1, key)), plat::HeadlessBackend::kStopped);
    EXPECT_TRUE(showing.platform.graphicsOpen()) << "the colour screen is showing";

    Game back;
    // The page has to close the graphics that the colour screen opened and draw its text again, in
    // yellow, before it waits for the next key.
    EXPECT_EQ(back.options(std::string(1, key) + "{esc}"), plat::HeadlessBackend::kStopped);
    EXPECT_FALSE(back.platform.graphicsOpen());
    EXPECT_EQ(textLines(back.platform.screen()), kPageAtStartUp);
    EXPECT_EQ(back.platform.textAttribute() & 0x0F, 14);

    Game left;
    // The first Esc is used up by the colour screen, so leaving the page takes a second one.
    EXPECT_EQ(left.options(std::string(1, key) + "{esc}{esc}"), kReturned);
    EXPECT_TRUE(left.platform.graphicsOpen());
    EXPECT_EQ(left.game.state.key, 27);
}

INSTANTIATE_TEST_SUITE_P(Keys, OptionsColourScreen, ::testing::Values('c', 'e', 'b'),
                         [](const auto& test) { return std::string(1, test.param); });

// ---- settings in play ----

TEST(OptionsInPlay, JumpersKeepsAFallingPlaneInTheAir) {
    // Untouched, the plane climbs from y 320, falls and crashes on the floor
    // within about 45 frames; a plane with jumpers is still flying after 150.
    constexpr std::uint64_t kFrames150 = 1'500'000;
    // Both runs pass through the options page and differ only in the 'j', so the different endings
    // come from that setting. The limit is 150 frames of 10,000 units.
    const replay::Run plain = replay::runInMemory("skylaro", "o{esc}s", kFrames150);
    ASSERT_EQ(plain.screen.mode, plat::DisplayMode::Text);
    EXPECT_EQ(textLines(plain.screen).at(0), "YOUR SCORE: 1");

    const replay::Run bouncing = replay::runInMemory("skylaro", "oj{esc}s", kFrames150);
    EXPECT_EQ(bouncing.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(bouncing.screen.mode, plat::DisplayMode::Graphics);

    Game g;
    ASSERT_EQ(g.options("j{esc}"), kReturned);
    // The limit is a point on the backend's clock, not a duration, so the time already spent has
    // to be added.
    g.backend.setLimit(g.backend.now() + kFrames150);
    EXPECT_THROW(g.game.startGame(), plat::ProgramEnd);
    EXPECT_TRUE(g.platform.graphicsOpen()) << "the game is still on";
    EXPECT_GE(g.game.state.posY[skylaro::kPlayer], 34);
    EXPECT_LE(g.game.state.posY[skylaro::kPlayer], 446);
}

TEST(OptionsInPlay, GravityFromThePromptActsInTheNextGame) {
    // gravity 5 adds nothing per tick: the plane keeps its start speed of -8.
    Game g;
    ASSERT_EQ(g.options("g5{enter}{esc}"), kReturned);
    // At 10,000 units a frame, the extra 5,000 keep the limit away from a frame boundary, so the
    // number of moves is definite.
    g.backend.setLimit(g.backend.now() + 205'000);  // twenty frames
    EXPECT_THROW(g.game.startGame(), plat::ProgramEnd);
    EXPECT_EQ(g.game.state.velocity, -8);
    // Twenty frames at -8 take the plane from 320 up to 160.
    EXPECT_EQ(g.game.state.posY[skylaro::kPlayer], 320 - 20 * 8);
}

}  // namespace
