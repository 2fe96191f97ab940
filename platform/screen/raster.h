#pragma once
// Rasterizer of the graphics surface: draws into an indexed framebuffer and
// clips everything to it. Coordinates are the 16-bit values the programs
// computed, widened to int; anything off the screen, however far, is clipped.
#include <cstdint>
#include <string_view>

#include "platform/screen/colours.h"
#include "platform/screen/screen.h"

namespace plat {

// Drawing settings of the graphics surface (the defaults after InitGraph).
struct DrawState {
    std::uint8_t color = 15;  // colour number 0-15, already mapped
    std::uint16_t fillPattern = kSolidFill;
    std::uint8_t fillColor = 15;  // colour number 0-15, already mapped
};

// The 8x8 bit pattern of a fill style: row r, bit 7 is the leftmost pixel.
// Patterns are anchored to the screen: pixel (x, y) uses row y % 8, bit 7 - x % 8.
// Unknown patterns fill solid.
const std::uint8_t* fillPatternRows(std::uint16_t pattern);

// Rectangle between two opposite corners in either order, both included, in
// the fill pattern and colour; no outline.
void rasterBar(Framebuffer& fb, const DrawState& st, int x1, int y1, int x2, int y2);

// One-pixel line in the drawing colour, both end points included, clipped
// (never dropped) when partly off the screen.
void rasterLine(Framebuffer& fb, const DrawState& st, int x1, int y1, int x2, int y2);

// Circle outline of radius r in the drawing colour.
void rasterCircle(Framebuffer& fb, const DrawState& st, int x, int y, int r);

// Elliptic arc counter-clockwise from startDeg to endDeg (0 right, 90 up);
// an end below the start wraps through 360.
void rasterEllipseArc(Framebuffer& fb, const DrawState& st, int x, int y, int startDeg, int endDeg, int rx, int ry);

// Filled ellipse in the fill pattern and colour, outlined in the drawing colour.
void rasterFillEllipse(Framebuffer& fb, const DrawState& st, int x, int y, int rx, int ry);

// One pixel in colour c (already mapped to 0-15), if on the screen.
void rasterPixel(Framebuffer& fb, int x, int y, std::uint8_t c);

// Text in the drawing colour with the 8x8 font, top-left corner at (x, y),
// 8 pixels a character; only set glyph pixels are painted.
void rasterText(Framebuffer& fb, const DrawState& st, int x, int y, std::string_view text);

}  // namespace plat
