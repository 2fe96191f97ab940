// The melody program's start-up, main menu, "OPTIONS" prompts and
// "SETTINGS" editor, seen through the screen and the program's state.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "melody/melody_rig.h"

namespace {

using melody::unsetMark;
using melody_test::Rig;

// Characters per row of an attribute dump: 80 digits and a line break.
constexpr std::size_t kDumpRow = 81;

constexpr const char* kMenuScreen =
    "\n"
    "|\\  /|   /\\   | |\\  |     |\\  /| |--- |\\  | |  |\n"
    "| \\/ |  /__\\  | | \\ |     | \\/ | |--- | \\ | |  |\n"
    "|    | /    \\ | |  \\|     |    | |--- |  \\| \\__|\n"
    "\n\n\n\n"
    "[p] - play\n\n"
    "[g] - generate melody\n\n"
    "[n] - new settings\n\n"
    "[e] - edit settings\n\n"
    "[esc] - exit\n"
    "\n\n\n\n\n\n\n"
    "                                                                 by jk.Tarvolm\n";

TEST(MainMenu, ScreenHasBannerItemsAndSignatureWithoutScrolling) {
    const replay::Run run = replay::runInMemory("melody", "", 10);
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(run.text, kMenuScreen);
    // The banner has one colour from 1 to 15; the rest is white.
    const int banner = std::stoi(run.attributes.substr(kDumpRow, 1), nullptr, 16);
    EXPECT_GE(banner, 1);
    EXPECT_LE(banner, 15);
    const std::string rows = run.attributes;
    EXPECT_EQ(rows.substr(kDumpRow, 48), std::string(48, rows[kDumpRow]));
    EXPECT_EQ(rows.substr(8 * kDumpRow, 10), "ffffffffff");                // "[p] - play"
    EXPECT_EQ(rows.substr(24 * kDumpRow + 65, 13), std::string(13, 'f'));  // the signature
}

TEST(MainMenu, BannerTakesANewColourAtEveryRedraw) {
    // Without a key the menu is redrawn every 50000 units; the colour is
    // drawn anew each time, so over twenty redraws it must change.
    std::set<char> colours;
    for (int redraw = 0; redraw < 20; ++redraw) {
        const replay::Run run = replay::runInMemory("melody", "", 50000ull * redraw + 10);
        ASSERT_EQ(run.text, kMenuScreen);
        const char c = run.attributes[kDumpRow];
        ASSERT_NE(c, '0');
        colours.insert(c);
    }
    EXPECT_GT(colours.size(), 1u);
}

TEST(MainMenu, PollsEvery50000UnitsAndIgnoresUnknownKeys) {
    struct Case {
        const char* keys;
        std::uint64_t endClock;
    };
    const Case cases[] = {
        {"{esc}", 50000},
        {"{wait 70000}{esc}", 100000},  // a key pressed during the wait is taken at its end
        // Upper-case letters are no menu keys: each is used up and the menu is redrawn at once.
        {"PGNEV{esc}", 300000},
        {"{f1}{esc}", 150000},  // an extended key: 0, then its scan code 59, then Esc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Rig rig(c.keys);
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.backend.now(), c.endClock);
        EXPECT_EQ(rig.program.pitches[1], unsetMark);
        EXPECT_EQ(rig.program.notesPerReplay, 0);
        EXPECT_EQ(rig.row(9), "[p] - play");
        EXPECT_TRUE(rig.soundLog.str().empty());
    }
}

TEST(MainMenu, FirstPlayAsksForSettingsAndRemovesTheMark) {
    // Alt+F9 arrives as 0 and then 112, which acts as 'p'.
    for (const char* keys : {"p", "{alt-f9}"}) {
        SCOPED_TRACE(keys);
        Rig rig(keys);
        EXPECT_EQ(rig.run(), plat::HeadlessBackend::kStopped);  // waits at the first prompt
        EXPECT_EQ(rig.program.pitches[1], 0);
        EXPECT_EQ(rig.row(1), "OPTIONS");
        EXPECT_EQ(rig.colourAt(1, 1), 9);
        EXPECT_EQ(rig.row(4), "Max volume (from 1 to oo):");
        EXPECT_EQ(rig.colourAt(1, 4), 15);
        EXPECT_TRUE(rig.soundLog.str().empty());
    }
}

TEST(MainMenu, EditRemovesTheMarkAndEmptySettingsPlayNothing) {
    Rig rig("eep{esc}");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.program.pitches[1], 0);
    EXPECT_EQ(rig.program.maxVolume, 0);
    EXPECT_EQ(rig.program.notesPerReplay, 0);
    EXPECT_EQ(rig.program.replays, 0);
    EXPECT_EQ(rig.program.plainer, 10000);
    EXPECT_TRUE(rig.soundLog.str().empty());
    // Esc at the play-again screen ends the program there: the menu is not drawn again.
    EXPECT_EQ(rig.row(1), "[P]lay again");
    EXPECT_EQ(rig.row(9), "");
    EXPECT_EQ(rig.backend.now(), 100000u);
}

// ---------------------------------------------------------------- OPTIONS

const std::string kSevenAnswers = "n1{enter}2{enter}3{enter}70000{enter}5{enter}6{enter}12 34{enter}";

TEST(Options, SevenPromptsOnePerRowThenOneMoreLine) {
    Rig rig(kSevenAnswers);
    EXPECT_EQ(rig.run(), plat::HeadlessBackend::kStopped);  // still waiting for the extra line
    const std::array<std::string, 11> expected = {
        "OPTIONS",
        "",
        "",
        "Max volume (from 1 to oo): 1",
        "Number of replays (from 1 to 50): 2",
        "Number of notes in replay (from 1 to 50): 3",
        "Max delay (from 1 to 60000): 70000",
        "Nosound point (from 0 to oo): 5",
        "Plainer(tm) (without limits! :) ): 6",
        "Upandow(tm) (from 0 to oo): 12 34",
        "",
    };
    for (int r = 1; r <= 11; ++r) {
        EXPECT_EQ(rig.row(r), expected[static_cast<std::size_t>(r - 1)]) << "row " << r;
    }
    const melody::Melody& m = rig.program;
    EXPECT_EQ(m.maxVolume, 1);
    EXPECT_EQ(m.replays, 2);
    EXPECT_EQ(m.notesPerReplay, 3);
    EXPECT_EQ(m.maxDelay, 70000);  // 32 bits: not wrapped
    EXPECT_EQ(m.nosoundPoint, 5);
    EXPECT_EQ(m.plainer, 6);
    EXPECT_EQ(m.upandow, 12);  // the rest of the line is discarded

    Rig finished(kSevenAnswers + "anything{enter}{esc}");
    EXPECT_EQ(finished.run(), 0);
    EXPECT_EQ(finished.row(9), "[p] - play");
}

TEST(Options, SixteenBitSettingsKeepTheLowBits) {
    Rig rig("n40000{enter}70000{enter}-1{enter}100000{enter}65536{enter}-32769{enter}32768{enter}{enter}{esc}");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.program.maxVolume, -25536);
    EXPECT_EQ(rig.program.replays, 4464);
    EXPECT_EQ(rig.program.notesPerReplay, -1);
    EXPECT_EQ(rig.program.maxDelay, 100000);
    EXPECT_EQ(rig.program.nosoundPoint, 0);
    EXPECT_EQ(rig.program.plainer, 32767);
    EXPECT_EQ(rig.program.upandow, -32768);
}

TEST(Options, ANonNumberIsRefusedAndEarlierAnswersAreKept) {
    Rig rig("n5{enter}{enter}abc{enter}7{enter}1{enter}1{enter}1{enter}1{enter}1{enter}{enter}{esc}");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.backend.beeps(), 1);
    EXPECT_EQ(rig.program.maxVolume, 5);
    EXPECT_EQ(rig.program.replays, 7);  // the empty line and "abc" did not move on
    EXPECT_EQ(rig.program.notesPerReplay, 1);
}

// --------------------------------------------------------------- SETTINGS

TEST(Settings, RightAfterStartShowsZerosAndPlainer10000) {
    const replay::Run run = replay::runInMemory("melody", "e");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(run.text,
              "SETTINGS\n"
              "\n"
              "\n"
              "max [V]olume                = 0\n"
              "\n"
              "number of [R]eplays         = 0\n"
              "\n"
              "number of [N]otes in replay = 0\n"
              "\n"
              "max [D]elay                 = 0\n"
              "\n"
              "no[S]ound point             = 0\n"
              "\n"
              "[P]lainer(tm)               = 10000\n"
              "\n"
              "[U]pandow(tm)               = 0\n"
              "\n"
              "[e] - exit to main menu\n"
              "\n\n\n\n\n\n\n");
    EXPECT_EQ(run.attributes.substr(0, 8), "99999999");
    EXPECT_EQ(run.attributes.substr(3 * kDumpRow, 31), std::string(31, 'f'));
}

TEST(Settings, ShowsWrappedVolumeAndThirtyTwoBitDelay) {
    Rig rig("v40000{enter}d70000{enter}");
    EXPECT_EQ(rig.call([&] { rig.program.editSettings(); }), plat::HeadlessBackend::kStopped);
    EXPECT_EQ(rig.row(4), "max [V]olume                = -25536");
    EXPECT_EQ(rig.row(10), "max [D]elay                 = 70000");
}

// The seven settings in editor order, for comparing before and after.
std::array<std::int32_t, 7> settingsOf(const melody::Melody& m) {
    return {m.maxVolume, m.replays, m.notesPerReplay, m.maxDelay, m.nosoundPoint, m.plainer, m.upandow};
}

void setAll(melody::Melody& m, std::int16_t v) {
    m.maxVolume = m.replays = m.notesPerReplay = m.nosoundPoint = m.plainer = m.upandow = v;
    m.maxDelay = v;
}

TEST(Settings, EachKeyOpensItsOwnPromptAndChangesOnlyItsSetting) {
    struct Case {
        const char* key;
        const char* prompt;
        std::size_t setting;  // index in settingsOf
    };
    const Case cases[] = {
        {"v", "Max volume =", 0},    {"r", "Replays =", 1},
        {"n", "Notes =", 2},         {"d", "Delay =", 3},
        {"s", "Nosound point =", 4}, {"p", "Plainer(tm) =", 5},
        {"u", "Upandow(tm) =", 6},   {"{ctrl-left}", "Nosound point =", 4},  // scan code 115 acts as 's'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Rig waiting(c.key);
        EXPECT_EQ(waiting.call([&] { waiting.program.editSettings(); }), plat::HeadlessBackend::kStopped);
        EXPECT_EQ(waiting.row(1), c.prompt);
        EXPECT_EQ(waiting.row(2), "");

        Rig rig(std::string(c.key) + "321{enter}e");
        setAll(rig.program, -7);
        EXPECT_EQ(rig.call([&] { rig.program.editSettings(); }), test_support::kReturned);
        EXPECT_EQ(rig.program.lastKey, 'e');
        std::array<std::int32_t, 7> expected;
        expected.fill(-7);
        expected[c.setting] = 321;
        EXPECT_EQ(settingsOf(rig.program), expected);
        EXPECT_EQ(rig.row(1), "SETTINGS");
    }
}

TEST(Settings, OtherKeysOnlyRedraw) {
    Rig rig("VRNDSPUEx{esc}{enter}e");
    setAll(rig.program, 3);
    EXPECT_EQ(rig.call([&] { rig.program.editSettings(); }), test_support::kReturned);
    std::array<std::int32_t, 7> unchanged;
    unchanged.fill(3);
    EXPECT_EQ(settingsOf(rig.program), unchanged);
    EXPECT_EQ(rig.backend.pendingKeys(), 0u);
    EXPECT_EQ(rig.row(4), "max [V]olume                = 3");
}

}  // namespace
