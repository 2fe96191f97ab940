#pragma once
// Turning the screen into RGB pixels, for windows and PNG output alike.
#include <cstdint>
#include <vector>

#include "platform/screen/screen.h"

namespace plat {

inline constexpr int kTextPixelWidth = kTextColumns * kTextCellWidth;  // 720
inline constexpr int kTextPixelHeight = kTextRows * kTextCellHeight;   // 400

// The graphics framebuffer as 640x480 0x00RRGGBB pixels.
void renderGraphics(const Framebuffer& fb, std::uint32_t* out);

// The text console as 720x400 0x00RRGGBB pixels: the 8x16 font in 9-dot cells.
// blinkVisible: whether blinking characters are shown in this phase.
void renderText(const TextScreen& text, bool blinkVisible, std::uint32_t* out);

// The text cursor over a 720x400 text picture, as a window shows it in its
// visible phase: the foreground colour of its cell on the cell's two lowest
// lines, all nine dots wide.
void renderCursor(const Screen& screen, std::uint32_t* out);

// Whatever the screen shows now: width and height are set to 640x480 or 720x400.
void renderScreen(const Screen& screen, bool blinkVisible, std::vector<std::uint32_t>& out, int& width, int& height);

}  // namespace plat
