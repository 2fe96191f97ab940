#pragma once
// The CP437 character set of the console, mapped through Unicode.
#include <cstdint>

namespace plat {

// The Unicode code point of a CP437 code. Codes 1-31 and 127 map to their
// glyphs (smileys, arrows, ...), 0 to U+0000 and 255 to U+00A0.
char32_t cp437ToUnicode(std::uint8_t code);

}  // namespace plat
