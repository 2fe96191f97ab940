#pragma once
// The inner loops of turning the screen into window pixels: one row at a
// time, colour conversion fused with a whole-number horizontal enlargement.
// Each kernel exists as a portable scalar reference and, on x86, in SSSE3
// and AVX2 versions picked at run time by what the processor supports.
#include <cstdint>

#include "platform/screen/screen.h"

namespace plat::present {

struct Kernels {
    const char* name;
    // n colour numbers (low four bits count) -> n * k 0x00RRGGBB pixels, each
    // repeated k times (k >= 1).
    void (*indexRow)(const std::uint8_t* src, int n, int k, std::uint32_t* out);
    // Line `line` (0-15) of n text cells -> n * 8 * k pixels. Blinking cells
    // show only their background when blinkVisible is false; the cell at
    // index cursorCell (or none, when it is outside 0..n-1) shows the cursor,
    // its foreground colour on lines 14 and 15.
    void (*textRow)(const TextCell* cells, int n, int line, bool blinkVisible, int cursorCell, int k,
                    std::uint32_t* out);
    // out = a + (b - a) * weight / 256 per colour channel, rounded; weight 0-256.
    // Pixel by pixel, so out may be a or b.
    void (*blendRow)(const std::uint32_t* a, const std::uint32_t* b, int n, int weight, std::uint32_t* out);
    // The fractional step along a row: out[i] blends line[first[i]] and
    // line[second[i]] by weight[i] (0-256) as blendRow does. Positions lie
    // in 0..length-1; nothing past them is read.
    void (*resampleRow)(const std::uint32_t* line, int length, const int* first, const int* second,
                        const std::uint16_t* weight, int n, std::uint32_t* out);
};

// The portable reference.
const Kernels& scalarKernels();
// The SSSE3 and AVX2 versions; nullptr where this processor (or build) has none.
const Kernels* ssse3Kernels();
const Kernels* avx2Kernels();
// The fastest set this processor runs.
const Kernels& bestKernels();

// The 8x16 console font as one table: 16 bytes a code, bit 7 leftmost.
const std::uint8_t* consoleFont();

// The glyph bits of one text cell line as shown (blink phase and cursor applied).
inline unsigned textCellBits(const TextCell& cell, const std::uint8_t* glyph, int line, bool blinkVisible,
                             bool cursorHere) {
    if (cursorHere && line >= 14) return 0xFF;
    if ((cell.attribute & 0x80) && !blinkVisible) return 0;
    return glyph[line];
}

}  // namespace plat::present
