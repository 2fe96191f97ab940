#pragma once
// Names of the 16 colour numbers and of the fill patterns, as the programs
// hand them to the console and the graphics calls.
#include <cstdint>

namespace plat {
inline namespace colours {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGray = 7;
inline constexpr std::uint8_t kDarkGray = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

// Fill patterns the programs use: set bits paint the fill colour, clear bits colour 0.
enum FillPattern : std::uint16_t {
    kEmptyFill = 0,
    kSolidFill = 1,
    kThickBackSlashFill = 5,  // thick back-slanted hatching
    kCloseDotFill = 11,       // close dots
};

}  // namespace colours
}  // namespace plat
