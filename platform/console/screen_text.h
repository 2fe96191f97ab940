#pragma once
// The text console as UTF-8 text, for hosts and tools that show or save it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace plat {

// The UTF-8 text of a code's glyph; code 0 (no glyph) is a space.
std::string glyphUtf8(std::uint8_t code);

// One row (1-25) of the text console as UTF-8, trailing blanks (spaces and
// code 0) left out.
std::string textRowUtf8(const TextScreen& text, int row);

// What a person reading the screen aloud is given: the text console's 25
// rows (trailing blanks left out), or on the graphics screen the strings
// still in view, one a line in reading order.
std::vector<std::string> readableLines(const Screen& screen);

}  // namespace plat
