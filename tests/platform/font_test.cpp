// The generated fonts and the CP437 character table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"
#include "platform/fonts/fonts.h"

namespace {

struct Font {
    const char* name;
    const std::uint8_t* (*glyph)(std::uint8_t);
    int rows;
};
const Font kFonts[] = {{"8x8", plat::glyph8x8, 8}, {"8x16", plat::glyph8x16, 16}};

// Rows of the glyph that have a pixel set.
std::set<int> inkRows(const Font& f, std::uint8_t code) {
    std::set<int> rows;
    for (int r = 0; r < f.rows; ++r)
        if (f.glyph(code)[r]) rows.insert(r);
    return rows;
}

std::string glyphKey(const Font& f, std::uint8_t code) {
    return std::string(reinterpret_cast<const char*>(f.glyph(code)), static_cast<std::size_t>(f.rows));
}

TEST(Fonts, EveryCodeHasItsOwnDrawnGlyphAndBlanksAreBlank) {
    // Distinct glyphs for all drawn codes also catch stand-ins: a font file
    // that lists a double-line corner under its single-line glyph, or one
    // that draws a letter with another code's glyph.
    for (const Font& f : kFonts) {
        std::set<std::string> seen;
        for (int code = 1; code <= 254; ++code) {
            if (code == 32) continue;
            EXPECT_FALSE(inkRows(f, static_cast<std::uint8_t>(code)).empty()) << f.name << " code " << code;
            EXPECT_TRUE(seen.insert(glyphKey(f, static_cast<std::uint8_t>(code))).second)
                << f.name << ": code " << code << " repeats an earlier code's glyph";
        }
        for (const std::uint8_t code : {std::uint8_t{0}, std::uint8_t{32}, std::uint8_t{255}})
            EXPECT_TRUE(inkRows(f, code).empty()) << f.name << " code " << int(code);
    }
}

// Widths of the runs of set pixels in the rows of a glyph.
std::vector<int> runWidths(const Font& f, std::uint8_t code) {
    std::vector<int> widths;
    for (int r = 0; r < f.rows; ++r) {
        int run = 0;
        for (int c = 0; c <= 8; ++c) {
            if (c < 8 && (f.glyph(code)[r] & (0x80 >> c))) {
                ++run;
            } else if (run) {
                widths.push_back(run);
                run = 0;
            }
        }
    }
    return widths;
}

TEST(Fonts, LettersHaveThePcsHeavyStrokesAcrossTheCell) {
    for (const Font& f : kFonts) {
        // Strokes two pixels wide: a thin font has one-pixel runs nearly everywhere.
        int runs = 0, thin = 0;
        for (int code = 'A'; code <= 'Z'; ++code) {
            for (int w : runWidths(f, static_cast<std::uint8_t>(code))) {
                ++runs;
                thin += w == 1;
            }
        }
        EXPECT_LT(thin * 10, runs) << f.name << ": " << thin << " of " << runs
                                   << " runs in capitals are one pixel wide";
        // Capitals use seven of the eight columns, leaving the last as the gap.
        for (char ch : std::string("KMNWX")) {
            std::uint8_t cols = 0;
            for (int r = 0; r < f.rows; ++r) cols |= f.glyph(static_cast<std::uint8_t>(ch))[r];
            EXPECT_EQ(cols, 0xFE) << f.name << " '" << ch << "'";
        }
    }
}

TEST(Fonts, GlyphsSitTheRightWayUp) {
    for (const Font& f : kFonts) {
        const int mid = f.rows / 2;
        // Capitals stand on the middle rows and leave the last rows to
        // descenders ('p' reaches below 'A'); in the 8x8 font they start at
        // the top row, as the PC's did.
        const auto a = inkRows(f, 'A');
        EXPECT_EQ(*a.begin(), f.rows == 8 ? 0 : 2) << f.name;
        EXPECT_LT(*a.rbegin(), f.rows - 1) << f.name;
        EXPECT_GT(*inkRows(f, 'p').rbegin(), *a.rbegin()) << f.name;
        EXPECT_TRUE(a.count(mid - 1) && a.count(mid)) << f.name;
        // The underscore lies below the middle, the caret above it.
        EXPECT_GT(*inkRows(f, '_').begin(), mid) << f.name;
        EXPECT_LT(*inkRows(f, '^').rbegin(), mid) << f.name;
        // '-' is one flat run in the middle rows.
        const auto dash = inkRows(f, '-');
        EXPECT_EQ(dash.size(), 1u) << f.name;
        EXPECT_GT(*dash.begin(), 1) << f.name;
        EXPECT_LT(*dash.begin(), f.rows - 2) << f.name;
        // The left edge of the cell is bit 7: 'L' has its stem at the left.
        int left = 0, right = 0;
        for (int r = 0; r < f.rows; ++r) {
            left += __builtin_popcount(f.glyph('L')[r] & 0xF0);
            right += __builtin_popcount(f.glyph('L')[r] & 0x0F);
        }
        EXPECT_GT(left, right) << f.name;
    }
    // The full block and the box lines fill the cell so that they join up.
    for (const Font& f : kFonts) {
        for (int r = 0; r < f.rows; ++r) {
            EXPECT_EQ(f.glyph(219)[r], 0xFF) << f.name << " full block, row " << r;
            EXPECT_TRUE(f.glyph(196)[r] == 0 || f.glyph(196)[r] == 0xFF) << f.name << " horizontal line, row " << r;
            EXPECT_EQ(f.glyph(179)[r], f.glyph(179)[0]) << f.name << " vertical line, row " << r;
            EXPECT_NE(f.glyph(197)[r], 0) << f.name << " cross, row " << r;
        }
        EXPECT_EQ(inkRows(f, 196).size(), 1u) << f.name;
        EXPECT_EQ(__builtin_popcount(f.glyph(179)[0]), 2) << f.name << ": a two-pixel vertical line";
    }
}

TEST(Cp437, MapsEveryCodeToItsOwnCodePoint) {
    struct Case {
        int code;
        char32_t cp;
    };
    const Case cases[] = {
        {0, 0x0000},   {1, 0x263A},   {3, 0x2665},   {15, 0x263C},  {16, 0x25BA},  {24, 0x2191},  {31, 0x25BC},
        {32, 0x0020},  {65, 0x0041},  {126, 0x007E}, {127, 0x2302}, {128, 0x00C7}, {155, 0x00A2}, {158, 0x20A7},
        {159, 0x0192}, {176, 0x2591}, {179, 0x2502}, {196, 0x2500}, {201, 0x2554}, {219, 0x2588}, {223, 0x2580},
        {224, 0x03B1}, {225, 0x00DF}, {227, 0x03C0}, {236, 0x221E}, {248, 0x00B0}, {254, 0x25A0}, {255, 0x00A0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.cp) << "code " << c.code;
    std::set<char32_t> all;
    for (int code = 0; code < 256; ++code) all.insert(plat::cp437ToUnicode(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(all.size(), 256u);
}

TEST(Cp437, Utf8EncodesEveryLength) {
    EXPECT_EQ(plat::utf8(U'A'), "A");
    EXPECT_EQ(plat::utf8(0x00C7), "\xC3\x87");
    EXPECT_EQ(plat::utf8(0x2591), "\xE2\x96\x91");
    EXPECT_EQ(plat::utf8(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(plat::utf8(0), std::string(1, '\0'));
    EXPECT_EQ(plat::utf8(0xD800), "\xEF\xBF\xBD") << "a lone surrogate is not encoded";
}

}  // namespace
