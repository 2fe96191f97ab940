#pragma once
// Bitmap fonts for the 256 character codes (CP437), generated at build time
// from Debian's VGA-style console fonts: the 8x16 console font and the 8x8
// graphics font, each glyph using the whole 8-pixel width of its cell.
#include <cstdint>

namespace plat {

// 8 rows of the 8x8 glyph of a code; bit 7 of each row is the leftmost pixel.
const std::uint8_t* glyph8x8(std::uint8_t code);

// 16 rows of the 8x16 console glyph of a code; bit 7 is the leftmost pixel.
const std::uint8_t* glyph8x16(std::uint8_t code);

}  // namespace plat
