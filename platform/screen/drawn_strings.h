#pragma once
// The strings a program drew on the graphics screen that are still in view,
// so that a graphics screen can be read as text (a screen reader, a test).
// A string counts as in view while the pixels of its box are still those it
// left there and at least one of its glyph pixels differs from the rest of
// the box: drawing over it, clearing it or drawing it again in the
// background's colour takes it out of view.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace plat {

// Notes a string just drawn at (x, y) in `colour` with the 8x8 font; call it
// after the string is on `screen.graphics`. Keeps the list small: strings out
// of view are dropped once it grows, and a string drawn again at the same
// place replaces its older copy.
void noteDrawnString(Screen& screen, int x, int y, std::string_view text, std::uint8_t colour);

// Forgets every string (the screen was cleared).
void forgetDrawnStrings(Screen& screen);

struct VisibleString {
    int x = 0;  // where its first character that is not a space shows
    int y = 0;
    std::uint8_t colour = 0;
    std::string text;  // UTF-8, spaces at either end trimmed
    bool operator==(const VisibleString&) const = default;
};

// The strings in view, in reading order: top to bottom, then left to right.
std::vector<VisibleString> visibleStrings(const Screen& screen);

// One line a string: "X Y COLOUR TEXT", in reading order.
std::string visibleStringsDump(const Screen& screen);

}  // namespace plat
