#pragma once
// How a window shows the picture: sharp pixels (the look of a flat panel
// fed the signal) or a CRT's scan lines and softness.
#include <string_view>

namespace plat::present {

enum class Look {
    Sharp,
    // At twice the picture's height or more: each picture line followed by
    // a darker line, and each pixel's edges slightly blended into its
    // neighbours along the line.
    Crt,
};

// "sharp" or "crt"; false (and `look` unchanged) for anything else.
constexpr bool parseLook(std::string_view text, Look& look) {
    if (text == "sharp") {
        look = Look::Sharp;
        return true;
    }
    if (text == "crt") {
        look = Look::Crt;
        return true;
    }
    return false;
}

// A CRT line between two picture lines shows at this much of their brightness
// (of 256), and a pixel's edge takes this much (of 256) of its neighbour.
inline constexpr int kScanLineBrightness = 128;
inline constexpr int kEdgeSoftening = 48;

}  // namespace plat::present
