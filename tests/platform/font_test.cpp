// The generated fonts and the CP437 character table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/fonts.h"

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

TEST(Fonts, PrintableGlyphsAreDrawnAndDistinctAndBlanksAreBlank) {
    for (const Font& f : kFonts) {
        std::set<std::string> seen;
        for (int code = 33; code <= 126; ++code) {
            EXPECT_FALSE(inkRows(f, static_cast<std::uint8_t>(code)).empty()) << f.name << " code " << code;
            seen.insert(glyphKey(f, static_cast<std::uint8_t>(code)));
        }
        EXPECT_EQ(seen.size(), 94u) << f.name << ": every printable character has its own glyph";
        for (int code = 128; code <= 254; ++code)
            EXPECT_FALSE(inkRows(f, static_cast<std::uint8_t>(code)).empty()) << f.name << " code " << code;
        for (std::uint8_t code : {0, 32, 255}) EXPECT_TRUE(inkRows(f, code).empty()) << f.name << " code " << int(code);
    }
}

TEST(Fonts, GlyphsSitTheRightWayUp) {
    for (const Font& f : kFonts) {
        const int mid = f.rows / 2;
        // Capitals stand in the middle of the cell, with space above and below.
        const auto a = inkRows(f, 'A');
        EXPECT_GT(*a.begin(), 0) << f.name;
        EXPECT_LT(*a.rbegin(), f.rows - 1) << f.name;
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
    // The console font's full block and box lines fill the cell so they join up.
    for (int r = 0; r < 16; ++r) EXPECT_EQ(plat::glyph8x16(219)[r], 0xFF) << "row " << r;
    EXPECT_EQ(inkRows(kFonts[1], 196).size(), 1u);
    for (int r = 0; r < 16; ++r) EXPECT_TRUE(plat::glyph8x16(196)[r] == 0 || plat::glyph8x16(196)[r] == 0xFF);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(plat::glyph8x16(179)[r], plat::glyph8x16(179)[0]) << "vertical line, row " << r;
}

TEST(Cp437, MapsEveryCodeToItsOwnCodePoint) {
    struct Case {
        int code;
        char32_t cp;
    };
    const Case cases[] = {
        {0, 0x0000},   {1, 0x263A},   {3, 0x2665},   {15, 0x263C},  {16, 0x25BA},  {24, 0x2191},
        {31, 0x25BC},  {32, 0x0020},  {65, 0x0041},  {126, 0x007E}, {127, 0x2302}, {128, 0x00C7},
        {155, 0x00A2}, {158, 0x20A7}, {159, 0x0192}, {176, 0x2591}, {179, 0x2502}, {196, 0x2500},
        {201, 0x2554}, {219, 0x2588}, {223, 0x2580}, {224, 0x03B1}, {225, 0x00DF}, {227, 0x03C0},
        {236, 0x221E}, {248, 0x00B0}, {254, 0x25A0}, {255, 0x00A0},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.cp) << "code " << c.code;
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
