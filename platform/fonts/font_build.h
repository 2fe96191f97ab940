#pragma once
// The parts of the font generator that read font files and choose the glyph
// of each CP437 code. Pure functions on bytes and text, so that the tests can
// feed them small hand-made fonts; platform_fontgen (fontgen.cpp) does the
// file input and output.
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fontgen {

// A bad or unusable input file; the message names the file and the fault.
struct FontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bitmap console font: glyph rows keep the left 8 columns (bit 7 is the
// leftmost pixel), and each code point of the Unicode table names a glyph.
struct PsfFont {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> glyphs;
    std::map<char32_t, std::size_t> glyphOf;  // the first glyph listed for a code point
};

// Parses a PSF version 1 or 2 font (uncompressed bytes) with its Unicode
// table. Sequences of combining characters in the table are skipped. Throws
// FontError on anything malformed or truncated, and on a font without a
// Unicode table.
PsfFont parsePsf(const std::vector<std::uint8_t>& data, const std::string& name);

using Glyph16 = std::array<std::uint8_t, 16>;

// Reads the glyphs of the wanted code points from a GNU Unifont hex file
// ("XXXX:" and 32 or 64 hex digits a line). Double-width glyphs are narrowed
// to 8 columns by OR-ing column pairs. Throws FontError on a malformed glyph.
std::map<char32_t, Glyph16> parseUnifontHex(std::istream& in, const std::string& name,
                                            const std::set<char32_t>& wanted);

// The 256 glyphs of one generated font and where each came from.
struct BuiltFont {
    int rows = 0;
    std::vector<std::vector<std::uint8_t>> glyphs;  // 256 glyphs of `rows` rows
    std::vector<int> fromFallback;                  // codes no console font draws
    int fromPsf = 0;                                // how many codes came from the console fonts
};

// The Unifont glyph of every CP437 code (blank for 0, 32 and 255), as 256
// glyphs of 16 rows. Throws FontError when Unifont lacks one.
std::vector<std::vector<std::uint8_t>> unifontTable(const std::map<char32_t, Glyph16>& unifont);

// Builds the font of `rows` rows (8 or 16) for the CP437 codes. Codes 0, 32
// and 255 are blank. Every other code takes its glyph from the first of
// `fonts` that draws it: under its own code point or, for the pointers 16
// and 17, under the usual alternatives (U+25B6, U+25C0, ...). A font that
// gives two codes one glyph (a stand-in, such as a single-line corner for a
// double-line one) is not used for either, a blank glyph does not count, and
// codes whose code point is in `distrusted` are not taken from the fonts.
// Codes no font draws take their glyph from `fallback16` (256 glyphs of 16
// rows): as it is for 16 rows, mapped row by row onto 8 rows the way the VGA
// fonts' two sizes relate for 8 rows. Fonts must be 8 pixels wide and `rows`
// high.
BuiltFont buildFont(int rows, const std::vector<PsfFont>& fonts,
                    const std::vector<std::vector<std::uint8_t>>& fallback16,
                    const std::set<char32_t>& distrusted = {});

// The C++ source implementing platform/fonts/fonts.h with the two fonts.
std::string generateSource(const BuiltFont& font8, const BuiltFont& font16, const std::string& sources);

}  // namespace fontgen
