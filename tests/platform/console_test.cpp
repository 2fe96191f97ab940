// Console output: cells, colours, control codes, wrapping and scrolling.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

using Console = ConsoleFixture;

// Positions are one-based, so (1, 1) and (80, 25) are opposite corners of the screen. The
// attribute 0x07 has foreground 7 in its low four bits and a black background.
TEST_F(Console, StartsBlankInLightGreyWithTheCursorHome) {
    EXPECT_EQ(cell(1, 1), (plat::TextCell{' ', 0x07}));
    EXPECT_EQ(cell(80, 25), (plat::TextCell{' ', 0x07}));
    EXPECT_EQ(column(), 1);
    EXPECT_EQ(cursorRow(), 1);
}

// The arguments of one Write follow each other with no separator; the single blank in the expected
// row is the ' ' argument. WriteLn puts its own text on the current row first and only then ends
// the line.
TEST_F(Console, WritesTextsIntegersCharactersAndBooleans) {
    platform.Write("a", std::int16_t{-32768}, ' ', std::int32_t{2147483647}, true, false, std::int16_t{0});
    EXPECT_EQ(row(1), "a-32768 2147483647TRUEFALSE0");
    platform.WriteLn(std::int32_t{-7});
    EXPECT_EQ(row(1), "a-32768 2147483647TRUEFALSE0-7");
    EXPECT_EQ(column(), 1);
    EXPECT_EQ(cursorRow(), 2);
}

TEST_F(Console, IntegersOfEveryWidthAreNumbersAndOnlyCharIsACharacter) {
    // An 8-bit integer is a number like any other; a character is written
    // as a character only when its type is char.
    platform.Write(std::uint8_t{65}, ' ', std::int8_t{-128}, ' ', std::uint16_t{65535}, ' ', std::uint32_t{4294967295u},
                   ' ', std::int64_t{-9223372036854775807 - 1}, ' ', std::uint64_t{18446744073709551615u});
    // The six numbers and their blanks take 66 columns, so the row does not wrap and the next
    // WriteLn leads to row 2.
    EXPECT_EQ(row(1), "65 -128 65535 4294967295 -9223372036854775808 18446744073709551615");
    platform.WriteLn();
    // Where char is signed, 200 arrives as a negative value; the cell must still hold the code
    // 200.
    platform.Write('A', static_cast<char>(200));
    EXPECT_EQ(cell(1, 2).code, 'A');
    EXPECT_EQ(cell(2, 2).code, 200);
    EXPECT_EQ(column(), 3);
}

TEST_F(Console, TextColorSetsForegroundAndBlinkFrom16) {
    struct Case {
        std::uint8_t color;
        std::uint8_t attribute;
    };
    // The low four bits give the foreground and any number from 16 up sets bit 7: 30 is 16 + 14
    // and gives 0x8E, while 255 gives just 0x8F. Ending with 0 after 255 shows that the blink bit
    // is cleared again.
    for (Case c : {Case{10, 0x0A}, Case{15, 0x0F}, Case{16, 0x80}, Case{30, 0x8E}, Case{255, 0x8F}, Case{0, 0x00}}) {
        platform.TextColor(c.color);
        platform.GotoXY(1, 1);
        platform.Write('x');
        EXPECT_EQ(cell(1, 1).attribute, c.attribute) << "TextColor(" << int(c.color) << ")";
    }
}

TEST_F(Console, ClrScrBlanksInTheCurrentColours) {
    platform.Write("hello");
    // The colour changes after the text is written, so attribute 0x0C in the cells can only come
    // from ClrScr.
    platform.TextColor(12);
    platform.ClrScr();
    EXPECT_EQ(cell(1, 1), (plat::TextCell{' ', 0x0C}));
    EXPECT_EQ(cell(80, 25), (plat::TextCell{' ', 0x0C}));
    EXPECT_EQ(column(), 1);
    EXPECT_EQ(cursorRow(), 1);
}

TEST_F(Console, GotoXYIgnoresCellsOffTheScreen) {
    platform.GotoXY(10, 5);
    // Each pair but the last breaks one limit by one. The whole call is dropped: {81, 1} must not
    // move the cursor to row 1 either.
    for (auto [x, y] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {255, 255}})
        platform.GotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    EXPECT_EQ(column(), 10);
    EXPECT_EQ(cursorRow(), 5);
    platform.GotoXY(80, 25);
    EXPECT_EQ(column(), 80);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(Console, ControlCodesMoveTheCursorAndBeep) {
    platform.Write("abc");
    // Three letters leave the cursor in column 4, so two backspaces put it on the 'b', which the
    // 'X' then replaces.
    platform.Write('\b', '\b');
    EXPECT_EQ(column(), 2);
    platform.Write('X');
    EXPECT_EQ(row(1), "aXc");  // backspace only moves, it does not erase
    platform.Write('\r');
    EXPECT_EQ(column(), 1);
    platform.Write('\b');
    EXPECT_EQ(column(), 1);  // never past column 1
    platform.Write("  ", '\n');
    EXPECT_EQ(column(), 3);  // line feed keeps the column
    EXPECT_EQ(cursorRow(), 2);
    platform.Write('\a');
    EXPECT_EQ(backend.beeps(), 1);
    EXPECT_EQ(row(2), "");
    // Other control codes show their glyph.
    platform.Write(static_cast<char>(1), static_cast<char>(0));
    // The bell did not move the cursor, so the two glyphs land in columns 3 and 4.
    EXPECT_EQ(cell(3, 2).code, 1);
    EXPECT_EQ(cell(4, 2).code, 0);
}

TEST_F(Console, WrapsAfterColumn80AndScrollsBelowRow25) {
    platform.GotoXY(79, 1);
    platform.Write("xyz");
    EXPECT_EQ(cell(79, 1).code, 'x');
    EXPECT_EQ(cell(80, 1).code, 'y');
    EXPECT_EQ(cell(1, 2).code, 'z');

    platform.ClrScr();
    // Every row gets its own number without a line end, so a scroll shows as a shift of the
    // numbers.
    for (int i = 1; i <= 25; ++i) {
        platform.GotoXY(1, static_cast<std::uint8_t>(i));
        platform.Write(std::int16_t(i));
    }
    platform.TextColor(3);
    platform.GotoXY(1, 25);
    // The line end on row 25 moves everything up one row: "2" goes from row 2 to row 1, and "25!"
    // to row 24.
    platform.WriteLn("25!");
    EXPECT_EQ(row(1), "2");
    EXPECT_EQ(row(24), "25!");
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(cell(1, 25).attribute, 0x03);  // the new row is blank in the current colours
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(Console, SeventyEightCharactersOnTheLastRowDoNotScroll) {
    platform.GotoXY(1, 1);
    platform.Write("top");
    platform.GotoXY(1, 25);
    // Column 79 is the next free one here, so two more characters fill the row exactly. Filling
    // column 80 wraps at once, without waiting for another character.
    platform.Write(std::string(78, '-'));
    EXPECT_EQ(row(1), "top");
    platform.Write("--");  // the 80th character wraps and scrolls
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(24), std::string(80, '-'));
}

TEST_F(Console, ClrScrWithGraphicsOpenClearsTheGraphicsScreenToo) {
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    platform.SetFillStyle(1, 14);
    // The bar covers every pixel with colour 14, so a zero afterwards proves the clearing. The
    // check stops at the first pixel that is left.
    platform.Bar(0, 0, 639, 479);
    platform.ClrScr();
    for (std::uint8_t p : platform.screen().graphics.pixels) ASSERT_EQ(p, 0);
}

}  // namespace
