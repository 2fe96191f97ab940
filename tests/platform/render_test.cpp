// Turning the framebuffer and the text console into RGB pixels.
#include "platform/output/render.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fonts/fonts.h"
#include "platform/screen/palette.h"

namespace {

TEST(Render, GraphicsPixelsTakeThePaletteColourOfTheirLowFourBits) {
    auto fb = std::make_unique<plat::Framebuffer>();
    // Going on to 31 sets bit 4 as well: the value 20 must show the colour of entry 4.
    for (int c = 0; c < 32; ++c) fb->set(c, 7, static_cast<std::uint8_t>(c));
    fb->set(639, 479, 0xFF);
    // The filler is not an expected colour, so a pixel that renderGraphics skipped is noticed,
    // including the untouched black one at index 0.
    std::vector<std::uint32_t> out(640 * 480, 0xDEADBEEF);
    plat::renderGraphics(*fb, out.data());
    for (int c = 0; c < 32; ++c) EXPECT_EQ(out[7 * 640 + c], plat::kPalette[c & 15]) << "colour " << c;
    // The loop compares against kPalette itself, so a few literal colours are needed to pin down
    // the table's contents.
    EXPECT_EQ(out[7 * 640 + 4], 0xAA0000u);
    EXPECT_EQ(out[7 * 640 + 6], 0xAA5500u) << "brown";
    EXPECT_EQ(out[639 * 1 + 479 * 640], 0xFFFFFFu);
    EXPECT_EQ(out[0], 0u);
}

// The 9x16 pixels of text cell (column, row), counting from 1.
std::vector<std::uint32_t> cellPixels(const std::vector<std::uint32_t>& out, int column, int row) {
    std::vector<std::uint32_t> px;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 9; ++c)
            px.push_back(out[static_cast<std::size_t>(((row - 1) * 16 + r) * 720 + (column - 1) * 9 + c)]);
    }
    return px;
}

// A cell of a code whose ninth dot is the background (not a line-drawing one).
std::vector<std::uint32_t> expectedCell(std::uint8_t code, std::uint32_t fg, std::uint32_t bg) {
    std::vector<std::uint32_t> px;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 8; ++c) px.push_back((plat::glyph8x16(code)[r] & (0x80 >> c)) ? fg : bg);
        px.push_back(bg);
    }
    return px;
}

TEST(Render, TextCellsUseTheirGlyphForegroundBackgroundAndBlink) {
    auto text = std::make_unique<plat::TextScreen>();
    text->at(1, 1) = {'A', 0x1E};    // yellow on blue
    text->at(80, 25) = {'Z', 0x4F};  // white on red, bottom right
    text->at(40, 12) = {'B', 0xCA};  // blinking light green on red
    text->at(41, 12) = {'C', 0x7C};  // background uses only bits 4-6
    std::vector<std::uint32_t> out(720 * 400);
    for (bool visible : {true, false}) {
        plat::renderText(*text, visible, out.data());
        EXPECT_EQ(cellPixels(out, 1, 1), expectedCell('A', 0xFFFF55, 0x0000AA));
        EXPECT_EQ(cellPixels(out, 80, 25), expectedCell('Z', 0xFFFFFF, 0xAA0000));
        EXPECT_EQ(cellPixels(out, 41, 12), expectedCell('C', 0xFF5555, 0xAAAAAA));
        EXPECT_EQ(cellPixels(out, 40, 12),
                  visible ? expectedCell('B', 0x55FF55, 0xAA0000) : expectedCell(' ', 0, 0xAA0000))
            << "blink phase " << visible;
        EXPECT_EQ(cellPixels(out, 2, 1), expectedCell(' ', 0xAAAAAA, 0)) << "a default cell is blank black";
    }
}

TEST(Render, ScreenPicksTheVisibleModeAndItsSize) {
    auto screen = std::make_unique<plat::Screen>();
    screen->graphics.set(5, 450, 14);
    screen->text.at(1, 1) = {219, 0x02};
    std::vector<std::uint32_t> out;
    int w = 0, h = 0;
    screen->mode = plat::DisplayMode::Graphics;
    plat::renderScreen(*screen, true, out, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_EQ(out.size(), 640u * 480u);
    EXPECT_EQ(out[450 * 640 + 5], 0xFFFF55u);
    screen->mode = plat::DisplayMode::Text;
    plat::renderScreen(*screen, true, out, w, h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 400);
    ASSERT_EQ(out.size(), 720u * 400u);
    EXPECT_EQ(out[0], 0x00AA00u) << "the full block in green";
    EXPECT_EQ(out[8], 0x00AA00u) << "its ninth dot too";
    EXPECT_EQ(out[399 * 720 + 719], 0u);
}

// The line-drawing codes 0xC0-0xDF repeat their eighth dot in the ninth, so a
// row of them is unbroken; every other code leaves the ninth dot to the
// background, so letters and shades keep a gap between cells. Each case
// lights its eighth column, where the two rules differ.
TEST(Render, OnlyLineDrawingCodesFillTheNinthDot) {
    struct Case {
        std::uint8_t code;
        bool joins;
    };
    const Case cases[] = {
        {0xC4, true},   // horizontal line
        {0xCD, true},   // double horizontal line
        {0xC0, true},   // first of the range: corner
        {0xDB, true},   // full block
        {0xDF, true},   // last of the range: upper half block
        {0xB2, false},  // dark shade, just below the range
        {0xEC, false},  // infinity, above it
        {'_', false},   // an underscore: a row of them keeps its gaps
        {0x08, false},  // inverse bullet, lit on every line
    };
    auto text = std::make_unique<plat::TextScreen>();
    std::vector<std::uint32_t> out(720 * 400);
    for (const Case& c : cases) {
        text->at(10, 5) = {c.code, 0x1E};
        plat::renderText(*text, true, out.data());
        const auto px = cellPixels(out, 10, 5);
        int litEighth = 0;
        for (int r = 0; r < 16; ++r) {
            const std::uint32_t eighth = px[static_cast<std::size_t>(r * 9 + 7)];
            const std::uint32_t ninth = px[static_cast<std::size_t>(r * 9 + 8)];
            litEighth += eighth == 0xFFFF55;
            EXPECT_EQ(ninth, c.joins ? eighth : 0x0000AAu) << "code " << int{c.code} << " line " << r;
        }
        EXPECT_GT(litEighth, 0) << "code " << int{c.code} << " shows nothing in its eighth column";
    }
}

TEST(Render, TheCursorCoversAllNineDots) {
    auto screen = std::make_unique<plat::Screen>();
    screen->text.at(3, 2) = {'x', 0x1E};
    screen->cursorColumn = 3;
    screen->cursorRow = 2;
    std::vector<std::uint32_t> out(720 * 400, 0);
    plat::renderCursor(*screen, out.data());
    for (int x = 17; x <= 27; ++x) {
        const bool inCell = x >= 18 && x < 27;
        EXPECT_EQ(out[static_cast<std::size_t>((16 + 15) * 720 + x)], inCell ? 0xFFFF55u : 0u) << "x " << x;
    }
}

}  // namespace
