// The font generator's reading of PSF and Unifont files and its choice of
// glyphs, on small hand-made fonts.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/console/cp437.h"
#include "platform/fonts/font_build.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fontgen::FontError;
using fontgen::PsfFont;

// A PSF1 font of 256 glyphs of `height` rows: glyph i has every row equal to
// i, and `table[i]` lists its code points (0xFFFE starts sequences).
Bytes psf1(int height, const std::map<int, std::vector<std::uint16_t>>& table, bool withTable = true) {
    // The header is the two magic bytes, a mode byte whose bit 0x02 says a Unicode table follows
    // the glyphs, and the bytes per glyph, which equal the height because a PSF1 row is one byte.
    Bytes d{0x36, 0x04, static_cast<std::uint8_t>(withTable ? 0x02 : 0x00), static_cast<std::uint8_t>(height)};
    for (int i = 0; i < 256; ++i)
        for (int r = 0; r < height; ++r) d.push_back(static_cast<std::uint8_t>(i));
    if (!withTable) return d;
    // Glyphs missing from `table` still get an entry holding just the terminator, since entries
    // are matched to glyphs by position. An empty `table` therefore adds 512 bytes.
    for (int i = 0; i < 256; ++i) {
        auto it = table.find(i);
        if (it != table.end()) {
            for (std::uint16_t v : it->second) {
                // Values go low byte first: 0x0391 is stored as 91 03.
                d.push_back(static_cast<std::uint8_t>(v & 0xFF));
                d.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
        // 0xFFFF ends a glyph's entry.
        d.push_back(0xFF);
        d.push_back(0xFF);
    }
    return d;
}

// Appends `v` low byte first, the order of PSF2 header fields: 0x864AB572 becomes 72 B5 4A 86.
void put32(Bytes& d, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) d.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A PSF2 font of `count` glyphs, `width` x `height`; row r of glyph i is the
// bytes (i + r, 0xAA, ...); `table` holds each glyph's raw UTF-8 entry.
Bytes psf2(std::uint32_t count, std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& table) {
    // Rows are padded to whole bytes: width 12 gives 19 / 8 = 2 bytes, width 8 gives 1.
    const std::uint32_t rowBytes = (width + 7) / 8;
    Bytes d;
    // Eight 32-bit fields in fixed order: magic, version, header size, flags, glyph count, bytes
    // per glyph, height, width. The malformed-file test patches them by byte offset (flags at 12,
    // count at 16, height at 24), so reordering them breaks it.
    put32(d, 0x864AB572u);
    put32(d, 0);
    put32(d, 32);
    put32(d, 1);
    put32(d, count);
    put32(d, rowBytes * height);
    put32(d, height);
    put32(d, width);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t r = 0; r < height; ++r) {
            d.push_back(static_cast<std::uint8_t>(i + r));
            for (std::uint32_t k = 1; k < rowBytes; ++k) d.push_back(0xAA);
        }
    }
    // Nothing compares `table` with `count`; a caller that wants a well-formed font passes one
    // entry per glyph. 0xFF can end an entry because it never occurs in UTF-8.
    for (const Bytes& entry : table) {
        d.insert(d.end(), entry.begin(), entry.end());
        d.push_back(0xFF);
    }
    return d;
}

TEST(Psf, Version1MapsCodePointsToGlyphsAndSkipsSequences) {
    const auto f =
        fontgen::parsePsf(psf1(8, {{65, {0x0041, 0x0391}},                  // A and Greek Alpha
                                   {66, {0x0042, 0xFFFE, 0x0043, 0x0301}},  // B, then the sequence C + accent
                                   {67, {0x0043, 0x0041}}}),                // C; a later A loses
                          "one.psf");
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 8);
    ASSERT_EQ(f.glyphs.size(), 256u);
    // Parentheses matter here: Bytes(8, 200) is eight rows of 200, while braces would make a
    // two-byte vector.
    EXPECT_EQ(f.glyphs[200], Bytes(8, 200));
    EXPECT_EQ(f.glyphOf.at(0x41), 65u);
    EXPECT_EQ(f.glyphOf.at(0x391), 65u);
    EXPECT_EQ(f.glyphOf.at(0x42), 66u);
    EXPECT_EQ(f.glyphOf.at(0x43), 67u) << "a code point inside a sequence is not the glyph's own";
    EXPECT_EQ(f.glyphOf.count(0x301), 0u);
    // The four are 0x41, 0x391, 0x42 and 0x43. The repeated 0x41 under glyph 67 adds nothing, nor
    // does the sequence under glyph 66.
    EXPECT_EQ(f.glyphOf.size(), 4u);

    Bytes big = psf1(16, {});
    // Bit 0x01 doubles the glyph count and 0x02 keeps the table, so the data needs both a second
    // block of glyphs and more table entries to stay well formed.
    big[2] = 0x03;  // 512 glyphs
    // Offset 4 + 256 * 16 = 4100 is the end of the first 256 glyphs, so glyphs 256 to 511 are all
    // 0x5A and the table moves up behind them.
    big.insert(big.begin() + 4 + 256 * 16, 256 * 16, 0x5A);
    // 512 bytes of 0xFF are 256 more two-byte terminators, the empty entries of the added glyphs.
    big.insert(big.end(), 512, 0xFF);
    const auto g = fontgen::parsePsf(big, "big.psf");
    EXPECT_EQ(g.glyphs.size(), 512u);
    EXPECT_EQ(g.glyphs[300], Bytes(16, 0x5A));
}

TEST(Psf, Version2ReadsUtf8TableAndKeepsTheLeftEightColumns) {
    const auto f = fontgen::parsePsf(psf2(3, 12, 2,
                                          {{'A', 0xC3, 0x87},        // A, U+00C7
                                           {0xE2, 0x95, 0x94},       // U+2554
                                           {0xF0, 0x9F, 0x98, 0x80,  // U+1F600, then a sequence
                                            0xFE, 'e', 0xCC, 0x81}}),
                                     "two.psf");
    EXPECT_EQ(f.width, 12);
    EXPECT_EQ(f.height, 2);
    // Glyph 2 is stored as 02 AA 03 AA. Only the first byte of each row is kept, although `width`
    // still reports the file's 12.
    EXPECT_EQ(f.glyphs[2], (Bytes{2, 3}));
    EXPECT_EQ(f.glyphOf.at(U'A'), 0u);
    EXPECT_EQ(f.glyphOf.at(0xC7), 0u);
    EXPECT_EQ(f.glyphOf.at(0x2554), 1u);
    EXPECT_EQ(f.glyphOf.at(0x1F600), 2u);
    // 0xFE starts a sequence in a PSF2 table, so the e and its accent after it are not mapped
    // singly.
    EXPECT_EQ(f.glyphOf.count(U'e'), 0u);
}

// Each bad file is a small font with one thing wrong, so the message can be tied to that fault. An
// exception other than FontError is not caught here and fails the test.
TEST(Psf, MalformedFilesAreRejectedWithTheirName) {
    Bytes good1 = psf1(8, {{65, {0x41}}});
    Bytes good2 = psf2(2, 8, 8, {{'A'}, {'B'}});
    Bytes noTable2 = good2;
    noTable2[12] = 0;
    Bytes zeroHeight2 = good2;
    zeroHeight2[24] = 0;
    Bytes hugeCount2 = good2;
    // Byte 19 is the top byte of the count, turning 2 into 0x7F000002. At 8 bytes a glyph that
    // claims about 17 thousand million bytes, and the answer must still be a FontError.
    hugeCount2[19] = 0x7F;
    // 0xE2 announces two continuation bytes, but 'A' is not one.
    Bytes badUtf8 = psf2(1, 8, 8, {{0xE2, 'A', 'B'}});
    Bytes strayByte = psf2(1, 8, 8, {{0x80}});
    struct Case {
        const char* what;
        Bytes data;
        const char* message;
    };
    // The cuts fall in chosen places: byte 1000 is inside the glyphs, which end at 4 + 2048 =
    // 2052; dropping 3 bytes leaves half a terminator; dropping 1 byte from the PSF2 font removes
    // the last entry's 0xFF.
    const Case cases[] = {
        {"empty", {}, "not a PSF font"},
        {"other magic", {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0}, "not a PSF font"},
        {"v1 without table", psf1(8, {}, false), "no Unicode table"},
        {"v1 glyphs cut", Bytes(good1.begin(), good1.begin() + 1000), "truncated glyph data"},
        {"v1 table cut", Bytes(good1.begin(), good1.end() - 3), "truncated Unicode table"},
        {"v1 zero height", {0x36, 0x04, 0x02, 0x00}, "bad glyph geometry"},
        {"v2 without table", noTable2, "no Unicode table"},
        {"v2 zero height", zeroHeight2, "bad glyph geometry"},
        {"v2 count past the end", hugeCount2, "truncated glyph data"},
        {"v2 table cut", Bytes(good2.begin(), good2.end() - 1), "truncated Unicode table"},
        {"v2 header cut", Bytes(good2.begin(), good2.begin() + 20), "truncated header"},
        {"v2 bad continuation", badUtf8, "bad UTF-8"},
        {"v2 stray continuation byte", strayByte, "bad UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            fontgen::parsePsf(c.data, "font.psf");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FontError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("font.psf"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
        }
    }
}

TEST(Unifont, ReadsWantedGlyphsNarrowsWideOnesAndRejectsBadLines) {
    std::istringstream hex(
        "0041:0000000018242442427E424242420000\n"
        "0042:00000000000000000000000000000000\n"  // not wanted
        "2554:" +
        std::string(60, '0') + "4002\r\n");  // wide: the last row has columns 1 and 14 set
    // Row 0x4002 has bits 14 and 1 set, which are columns 1 and 14 counted from the left. Joining
    // neighbouring columns gives 0x80 | 0x01 = 0x81. The line's \r must not count as a digit.
    const auto g = fontgen::parseUnifontHex(hex, "u.hex", {0x41, 0x2554});
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g.at(0x41)[4], 0x18);
    EXPECT_EQ(g.at(0x41)[9], 0x7E);
    EXPECT_EQ(g.at(0x2554)[15], 0x81) << "column pairs 0-1 and 14-15 become columns 0 and 7";
    EXPECT_EQ(g.at(0x2554)[14], 0x00);

    // The first line has the right 32 digits but one is not hexadecimal; the second is too short
    // for 16 rows.
    for (const char* bad : {"0041:00000000182424424X7E424242420000\n", "0041:0000\n"}) {
        std::istringstream in(bad);
        EXPECT_THROW(fontgen::parseUnifontHex(in, "u.hex", {0x41}), FontError) << bad;
    }
}

// A PSF font of 8-pixel-wide glyphs of `rows` rows; `glyphs` gives each glyph's
// code points and its fill byte (every row equal).
PsfFont font(const char* name, int rows, const std::vector<std::pair<std::vector<char32_t>, std::uint8_t>>& glyphs) {
    PsfFont f;
    f.name = name;
    f.width = 8;
    f.height = rows;
    for (const auto& [cps, fill] : glyphs) {
        // The index is taken before the glyph is pushed, so size() is the number it is about to
        // get. emplace keeps the first glyph listed for a code point.
        for (char32_t cp : cps) f.glyphOf.emplace(cp, f.glyphs.size());
        f.glyphs.push_back(Bytes(static_cast<std::size_t>(rows), fill));
    }
    return f;
}

// 256 fallback glyphs of 16 rows: glyph c has c on row 5 and nothing else.
std::vector<Bytes> fallback() {
    std::vector<Bytes> t(256, Bytes(16, 0));
    // The single marked row shows where row 5 lands when 16 rows are reduced to 8.
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)][5] = static_cast<std::uint8_t>(c);
    return t;
}

char32_t cp(int code) { return plat::cp437ToUnicode(static_cast<std::uint8_t>(code)); }

TEST(BuildFont, TakesEachCodeFromTheFirstFontThatTrulyDrawsIt) {
    // Only 'A' can come from this font. Codes 218 and 201 share a glyph, as do 16 and 26, 'B' is
    // blank, and codes 32 and 255 stay blank even though it fills them.
    const auto first = font("first.psf", 8,
                            {{{cp('A')}, 0x11},
                             {{cp(218), cp(201)}, 0x22},  // one glyph for ┌ and ╔: a stand-in
                             {{cp('B')}, 0x00},           // listed but blank
                             {{0x25B6, cp(26)}, 0x33},    // ▶ shared with →
                             {{cp(' '), cp(255)}, 0x44}});
    const auto second = font("second.psf", 8,
                             {{{cp('A'), cp('B')}, 0x55},  // A and B share: neither is used
                              {{cp(218)}, 0x66},
                              {{cp(201)}, 0x77},
                              {{0x25B6}, 0x88},  // ► only under its alternative
                              {{cp(26)}, 0x99},
                              {{cp('C')}, 0xAA}});
    // 'C' loses to the second font, and 224 is offered here but named in buildFont's last
    // argument, so its 0xDD must not appear.
    const auto third = font("third.psf", 8, {{{cp('B')}, 0xBB}, {{cp('C')}, 0xCC}, {{cp(224)}, 0xDD}});
    const auto f = fontgen::buildFont(8, {first, second, third}, fallback(), {cp(224)});
    // Row 3 tells the sources apart: the PSF glyphs fill every row, while a reduced fallback glyph
    // has its mark on row 2 and reads 0 here.
    const auto fill = [&](int code) { return f.glyphs[static_cast<std::size_t>(code)][3]; };
    EXPECT_EQ(fill('A'), 0x11) << "earlier font wins";
    EXPECT_EQ(fill(218), 0x66) << "stand-in skipped";
    EXPECT_EQ(fill(201), 0x77) << "stand-in skipped";
    EXPECT_EQ(fill('B'), 0xBB) << "blank and shared glyphs skipped";
    EXPECT_EQ(fill(16), 0x88) << "alternative code point";
    EXPECT_EQ(fill(26), 0x99);
    EXPECT_EQ(fill('C'), 0xAA);
    for (int blank : {0, 32, 255}) EXPECT_EQ(f.glyphs[static_cast<std::size_t>(blank)], Bytes(8, 0)) << blank;
    // Distrusted (224) and undrawn (here 'D') codes come from the fallback.
    EXPECT_EQ(f.glyphs[224], (Bytes{0, 0, 224, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.glyphs['D'], (Bytes{0, 0, 'D', 0, 0, 0, 0, 0}));
    // The seven are 'A', 'B', 'C', 16, 26, 201 and 218.
    EXPECT_EQ(f.fromPsf, 7);
    // 253 is the 256 codes less the blank 0, 32 and 255, which count as neither source.
    EXPECT_EQ(f.fromFallback.size(), 253u - 7u);
    EXPECT_EQ(f.fromFallback.front(), 1);
}

TEST(BuildFont, FallbackKeepsSeparateLinesAndSizesMustMatch) {
    // ≡ in the VGA 8x16 font: bars on rows 4, 7 and 10; a capital on rows 2-11,
    // a descender on rows 12-14.
    auto fb = fallback();
    // Clears the mark that fallback() left on row 5, which would otherwise show in the result.
    fb[240] = Bytes(16, 0);
    for (int r : {4, 7, 10}) fb[240][static_cast<std::size_t>(r)] = 0xFE;
    fb['E'] = Bytes(16, 0);
    // Each row holds its own number, so the reduced glyph reveals which rows were merged.
    for (int r = 2; r <= 11; ++r) fb['E'][static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(r);
    fb['q'] = Bytes(16, 0);
    for (int r = 12; r <= 14; ++r) fb['q'][static_cast<std::size_t>(r)] = 0x0C;

    const auto f8 = fontgen::buildFont(8, {}, fb);
    EXPECT_EQ(f8.glyphs[240], (Bytes{0, 0xFE, 0, 0xFE, 0, 0xFE, 0, 0})) << "the bars stay apart";
    // Rows 3 and 4, 6 and 7, and 9 and 10 are ORed together, and the others up to 11 stand alone.
    // That puts bar rows 4, 7 and 10 on rows 1, 3 and 5, with a gap between each.
    EXPECT_EQ(f8.glyphs['E'], (Bytes{2, 3 | 4, 5, 6 | 7, 8, 9 | 10, 11, 0})) << "capital on rows 0-6";
    EXPECT_EQ(f8.glyphs['q'][7], 0x0C) << "descender on the last row";
    EXPECT_EQ(f8.fromPsf, 0);

    const auto f16 = fontgen::buildFont(16, {}, fb);
    EXPECT_EQ(f16.glyphs[240], fb[240]);

    // The font has no glyphs, so its height alone must cause the refusal; the next case does the
    // same for width.
    EXPECT_THROW(fontgen::buildFont(8, {font("tall.psf", 16, {})}, fb), FontError);
    auto wide = font("wide.psf", 8, {});
    wide.width = 9;
    EXPECT_THROW(fontgen::buildFont(8, {wide}, fb), FontError);
    EXPECT_THROW(fontgen::buildFont(8, {}, std::vector<Bytes>(255, Bytes(16, 0))), FontError);
}

TEST(BuildFont, UnifontTableNeedsEveryDrawnCode) {
    std::map<char32_t, fontgen::Glyph16> unifont;
    // Codes 0 and 255 are left out and must not be missed. Space is given a fill of 32, which the
    // table must ignore.
    for (int code = 1; code < 255; ++code) unifont[cp(code)].fill(static_cast<std::uint8_t>(code));
    const auto t = fontgen::unifontTable(unifont);
    EXPECT_EQ(t[65], Bytes(16, 65));
    EXPECT_EQ(t[32], Bytes(16, 0)) << "space stays blank";
    // The error has to give both the code point and the CP437 code of the missing glyph.
    unifont.erase(cp(176));
    try {
        fontgen::unifontTable(unifont);
        ADD_FAILURE() << "missing glyph accepted";
    } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find("U+2591 (code 176)"), std::string::npos) << e.what();
    }
}

}  // namespace
