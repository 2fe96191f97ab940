// The terminal's screen painter, byte by byte: what it writes for a first
// paint, a change, a cursor move and no change at all; and calm painting,
// which holds colour-only changes to three repaints a second.
#include "platform/terminal/terminal_painter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

plat::TextScreen blank() { return plat::TextScreen{}; }

TEST(TerminalPainter, AFirstPaintClearsAndDrawsEveryCellThenNothingUnchangedIsWrittenAgain) {
    plat::TerminalPainter painter;
    plat::TextScreen text = blank();
    text.at(1, 1) = {'A', 0x1E};  // yellow on blue
    const std::string first = painter.paint(text, 2, 1);
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[1;1H\x1b[0;93;44mA\x1b[0;37;40m ", 0), 0u)
        << first.substr(0, 60);
    // Every cell, a row in one run: one cursor move a row, one colour change
    // after the A, and the cursor put where the program has it.
    std::size_t moves = 0;
    std::size_t colours = 0;
    for (std::size_t at = 0; (at = first.find("\x1b[", at)) != std::string::npos; ++at) {
        const std::size_t end = first.find_first_of("HJhm", at);
        if (first[end] == 'H') ++moves;
        if (first[end] == 'm') ++colours;
    }
    EXPECT_EQ(moves, 1u + 25u + 1u);   // home, a row each, the cursor
    EXPECT_EQ(colours, 1u + 2u + 1u);  // reset, the A's and the rest's, reset
    EXPECT_TRUE(first.ends_with(std::string(56, ' ') + "\x1b[0m\x1b[1;2H"));
    // Nothing changed: not a byte, not even the cursor.
    EXPECT_EQ(painter.paint(text, 2, 1), "");
    EXPECT_EQ(painter.paint(text, 2, 1), "");
}

TEST(TerminalPainter, WritesOnlyTheCellsThatChangedAndPutsTheCursorBack) {
    struct Case {
        const char* name;
        void (*change)(plat::TextScreen&);
        int cursorColumn, cursorRow;
        std::string bytes;
    };
    const Case cases[] = {
        {"one cell", [](plat::TextScreen& t) { t.at(10, 5).code = 'x'; }, 1, 1,
         "\x1b[5;10H\x1b[0;37;40mx\x1b[0m\x1b[1;1H"},
        {"a run of neighbours in one colour: one move, one colour",
         [](plat::TextScreen& t) {
             t.at(3, 2) = {'a', 0x0C};
             t.at(4, 2) = {'b', 0x0C};
         },
         1, 1, "\x1b[2;3H\x1b[0;91;40mab\x1b[0m\x1b[1;1H"},
        {"two runs, two colours",
         [](plat::TextScreen& t) {
             t.at(3, 2) = {'a', 0x0C};
             t.at(70, 25) = {'b', 0x81};  // blinking blue
         },
         1, 1, "\x1b[2;3H\x1b[0;91;40ma\x1b[25;70H\x1b[0;34;40;5mb\x1b[0m\x1b[1;1H"},
        {"the cursor ends where the program's is: no move back", [](plat::TextScreen& t) { t.at(1, 1).code = 'q'; }, 2,
         1, "\x1b[1;1H\x1b[0;37;40mq\x1b[0m"},
        {"only the cursor", [](plat::TextScreen&) {}, 40, 12, "\x1b[12;40H"},
        {"the same cells written again", [](plat::TextScreen& t) { t.at(1, 1) = plat::TextCell{}; }, 1, 1, ""},
        // A change in the last column leaves the terminal's cursor pending
        // past it; the program's cursor after it is moved to for real.
        {"the last column", [](plat::TextScreen& t) { t.at(80, 3).code = 'z'; }, 81 - 80, 4,
         "\x1b[3;80H\x1b[0;37;40mz\x1b[0m\x1b[4;1H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::TerminalPainter painter;
        plat::TextScreen text = blank();
        painter.paint(text, 1, 1);
        c.change(text);
        EXPECT_EQ(painter.paint(text, c.cursorColumn, c.cursorRow), c.bytes);
        EXPECT_EQ(painter.paint(text, c.cursorColumn, c.cursorRow), "");
    }
}

TEST(TerminalPainter, AfterTheSizeMessageOrForgettingItDrawsEverythingAgain) {
    plat::TerminalPainter painter;
    plat::TextScreen text = blank();
    painter.paint(text, 1, 1);
    EXPECT_EQ(painter.sizeMessage(60, 20), "\x1b[0m\x1b[H\x1b[2JThis needs a terminal of 80x25 or larger (now 60x20)");
    EXPECT_EQ(painter.sizeMessage(20, 5), "\x1b[0m\x1b[H\x1b[2JThis needs a termina");  // cut to the width
    EXPECT_FALSE(painter.known());
    const std::string again = painter.paint(text, 1, 1);
    EXPECT_EQ(again.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_GT(again.size(), 2000u);
    EXPECT_EQ(painter.paint(text, 1, 1), "");
    painter.forget();
    EXPECT_EQ(painter.paint(text, 1, 1), again);
}

// A banner of 20 cells on row 2 recolours every frame (60 a second) while
// row 4 is typed into, a cell a frame, and the cursor follows the typing.
struct Banner {
    plat::TextScreen text = blank();
    void frame(int i) {
        for (int c = 1; c <= 20; ++c) text.at(c, 2) = {'M', static_cast<std::uint8_t>(9 + i % 6)};
        text.at(1 + i % 80, 4) = {static_cast<std::uint8_t>('a' + i % 26), 7};
    }
};

constexpr std::uint64_t kFrame = 16'667;  // microseconds

TEST(TerminalPainter, CalmRepaintsRecolouredCellsThreeTimesASecondAndTypingAtOnce) {
    for (const bool calm : {false, true}) {
        SCOPED_TRACE(calm ? "calm" : "not calm");
        plat::TerminalPainter painter;
        painter.setCalm(calm);
        Banner banner;
        banner.frame(0);
        painter.paint(banner.text, 2, 4, 0);
        int repaints = 0;
        for (int i = 1; i <= 120; ++i) {
            banner.frame(i);
            const int column = 1 + i % 80;
            const std::string bytes = painter.paint(banner.text, column + 1, 4, static_cast<std::uint64_t>(i) * kFrame);
            if (bytes.find("\x1b[2;1H") != std::string::npos) ++repaints;
            // The typed letter and the cursor after it go out in every paint.
            const std::string typed =
                "\x1b[4;" + std::to_string(column) + "H\x1b[0;37;40m" + std::string(1, static_cast<char>('a' + i % 26));
            ASSERT_NE(bytes.find(typed), std::string::npos) << "frame " << i;
            EXPECT_EQ(painter.cursorColumn(), column + 1);
        }
        // Two seconds of frames.
        if (calm) {
            EXPECT_GE(repaints, 5);
            EXPECT_LE(repaints, 6);
        } else {
            EXPECT_EQ(repaints, 120);
        }
    }
}

TEST(TerminalPainter, CalmHeldColoursShowOnceTheyMayAndNewCharactersNeverWait) {
    plat::TerminalPainter painter;
    painter.setCalm(true);
    plat::TextScreen text = blank();
    text.at(1, 1) = {'A', 0x0E};
    painter.paint(text, 1, 1, 0);
    text.at(1, 1).attribute = 0x0C;  // a recolouring: the first shows at once
    EXPECT_EQ(painter.paint(text, 1, 1, 10'000), "\x1b[1;1H\x1b[0;91;40mA\x1b[0m\x1b[1;1H");
    EXPECT_FALSE(painter.holding());
    text.at(1, 1).attribute = 0x0A;  // the next, too soon: held
    EXPECT_EQ(painter.paint(text, 1, 1, 20'000), "");
    EXPECT_TRUE(painter.holding());
    EXPECT_EQ(painter.heldUntil(), 10'000 + plat::kCalmRecolourSpacingMicroseconds);
    // Another character in a new colour is not a recolouring: it goes out,
    // while the held cell still waits.
    text.at(2, 1) = {'B', 0x0A};
    EXPECT_EQ(painter.paint(text, 3, 1, 30'000), "\x1b[1;2H\x1b[0;92;40mB\x1b[0m");
    EXPECT_TRUE(painter.holding());
    // A character changed in place with its colour goes out at once too.
    text.at(2, 1) = {'C', 0x0B};
    EXPECT_EQ(painter.paint(text, 3, 1, 40'000), "\x1b[1;2H\x1b[0;96;40mC\x1b[0m");
    // Once it may, the held colour shows with nothing else changed.
    EXPECT_EQ(painter.paint(text, 3, 1, painter.heldUntil()), "\x1b[1;1H\x1b[0;92;40mA\x1b[0m\x1b[1;3H");
    EXPECT_FALSE(painter.holding());
    EXPECT_EQ(painter.paint(text, 3, 1, painter.heldUntil() + 1), "");
    // After forgetting, everything is drawn, recoloured cells included.
    text.at(1, 1).attribute = 0x0F;
    painter.forget();
    const std::string all = painter.paint(text, 3, 1, painter.heldUntil() + 2);
    EXPECT_NE(all.find("\x1b[0;97;40mA"), std::string::npos);
    EXPECT_FALSE(painter.holding());
}

}  // namespace
