#pragma once
// What counts as a flash and as a recolouring between two pictures, for the
// calm presenting and for measuring a run. A general flash is a pair of
// opposing changes in relative luminance of 10% or more where the darker
// state is below 0.80; a red flash a pair of transitions to or from a
// saturated red. Either counts only when it covers a quarter of a 10-degree
// field of view, taken as 341x256 pixels of the 640x480 screen. A
// recolouring is an area whose pixels change colour while its shape (which
// pixels are black) stays.
#include <cstdint>
#include <vector>

#include "platform/time/timing.h"

namespace plat::present {

// The kinds of change of one pixel, as bits.
enum ChangeBits : std::uint8_t {
    kBrighter = 1,  // a general transition up
    kDarker = 2,    // a general transition down
    kRed = 4,       // to or from a saturated red
    kRecolour = 8,  // from one colour other than black to another
    kReshape = 16,  // to or from black
};
inline constexpr std::uint8_t kFlashBits = kBrighter | kDarker | kRed;

// How a pixel's change from `before` to `after` (0x00RRGGBB) counts.
std::uint8_t classifyChange(std::uint32_t before, std::uint32_t after);

// The picture is counted in blocks of 8x8 pixels.
inline constexpr int kBlockSize = 8;

// Counts of flashing pixels per block of a picture of width x height pixels,
// and whether some 341x256 field (scaled to the picture's 4:3 shape) holds a
// quarter of its area of them.
class FieldCounter {
public:
    FieldCounter(int width, int height);
    void clear();
    void add(int x, int y) { ++counts_[static_cast<std::size_t>((y / kBlockSize) * blocksWide_ + x / kBlockSize)]; }
    void addBlockCount(int blockX, int blockY, int count) {
        counts_[static_cast<std::size_t>(blockY * blocksWide_ + blockX)] += count;
    }
    bool coversQuarterField() const;
    // How many flashing pixels make a flash.
    int threshold() const { return threshold_; }

private:
    int blocksWide_, blocksHigh_;
    int fieldBlocksWide_, fieldBlocksHigh_;
    int threshold_;
    std::vector<int> counts_;
    mutable std::vector<int> sums_;
};

// Recolourings are counted in tiles of 32x16 pixels: a tile recolours when
// at least this many of its pixels change colour and none turns to or from
// black.
inline constexpr int kTileWidth = 32;
inline constexpr int kTileHeight = 16;
inline constexpr int kRecolourPixels = 32;

// Changes may come no closer than this in calm presenting: a flash is two
// transitions, so at most 3 flashes and 3 recolourings a second, with a
// margin for a picture that reaches the screen a frame late.
inline constexpr std::uint64_t kFlashSpacingMicroseconds = 210'000;
inline constexpr std::uint64_t kRecolourSpacingMicroseconds = kCalmRecolourSpacingMicroseconds;

}  // namespace plat::present
