/*
 * Sorts one pixel's change between two pictures into flash, recolour and reshape bits, and tests
 * whether counted pixels crowd into one field of view. The classifying keeps no state. The counter
 * holds counts per block, which add up until cleared, so each measurement needs a clear, then the
 * adds, then the query.
 */
#include "platform/present/flash_rules.h"

#include <algorithm>
#include <cmath>

namespace plat::present {

namespace {

// Undoes the sRGB curve, because the luminance weights apply to linear light.
double linear(std::uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t rgb) {
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

// Red's share of the colour, and its red less green and blue, on 0-1 channels.
bool saturatedRed(std::uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    // The sum test keeps black from dividing by zero. 0xFF3F00 passes at 255/318 = 0.802; 0xFF4000
    // fails at 255/319 = 0.799.
    return r + g + b > 0 && r / (r + g + b) >= 0.8;
}
double redness(std::uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    return std::max(0.0, r - g - b) * 320.0;
}

constexpr double kLuminanceStep = 0.10;
constexpr double kDarkerBelow = 0.80;
constexpr double kRedStep = 20.0;
// The 10-degree field on the 640x480 screen, and the share of it a flash covers.
constexpr int kFieldWidth = 341;
constexpr int kFieldHeight = 256;

}  // namespace

std::uint8_t classifyChange(std::uint32_t before, std::uint32_t after) {
    // The top byte must go, or equal colours could differ and black would not compare as 0.
    before &= 0xFFFFFF;
    after &= 0xFFFFFF;
    if (before == after) return 0;
    std::uint8_t bits = 0;
    const double lb = luminance(before), la = luminance(after);
    if (std::abs(la - lb) >= kLuminanceStep && std::min(la, lb) < kDarkerBelow) bits |= la > lb ? kBrighter : kDarker;
    if ((saturatedRed(before) || saturatedRed(after)) && std::abs(redness(after) - redness(before)) > kRedStep)
        bits |= kRed;
    // Both cannot be black here, so exactly one of these two bits is set.
    bits |= (before == 0) != (after == 0) ? kReshape : kRecolour;
    return bits;
}

// Blocks round up to give a partial edge block its slot. 640x480 makes 80x60 blocks, a 43x32 block
// field and a threshold of 341 * 256 / 4 = 21824 pixels.
FieldCounter::FieldCounter(int width, int height)
    : blocksWide_((width + kBlockSize - 1) / kBlockSize),
      blocksHigh_((height + kBlockSize - 1) / kBlockSize),
      // The field keeps its share of the 4:3 picture whatever its pixel size.
      fieldBlocksWide_(std::max(1, (kFieldWidth * width / 640 + kBlockSize / 2) / kBlockSize)),
      fieldBlocksHigh_(std::max(1, (kFieldHeight * height / 480 + kBlockSize / 2) / kBlockSize)),
      threshold_((kFieldWidth * width / 640) * (kFieldHeight * height / 480) / 4),
      counts_(static_cast<std::size_t>(blocksWide_ * blocksHigh_)),
      sums_(static_cast<std::size_t>((blocksWide_ + 1) * (blocksHigh_ + 1))) {}

void FieldCounter::clear() { std::fill(counts_.begin(), counts_.end(), 0); }

bool FieldCounter::coversQuarterField() const {
    // A summed-area table over the blocks, then every field-sized window of it.
    const int w = blocksWide_ + 1;
    for (int y = 0; y < blocksHigh_; ++y) {
        int row = 0;
        for (int x = 0; x < blocksWide_; ++x) {
            row += counts_[static_cast<std::size_t>(y * blocksWide_ + x)];
            // Row 0 and column 0 are never written and stay zero, so windows at the edge need no
            // special case.
            sums_[static_cast<std::size_t>((y + 1) * w + x + 1)] = sums_[static_cast<std::size_t>(y * w + x + 1)] + row;
        }
    }
    const int fw = std::min(fieldBlocksWide_, blocksWide_), fh = std::min(fieldBlocksHigh_, blocksHigh_);
    const auto at = [&](int x, int y) { return sums_[static_cast<std::size_t>(y * w + x)]; };
    for (int y = fh; y <= blocksHigh_; ++y) {
        for (int x = fw; x <= blocksWide_; ++x)
            if (at(x, y) - at(x - fw, y) - at(x, y - fh) + at(x - fw, y - fh) >= threshold_) return true;
    }
    return false;
}

}  // namespace plat::present
