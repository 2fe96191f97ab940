// The name-number diagnosis, run end to end from key scripts and, for the
// arithmetic near the 32-bit limit, on the program object.
#include "diagnose/diagnose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "platform/headless/headless_backend.h"
#include "replay/replay_core.h"

namespace {

using diagnose::Diagnose;

// Foreground colours expected on the screen; they compare with the low four bits of a cell's
// attribute.
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kDarkGrey = 8;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kYellow = 14;

const std::string kPrompt = "please, enter your name (familiya i.o.)";
const std::string kChoice = "press [Enter] to reenter or press [Esc] to exit";

// A run whose keys are used up while the program still waits for one ends with kStopped; status 0
// is the program's own exit.
replay::Run runKeys(const std::string& keys) { return replay::runInMemory("diagnose", keys); }

// The codes of one text row from `column` on, trailing blanks dropped.
std::string rowText(const plat::Screen& screen, int row, int column = 1) {
    std::string text;
    for (int c = column; c <= plat::kTextColumns; ++c) text += static_cast<char>(screen.text.at(c, row).code);
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // an empty string. Blanks alone are trimmed: a cell holding code 0 stays in the text.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::uint8_t colourAt(const plat::Screen& screen, int column, int row) {
    return screen.text.at(column, row).attribute & 0x0F;
}

// The colour of `length` cells from (column, row), or 0xFF when they differ.
std::uint8_t spanColour(const plat::Screen& screen, int column, int row, int length) {
    // A masked colour is at most 15, so 0xFF cannot be mistaken for one. A length of 0 gives the
    // colour of the start cell.
    const std::uint8_t first = colourAt(screen, column, row);
    for (int c = column; c < column + length; ++c)
        if (colourAt(screen, c, row) != first) return 0xFF;
    return first;
}

TEST(DiagnoseName, PromptWaitsInLightRedForTheFirstKey) {
    const replay::Run run = runKeys("");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(rowText(run.screen, 1), kPrompt);
    EXPECT_EQ(spanColour(run.screen, 1, 1, static_cast<int>(kPrompt.size())), kLightRed);
    // The prompt has 39 characters, so the cursor waits in column 40 of the same row.
    EXPECT_EQ(run.screen.cursorColumn, static_cast<int>(kPrompt.size()) + 1);
    EXPECT_EQ(run.screen.cursorRow, 1);
}

TEST(DiagnoseName, EachLetterHasItsRowWithItsValueAndTheRunningTotal) {
    // The letter stands in column 1, its value in column 3 and the total from column 10 of row 1,
    // whichever row is being filled. Here 1 + 2 + 3 = 6.
    const replay::Run run = runKeys("abc");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(run.screen.text.at(1, row).code, 'a' + row - 1) << "row " << row;
        EXPECT_EQ(colourAt(run.screen, 1, row), kLightGreen) << "row " << row;
        EXPECT_EQ(run.screen.text.at(3, row).code, '0' + row) << "row " << row;
        EXPECT_EQ(colourAt(run.screen, 3, row), kDarkGrey) << "row " << row;
    }
    EXPECT_EQ(rowText(run.screen, 1), "a 1      your number=6");
    // "your number=" is 12 characters and the sum one digit, hence 13 cells.
    EXPECT_EQ(spanColour(run.screen, 10, 1, 13), kDarkGrey);
    EXPECT_EQ(rowText(run.screen, 4), "");
}

TEST(DiagnoseName, UpperCaseLettersEchoAsTypedAndCountAsLowerCase) {
    // 3 * 170 + 150 + 6 = 666. The three-digit value leaves four blanks before column 10, where "a
    // 1" leaves six.
    const replay::Run run = runKeys("ZZZXF");
    const char* expected[] = {"", "Z 170", "Z 170", "X 150", "F 6"};
    for (int row = 2; row <= 5; ++row) EXPECT_EQ(rowText(run.screen, row), expected[row - 1]) << "row " << row;
    EXPECT_EQ(rowText(run.screen, 1), "Z 170    your number=666");
}

// Keys that are not letters keep their row, show no value and add nothing.
TEST(DiagnoseName, NonLettersTakeARowWithoutValue) {
    // In each case 'a' adds 1 on row 1, the middle key uses up row 2, and 'b' adds 2 on row 3, so
    // the sum stays 3.
    struct Case {
        const char* keys;
        const char* row2;  // what row 2 shows
        const char* row3;
        std::int32_t sum;
    } cases[] = {
        {"a b", "", "b 2", 3},     // the blank echoes as a blank
        {"a{bs}b", "", "b 2", 3},  // Backspace at column 1 moves nothing and erases nothing
        {"a7b", "7", "b 2", 3},        {"a?b", "?", "b 2", 3},
        {"a{esc}b", "\x1b", "b 2", 3},  // Esc while typing is an ordinary key
    };
    for (const Case& c : cases) {
        const replay::Run run = runKeys(c.keys);
        EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped) << c.keys;
        EXPECT_EQ(rowText(run.screen, 1), "a 1      your number=" + std::to_string(c.sum)) << c.keys;
        EXPECT_EQ(rowText(run.screen, 2), c.row2) << c.keys;
        EXPECT_EQ(rowText(run.screen, 3), c.row3) << c.keys;
    }
}

TEST(DiagnoseName, KeysBeforeTheFirstLetterEachClearTheScreen) {
    // Clearing does not reset the row count: '1', '2' and 'a' take rows 1, 2 and 3, and each wipes
    // what the key before it wrote. Row 1 therefore keeps nothing but the total.
    const replay::Run run = runKeys("12a");
    EXPECT_EQ(rowText(run.screen, 1), "         your number=1");
    EXPECT_EQ(rowText(run.screen, 2), "");
    EXPECT_EQ(rowText(run.screen, 3), "a 1");
    // Before the letter, the last key alone is on the screen, on its own row.
    const replay::Run before = runKeys("12");
    EXPECT_EQ(rowText(before.screen, 1), "         your number=0");
    EXPECT_EQ(rowText(before.screen, 2), "2");
}

TEST(DiagnoseName, TheTwentySixthKeyClearsAndLandsOnRowOne) {
    // 25 keys fill the screen's 25 rows. Row 1 is checked apart from the loop because it also
    // carries the total.
    const replay::Run full = runKeys(std::string(25, 'a'));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(rowText(full.screen, row), "a 1") << "row " << row;
    EXPECT_EQ(rowText(full.screen, 1), "a 1      your number=25");

    const replay::Run run = runKeys(std::string(25, 'a') + "b");
    // The clearing drops the old rows but not the sum: 25 + 2 = 27.
    EXPECT_EQ(rowText(run.screen, 1), "b 2      your number=27");
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(rowText(run.screen, row), "") << "row " << row;
}

TEST(DiagnoseName, AnExtendedKeyTakesTwoRows) {
    // Up arrow: 0, then scan code 72, which is 'H' and counts 8.
    const replay::Run run = runKeys("a{up}");
    EXPECT_EQ(rowText(run.screen, 1), "a 1      your number=9");
    EXPECT_EQ(run.screen.text.at(1, 2).code, 0);
    EXPECT_EQ(colourAt(run.screen, 1, 2), kLightGreen);
    // Read from column 2, since the 0 in column 1 is not a blank and would remain in the row's
    // text.
    EXPECT_EQ(rowText(run.screen, 2, 2), "");
    EXPECT_EQ(rowText(run.screen, 3), "H 8");
}

// One name with the result it should give. The keys leave out the closing Enter, which the test
// adds; the sum is the text shown on the screen.
struct Diagnosis {
    std::string keys;
    std::string sum;
    const char* verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Diagnosis. Without it a failing case would be printed as raw bytes.
void PrintTo(const Diagnosis& d, std::ostream* out) { *out << '"' << d.keys << "\" -> " << d.sum; }

// The parameterised cases register as "Names/DiagnoseResult", so the plain tests named
// DiagnoseResult below form a suite of their own and need no parameter.
class DiagnoseResult : public testing::TestWithParam<Diagnosis> {};

TEST_P(DiagnoseResult, ShowsSumAndDiagnosisInYellowOverTheName) {
    const Diagnosis& d = GetParam();
    const replay::Run run = runKeys(d.keys + "{enter}");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    // Columns 1-9 are skipped here, so what the typed name left there is not checked.
    EXPECT_EQ(rowText(run.screen, 1, 10), "your number=" + d.sum);
    EXPECT_EQ(rowText(run.screen, 3, 10), kChoice);
    EXPECT_EQ(rowText(run.screen, 7, 10), "diagnosis:");
    EXPECT_EQ(rowText(run.screen, 9, 11), d.verdict);
    // 12 cells for "your number=" and one for each digit of the sum. The verdict further down
    // starts in column 11, one to the right of the other lines.
    EXPECT_EQ(spanColour(run.screen, 10, 1, static_cast<int>(d.sum.size()) + 12), kYellow);
    EXPECT_EQ(spanColour(run.screen, 10, 3, static_cast<int>(kChoice.size())), kYellow);
    EXPECT_EQ(spanColour(run.screen, 10, 7, 10), kYellow);
    EXPECT_EQ(spanColour(run.screen, 11, 9, static_cast<int>(std::string(d.verdict).size())), kYellow);
}

// 667 is the near miss beside 666. In the long case the sum is shown in full although the verdict
// rests on its low 16 bits.
INSTANTIATE_TEST_SUITE_P(Names, DiagnoseResult,
                         testing::Values(Diagnosis{"abc", "6", "homo sapiens"},
                                         Diagnosis{"ZZZXF", "666", "APOCALYPSYSE BEAST!!!"},
                                         Diagnosis{"zzzxf", "666", "APOCALYPSYSE BEAST!!!"},
                                         Diagnosis{"", "0", "homo sapiens"}, Diagnosis{"zzzxg", "667", "homo sapiens"},
                                         // 389 z and "pb": 66130 + 70 + 2 = 66202 = 666 + 65536
                                         Diagnosis{std::string(389, 'z') + "pb", "66202", "APOCALYPSYSE BEAST!!!"}));

TEST(DiagnoseResult, EnterAsFirstKeyClearsThePrompt) {
    const replay::Run run = runKeys("{enter}");
    // Nine blanks stand where the prompt began, which shows that Enter cleared it even though no
    // letter was typed.
    EXPECT_EQ(rowText(run.screen, 1), "         your number=0");
    EXPECT_EQ(rowText(run.screen, 9, 11), "homo sapiens");
}

TEST(DiagnoseResult, OtherKeysChangeNothingEnterStartsANameEscEnds) {
    const replay::Run result = runKeys("abc{enter}");
    // The up arrow arrives as 0 and 72; neither is Enter or Esc, so both codes are ignored like
    // the letters. Text and attributes are compared whole, to catch a stray echo anywhere.
    const replay::Run ignored = runKeys("abc{enter}xyz {bs}{up}{f1}");
    EXPECT_EQ(ignored.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(ignored.text, result.text);
    EXPECT_EQ(ignored.attributes, result.attributes);

    const replay::Run again = runKeys("abc{enter}x{enter}");
    EXPECT_EQ(again.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(rowText(again.screen, 1), kPrompt);
    EXPECT_EQ(rowText(again.screen, 2), "");
    EXPECT_EQ(colourAt(again.screen, 1, 1), kLightRed);

    // The new name counts from zero and starts again on row 1.
    const replay::Run second = runKeys("abc{enter}{enter}b");
    // A sum carried over from "abc" would show 8 here, and a row count carried over would put the
    // 'b' on row 4.
    EXPECT_EQ(rowText(second.screen, 1), "b 2      your number=2");

    // Esc ends the program from the result screen, while during typing it merely takes a row like
    // any other non-letter.
    EXPECT_EQ(runKeys("abc{enter}x{esc}").status, 0);
    EXPECT_EQ(runKeys("{enter}{esc}").status, 0);
}

TEST(DiagnoseValues, LetterValuesFollowTheTable) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // 'a' to 'i' count 1 to 9; from 'j' on the values rise by 10 per letter and do not change to
    // hundreds after 's': 't' is 110 and 'z' 170.
    const std::int32_t values[] = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  20,  30,  40,
                                   50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170};
    for (std::size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(Diagnose::letterValue(letters[i]), values[i]) << letters[i];
    // '@', '[', '`' and '{' are the neighbours of the two letter ranges. Capitals give 0 here, so
    // the lower-casing that lets a typed 'Z' count 170 has to happen before this call.
    for (std::int32_t code :
         std::initializer_list<std::int32_t>{0, 13, 32, '0', '9', 'A', 'Z', '@', '[', '`', '{', 127, 128, 255})
        EXPECT_EQ(Diagnose::letterValue(code), 0) << code;
}

TEST(DiagnoseValues, OnlyTheLowSixteenBitsAreCompared) {
    EXPECT_TRUE(Diagnose::isBeast(666));
    EXPECT_TRUE(Diagnose::isBeast(666 + 65536));
    EXPECT_TRUE(Diagnose::isBeast(666 + 65536 * 100));
    EXPECT_TRUE(Diagnose::isBeast(666 - 65536));
    EXPECT_FALSE(Diagnose::isBeast(665));
    // The low 16 bits of -666 are 64870: the sign is not dropped. In the next case bit 15 is set,
    // which a comparison of 15 bits would miss.
    EXPECT_FALSE(Diagnose::isBeast(-666));
    EXPECT_FALSE(Diagnose::isBeast(666 + 32768));
}

TEST(DiagnoseValues, SumWrapsAtThirtyTwoBits) {
    plat::HeadlessBackend backend;
    backend.addKeys("zb");
    plat::Platform platform(backend);
    Diagnose program(platform);
    // The sum is set directly because typing up to it would take over 12 million z keys. Adding
    // 170 passes the maximum by 70, which lands on the minimum + 69; the 'b' then adds 2 more.
    program.nameSum = std::numeric_limits<std::int32_t>::max() - 100;
    program.rowCounter = 3;
    // Each call reads one key, adds its value and moves the row count on by one, here from 3 to 4.
    program.takeKey();
    EXPECT_EQ(program.nameSum, std::numeric_limits<std::int32_t>::min() + 69);
    EXPECT_EQ(program.rowCounter, 4);
    program.takeKey();
    EXPECT_EQ(program.nameSum, std::numeric_limits<std::int32_t>::min() + 71);
    EXPECT_EQ(rowText(platform.screen(), 1, 10), "your number=-2147483577");
}

}  // namespace
