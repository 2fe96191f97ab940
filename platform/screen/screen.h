#pragma once
// What the display shows: the 640x480 graphics framebuffer, the 80x25 text
// console and which of the two is visible. The platform writes it; backends
// read it to present a picture.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
// Text as the VGA shows it: cells 9 dots wide and 16 lines high, from an
// 8-dot font. The ninth dot is the cell's background, except for the
// line-drawing codes 0xC0-0xDF, which repeat their eighth dot so that their
// lines join the next cell.
inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextCellHeight = 16;
constexpr bool repeatsEighthDot(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// Indexed framebuffer: one colour number 0-15 per pixel, top row first.
struct Framebuffer {
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
    void set(int x, int y, std::uint8_t c) { pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = c; }
    void fill(std::uint8_t c) { pixels.fill(c); }
};

// A text attribute: the low four bits are the foreground colour, bits 4-6 the
// background colour, bit 7 makes the character blink.
inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kBackgroundBits = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black

constexpr std::uint8_t foregroundOf(std::uint8_t attribute) { return attribute & kForegroundBits; }
constexpr std::uint8_t backgroundOf(std::uint8_t attribute) {
    return static_cast<std::uint8_t>((attribute & kBackgroundBits) >> 4);
}
constexpr bool blinks(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// One cell of the text console.
struct TextCell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = kDefaultAttribute;
    bool operator==(const TextCell&) const = default;
};

struct TextScreen {
    std::array<TextCell, kTextColumns * kTextRows> cells{};

    // column and row count from 1, as the console's cursor does.
    TextCell& at(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)]; }
    const TextCell& at(int column, int row) const {
        return cells[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)];
    }
};

enum class DisplayMode { Text, Graphics };

// A string drawn on the graphics screen with OutTextXY, kept so that the
// screen can be read as text (platform/screen/drawn_strings.h). Its box is
// the part of its 8-pixel-high run of cells that lies on the screen, and
// `boxPixels` what the box showed right after the drawing: while the box
// still shows that, the string is in view.
struct DrawnString {
    int x = 0;
    int y = 0;
    std::string text;  // as drawn, in the program's code page
    std::uint8_t colour = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // the box, right and bottom excluded
    std::vector<std::uint8_t> boxPixels;
    bool readable = false;  // some glyph pixel stands out from the rest of the box
};

struct Screen {
    DisplayMode mode = DisplayMode::Text;
    Framebuffer graphics;
    TextScreen text;
    int cursorColumn = 1;  // 1-80
    int cursorRow = 1;     // 1-25
    // The strings drawn on the graphics screen since it was last cleared,
    // oldest first.
    std::vector<DrawnString> strings;
    // Bumped on every change of the picture, so a backend can skip presenting
    // an unchanged screen.
    std::uint64_t generation = 0;

    void touch() { ++generation; }
};

}  // namespace plat
