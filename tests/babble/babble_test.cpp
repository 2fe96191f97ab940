// babble's menu, number prompt and phrases, on the program object and end to
// end through the replay core.
#include "babble/babble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "replay/replay_core.h"

namespace {

constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kLightRed = 12;

// A program object on a headless platform, fed keys by the test.
struct Rig {
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};
    babble::Babble program{platform};

    explicit Rig(const std::string& keys = "") {
        if (!keys.empty()) backend.addKeys(keys);
    }
    const plat::Screen& screen() const { return platform.screen(); }
};

// The text of one screen row without its trailing blanks.
std::string rowText(const plat::Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= plat::kTextColumns; ++column) {
        text += static_cast<char>(screen.text.at(column, row).code);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::uint8_t foreground(const plat::Screen& screen, int column, int row) {
    return screen.text.at(column, row).attribute & 0x0F;
}

// One written piece of a phrase and the colour it should have.
struct Piece {
    std::string text;
    std::uint8_t colour;
};

// The indices Random(71) gives after seeding with `seed`, drawn on a platform
// of its own, so the program's draws can be predicted.
std::vector<std::uint16_t> drawsAfterSeed(std::uint64_t seed, int count) {
    plat::HeadlessBackend backend;
    plat::Platform platform(backend);
    platform.seedRandom(seed);
    std::vector<std::uint16_t> draws;
    draws.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) draws.push_back(platform.Random(babble::kFragmentCount));
    return draws;
}

// "BRED: " and the fragments of `draws`, the first part light green and the
// shades alternating from part to part.
std::vector<Piece> expectedPhrase(const std::vector<std::uint16_t>& draws) {
    std::vector<Piece> pieces{{"BRED: ", kYellow}};
    for (std::size_t i = 0; i < draws.size(); ++i) {
        pieces.push_back({std::string(babble::fragmentTable[draws[i]]), i % 2 == 0 ? kLightGreen : kGreen});
    }
    return pieces;
}

// Checks that the screen holds `pieces` from (1, 1) on, cell after cell
// across the line ends, and that the cursor stands right after them.
void expectPiecesFromTop(const plat::Screen& screen, const std::vector<Piece>& pieces) {
    int cell = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        for (char c : pieces[p].text) {
            const int column = cell % plat::kTextColumns + 1;
            const int row = cell / plat::kTextColumns + 1;
            ASSERT_LE(row, plat::kTextRows);
            EXPECT_EQ(screen.text.at(column, row).code, static_cast<std::uint8_t>(c))
                << "piece " << p << " at (" << column << ", " << row << ")";
            EXPECT_EQ(foreground(screen, column, row), pieces[p].colour)
                << "piece " << p << " \"" << pieces[p].text << "\" at (" << column << ", " << row << ")";
            ++cell;
        }
    }
    EXPECT_EQ(screen.cursorColumn, cell % plat::kTextColumns + 1);
    EXPECT_EQ(screen.cursorRow, cell / plat::kTextColumns + 1);
}

void expectMenu(const plat::Screen& screen) {
    const std::vector<std::string> lines = {"", "[g] - genegate", "", "[o] - options",
                                            "", "[esc] - exit",   "", "by jk.Tarvolm"};
    for (int row = 1; row <= plat::kTextRows; ++row) {
        const std::string expected = row <= 8 ? lines[static_cast<std::size_t>(row - 1)] : "";
        EXPECT_EQ(rowText(screen, row), expected) << "row " << row;
        for (int column = 1; column <= static_cast<int>(expected.size()); ++column) {
            EXPECT_EQ(foreground(screen, column, row), kLightRed) << "(" << column << ", " << row << ")";
        }
    }
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.cursorRow, 9);
}

// ---------------------------------------------------------------- menu

TEST(BabbleMenu, ShowsTheMenuInLightRedAndWaitsForAKey) {
    const replay::Run run = replay::runInMemory("babble", "");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    expectMenu(run.screen);
}

TEST(BabbleMenu, KeysWithoutAMeaningOnlyRedrawTheMenu) {
    // Only the exact codes of 'g', 'o' and Esc act; an extended key's 0 and
    // its scan code are two such keys.
    for (const std::string keys : {"G", "O", "x", "{enter}", "{up}", "{f1}", "GOx{space}"}) {
        SCOPED_TRACE(keys);
        const replay::Run run = replay::runInMemory("babble", keys);
        EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
        expectMenu(run.screen);
    }
}

TEST(BabbleMenu, OnlyEscInTheMenuEndsTheProgram) {
    struct Case {
        const char* keys;
        int status;
    };
    const Case cases[] = {
        {"{esc}", 0},
        {"x{esc}", 0},
        {"{code 0}{esc}", 0},                         // a scan code of 27 acts as Esc
        {"g{esc}", plat::HeadlessBackend::kStopped},  // Esc after a phrase only returns to the menu
        {"g{esc}{esc}", 0},
        {"g{code 0}{esc}", 0},  // the 0 leaves the phrase, its scan code is the menu key
        {"o3{enter}g{esc}{esc}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const replay::Run run = replay::runInMemory("babble", c.keys);
        EXPECT_EQ(run.status, c.status);
        if (c.status != 0) expectMenu(run.screen);
    }
}

TEST(BabbleMenu, EveryPassReseedsButAnotherPhraseContinuesTheSequence) {
    // The headless clock does not move while keys are read, so a reseed in a
    // second menu pass brings back the first phrase, while 'g' on the phrase
    // screen draws on from where the first phrase stopped.
    const replay::Run first = replay::runInMemory("babble", "o4{enter}g");
    const replay::Run afterMenu = replay::runInMemory("babble", "o4{enter}gxg");
    const replay::Run again = replay::runInMemory("babble", "o4{enter}gg");
    ASSERT_GT(rowText(first.screen, 1).size(), std::string("BRED:").size());
    EXPECT_EQ(afterMenu.text, first.text);
    EXPECT_EQ(afterMenu.attributes, first.attributes);
    EXPECT_NE(again.text, first.text);
}

// ---------------------------------------------------------------- prompt

TEST(BabblePrompt, AsksOnAClearedScreenInTheMenuColour) {
    const replay::Run run = replay::runInMemory("babble", "o12");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);  // still reading the line
    EXPECT_EQ(rowText(run.screen, 1), "kol-vo chastei: 12");
    for (int column = 1; column <= 16; ++column) EXPECT_EQ(foreground(run.screen, column, 1), kLightRed);
    for (int row = 2; row <= plat::kTextRows; ++row) EXPECT_EQ(rowText(run.screen, row), "") << "row " << row;
    EXPECT_EQ(run.screen.cursorColumn, 19);
}

TEST(BabblePrompt, KeepsTheLow16BitsOfTheNumber) {
    struct Case {
        const char* keys;
        std::int16_t parts;
    };
    const Case cases[] = {
        {"5{enter}", 5},        {"-3{enter}", -3},        {"32767{enter}", 32767},
        {"70000{enter}", 4464}, {"40000{enter}", -25536}, {"{enter}   {enter}  8{enter}", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Rig rig(c.keys);
        rig.program.partsCount = 99;
        ASSERT_NO_THROW(rig.program.askPartsCount());
        EXPECT_EQ(rig.program.partsCount, c.parts);
    }
}

TEST(BabblePrompt, TheRestOfATypedLineFeedsTheNextPrompt) {
    Rig rig("5 7{enter}");
    ASSERT_NO_THROW(rig.program.askPartsCount());
    EXPECT_EQ(rig.program.partsCount, 5);
    // No keys are left: the second prompt must take the 7 without a new line.
    ASSERT_NO_THROW(rig.program.askPartsCount());
    EXPECT_EQ(rig.program.partsCount, 7);
}

TEST(BabblePrompt, ATokenThatIsNoNumberIsRefusedAndThePromptWaitsAgain) {
    Rig rig("abc{enter}4{enter}");
    ASSERT_NO_THROW(rig.program.askPartsCount());
    EXPECT_EQ(rig.program.partsCount, 4);
    EXPECT_EQ(rig.backend.beeps(), 1);

    // End to end the program lives on and uses the number typed afterwards.
    const replay::Run run = replay::runInMemory("babble", "oabc{enter}1{enter}g");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(rowText(run.screen, 1).rfind("BRED: ", 0), 0u);
    EXPECT_GT(rowText(run.screen, 1).size(), 6u);
}

// ---------------------------------------------------------------- phrases

TEST(BabblePhrase, PartsAreDrawnFromTheTableInAlternatingGreens) {
    constexpr std::uint64_t kSeed = 20240607;
    Rig rig("x");
    rig.program.partsCount = 9;
    rig.platform.seedRandom(kSeed);
    ASSERT_NO_THROW(rig.program.generatePhrase());
    expectPiecesFromTop(rig.screen(), expectedPhrase(drawsAfterSeed(kSeed, 9)));
    EXPECT_EQ(rig.backend.pendingKeys(), 0u);  // the key that left was used up
}

TEST(BabblePhrase, OneAndTwoPartsTakeLightGreenThenGreen) {
    for (int parts : {1, 2}) {
        SCOPED_TRACE(parts);
        Rig rig("x");
        rig.program.partsCount = static_cast<std::int16_t>(parts);
        rig.platform.seedRandom(5);
        ASSERT_NO_THROW(rig.program.generatePhrase());
        expectPiecesFromTop(rig.screen(), expectedPhrase(drawsAfterSeed(5, parts)));
    }
}

TEST(BabblePhrase, AnotherPhraseOnGDrawsOnWithTheSameCount) {
    constexpr std::uint64_t kSeed = 77;
    Rig rig("ggx");
    rig.program.partsCount = 3;
    rig.platform.seedRandom(kSeed);
    ASSERT_NO_THROW(rig.program.generatePhrase());
    const std::vector<std::uint16_t> draws = drawsAfterSeed(kSeed, 9);
    // The third phrase, on a cleared screen, is draws 7 to 9.
    expectPiecesFromTop(rig.screen(), expectedPhrase({draws.begin() + 6, draws.end()}));
    EXPECT_EQ(rig.program.partsCount, 3);
}

TEST(BabblePhrase, NoPartsForZeroAndNegativeCounts) {
    for (std::int16_t parts : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-25536}}) {
        SCOPED_TRACE(parts);
        Rig rig("x");
        rig.program.partsCount = parts;
        ASSERT_NO_THROW(rig.program.generatePhrase());
        expectPiecesFromTop(rig.screen(), {{"BRED: ", kYellow}});
        for (int row = 2; row <= plat::kTextRows; ++row) EXPECT_EQ(rowText(rig.screen(), row), "");
    }
    // Before any number is typed the count is 0.
    const replay::Run run = replay::runInMemory("babble", "g");
    EXPECT_EQ(rowText(run.screen, 1), "BRED:");
    EXPECT_EQ(run.screen.cursorColumn, 7);
}

TEST(BabblePhrase, SeventyThousandGivesALongPhraseThatWrapsAndScrolls) {
    constexpr std::uint64_t kSeed = 3;
    Rig rig("70000{enter}x");
    ASSERT_NO_THROW(rig.program.askPartsCount());
    ASSERT_EQ(rig.program.partsCount, 4464);
    rig.platform.seedRandom(kSeed);
    ASSERT_NO_THROW(rig.program.generatePhrase());

    std::string phrase = "BRED: ";
    for (std::uint16_t k : drawsAfterSeed(kSeed, 4464)) phrase += babble::fragmentTable[k];
    // With no line break of its own the phrase fills rows of 80; the screen
    // keeps the last 25 of them, the cursor's row at the bottom.
    std::vector<std::string> rows;
    for (std::size_t at = 0; at <= phrase.size(); at += plat::kTextColumns) {
        rows.push_back(phrase.substr(at, plat::kTextColumns));
    }
    ASSERT_GT(rows.size(), static_cast<std::size_t>(plat::kTextRows));
    const std::size_t firstShown = rows.size() - plat::kTextRows;
    for (int row = 1; row <= plat::kTextRows; ++row) {
        std::string expected = rows[firstShown + static_cast<std::size_t>(row) - 1];
        expected = expected.substr(0, expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(rowText(rig.screen(), row), expected) << "row " << row;
    }
    EXPECT_EQ(rig.screen().cursorRow, plat::kTextRows);
    EXPECT_EQ(rig.screen().cursorColumn, static_cast<int>(phrase.size() % plat::kTextColumns) + 1);
}

}  // namespace
