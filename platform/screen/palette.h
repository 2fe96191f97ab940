#pragma once
// The standard 16-colour palette and the mapping of colour numbers onto it.
#include <array>
#include <cstdint>

namespace plat {

// 0x00RRGGBB for each colour number 0-15 (6 is brown, not dark yellow).
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Colour numbers beyond 15 (the game hands its level to the platform as a
// colour) keep their low four bits, as a 16-colour display adapter does.
constexpr std::uint8_t colourIndex(std::uint16_t colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

// The RGB value of a colour number.
constexpr std::uint32_t colourToRgb(std::uint16_t colour) { return kPalette[colourIndex(colour)]; }

}  // namespace plat
