// Reading numbers from typed lines: the line editor and the number rules.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

using LineInput = ConsoleFixture;

TEST_F(LineInput, ReadsNumbersInEveryAcceptedForm) {
    struct Case {
        const char* typed;
        std::int32_t value32;
        std::int16_t value16;
    };
    // A 16-bit variable gets the low 16 bits of the 32-bit value instead of a refusal: 70000 -
    // 65536 is 4464, and 40000 - 65536 is -25536. Hexadecimal digits fill the bits directly, so
    // $FFFFFFFF is -1.
    const Case cases[] = {
        {"12", 12, 12},
        {"-5", -5, -5},
        {"+7", 7, 7},
        {"70000", 70000, 4464},
        {"40000", 40000, -25536},
        {"2147483647", 2147483647, -1},
        {"-2147483648", -2147483647 - 1, 0},
        {"$ff", 255, 255},
        {"$FFFFFFFF", -1, -1},
        {"$10000", 65536, 0},
        {"   42   ", 42, 42},
        {"007", 7, 7},
    };
    for (const Case& c : cases) {
        // The same text is typed once for each width on a platform of its own, so neither read can
        // see what the other left behind.
        plat::HeadlessBackend b32;
        b32.addKeys(std::string(c.typed) + "{enter}");
        plat::Platform p32(b32);
        std::int32_t v32 = 0;
        p32.ReadLn(v32);
        EXPECT_EQ(v32, c.value32) << c.typed;

        plat::HeadlessBackend b16;
        b16.addKeys(std::string(c.typed) + "{enter}");
        plat::Platform p16(b16);
        std::int16_t v16 = 0;
        p16.ReadLn(v16);
        EXPECT_EQ(v16, c.value16) << c.typed;
    }
}

TEST_F(LineInput, EchoesTheLineAndEndsItWithALineBreak) {
    // The echo begins where the prompt ended, and Enter moves the cursor to the next row as
    // WriteLn would.
    platform.Write("n=");
    backend.addKeys("123{enter}");
    std::int16_t v = 0;
    platform.ReadLn(v);
    EXPECT_EQ(row(1), "n=123");
    EXPECT_EQ(column(), 1);
    EXPECT_EQ(cursorRow(), 2);
}

TEST_F(LineInput, ReadLeavesTheRestOfTheLineForTheNextRead) {
    backend.addKeys("12 34{enter}");
    std::int16_t a = 0, b = 0;
    // The whole line is taken from the keyboard here, Enter included, but only its first number is
    // used. The rest stays with the platform, so the second Read needs no key.
    platform.Read(a);
    platform.Write("next=");
    platform.Read(b);  // takes 34 without waiting
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(backend.pendingKeys(), 0u);
}

TEST_F(LineInput, ReadLnDiscardsTheRestOfTheLine) {
    backend.addKeys("12 34{enter}56{enter}");
    std::int16_t a = 0, b = 0;
    // The 34 is dropped with its line, so the next value comes from the second line.
    platform.ReadLn(a);
    platform.ReadLn(b);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 56);
}

TEST_F(LineInput, ReadLnWithoutAVariableWaitsForALineOrEndsAPendingOne) {
    backend.addKeys("junk{enter}9{enter}");
    std::int16_t v = 0;
    // No line is pending, so this takes a whole new one. Its text is never read as a number, and
    // "junk" is therefore not refused.
    platform.ReadLn();
    platform.ReadLn(v);
    EXPECT_EQ(v, 9);

    backend.addKeys("1 2{enter}3{enter}");
    // Takes the 1 and leaves " 2" pending, so the ReadLn after it has a line to end and must not
    // use up the "3".
    platform.Read(v);
    platform.ReadLn();  // drops " 2" without waiting
    platform.Read(v);
    EXPECT_EQ(v, 3);
}

TEST_F(LineInput, BlankAndEmptyLinesAreSkipped) {
    // The first three lines hold no number, and Read goes on to the fourth without treating them
    // as errors.
    backend.addKeys("{enter}   {enter}{tab}{enter} 8{enter}");
    std::int16_t v = 0;
    platform.Read(v);
    EXPECT_EQ(v, 8);
}

TEST_F(LineInput, BackspaceAndEscEditTheLine) {
    platform.Write("x=");
    // The backspace removes the 9 from the line and from the screen, so 1 and 2 remain.
    backend.addKeys("19{bs}2{enter}");
    std::int16_t v = 0;
    platform.ReadLn(v);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(row(1), "x=12");

    platform.Write("y=");
    // Esc drops all three digits at once. The backspace then meets an empty line and must leave
    // the "y=" before it alone.
    backend.addKeys("999{esc}{bs}4{enter}");
    platform.ReadLn(v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(row(2), "y=4");
}

TEST_F(LineInput, ExtendedKeysAndControlCodesAreIgnoredWhole) {
    // The up arrow's scan code 72 would be an 'H'; F1's 59 a ';'. A bare
    // code 0 has no scan code behind it, so the key after it still counts.
    backend.addKeys("1{up}{f1}{code 0}2{code 1}{code 10}3{enter}");
    std::int16_t v = 0;
    platform.ReadLn(v);
    EXPECT_EQ(v, 123);
    // The ignored keys leave nothing in the echo either.
    EXPECT_EQ(row(1), "123");
}

TEST_F(LineInput, ALineHoldsAtMost126Characters) {
    // 125 blanks and then "2345": only the '2' still fits.
    backend.addKeys(std::string(125, ' ') + "2345{enter}");
    std::int32_t v = 0;
    platform.ReadLn(v);
    EXPECT_EQ(v, 2);
    // The echo wraps like other output: of the 126 characters, 80 fill row 1 and 46 go to row 2,
    // which are 45 blanks and the '2'.
    EXPECT_EQ(row(2), std::string(45, ' ') + "2");
    EXPECT_EQ(cursorRow(), 3);
}

TEST_F(LineInput, ATokenThatIsNoNumberIsRefusedAndNothingIsLost) {
    std::int16_t first = 0, second = 0;
    platform.Write("a=");
    backend.addKeys("5{enter}");
    platform.Read(first);
    platform.Write("b=");
    // The 7 is a valid number but stands behind a refused token, so it goes with its line. The
    // value comes from the line typed 10 later.
    backend.addKeys("x1 7{enter}{wait 10}8{enter}");
    platform.Read(second);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(backend.beeps(), 1);
    EXPECT_EQ(row(1), "a=5");
    EXPECT_EQ(row(2), "b=8");  // the refused line's echo is gone, the new one stands where it began
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(cursorRow(), 3);
}

TEST_F(LineInput, RefusedTokensOfEveryKind) {
    // A sign or "$" needs digits after it, and a valid beginning such as "12" in "12a" is not
    // enough. "$123456789" has nine digits and does not fit 32 bits, while 2147483648 and
    // -2147483649 lie just outside the range.
    for (const char* bad : {"abc", "-", "+", "$", "$123456789", "2147483648", "-2147483649", "1.5", "12a", "$g"}) {
        plat::HeadlessBackend b;
        b.addKeys(std::string(bad) + "{enter}3{enter}");
        plat::Platform p(b);
        std::int32_t v = 0;
        p.ReadLn(v);
        EXPECT_EQ(v, 3) << bad;
        EXPECT_EQ(b.beeps(), 1) << bad;
    }
}

TEST_F(LineInput, ARefusedTokenLeftFromAnEarlierReadErasesNothing) {
    backend.addKeys("4 oops{enter}");
    std::int16_t a = 0, b = 0;
    // The echo of the whole line is on row 1 by now, but "oops" is only looked at by the second
    // Read.
    platform.Read(a);
    platform.Write("b=");
    backend.addKeys("6{enter}");
    // Refuses "oops" with a beep and then takes a new line at the cursor behind "b=". The old echo
    // belongs to an earlier read and stays on row 1.
    platform.Read(b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(row(1), "4 oops");
    EXPECT_EQ(row(2), "b=6");
    EXPECT_EQ(backend.beeps(), 1);
}

TEST_F(LineInput, ARefusedLineThatScrolledPutsTheCursorBackClampedToTheScreen) {
    platform.GotoXY(1, 25);
    platform.Write("v=");
    // Each Enter on the last row scrolls by one: the prompt goes from row 25 to 24, 23 and, after
    // "bad", 22. The accepted "1" is echoed there, and its Enter leaves the cursor on row 23.
    backend.addKeys("{enter}{enter}bad{enter}1{enter}");
    std::int16_t v = 0;
    platform.Read(v);
    EXPECT_EQ(v, 1);
    // Three line ends scrolled the prompt up to row 22; its echo began there.
    EXPECT_EQ(row(22), "v=1");
    // It was typed on row 25 and moved up by its own Enter before it was erased.
    EXPECT_EQ(row(24), "");  // the refused "bad"
    EXPECT_EQ(cursorRow(), 23);
}

}  // namespace
