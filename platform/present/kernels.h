#pragma once
// The inner loops of turning the screen into window pixels: one row at a
// time, colour conversion fused with a whole-number horizontal enlargement.
// Each kernel exists as a portable scalar reference and, on x86, in SSSE3
// and AVX2 versions picked at run time by what the processor supports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen/palette.h"
#include "platform/screen/screen.h"

namespace plat::present {

// The CRT look's fractional step along a row, output pixel by output pixel:
// two softened pixels of the row, each pixel[j][i] blended towards
// towards[j][i] (itself between a pixel's ends, else a neighbour), and those
// two blended by weight[i]. pixel[0][i] <= pixel[1][i], and both grow with i.
struct SoftSteps {
    const int* pixel[2];
    const int* towards[2];
    const std::uint16_t* weight;
};

// Text cells reduced across to `pixels` output pixels a cell (1-9; nine is
// the nine dots themselves), each output pixel the area average of the nine
// dots it covers. A cell has two
// colours, so every output pixel is its background mixed with m / 9 of its
// foreground: share[dots][i] is that m for pixel i of a line whose nine
// dots are the bits of `dots`, the first dot the highest (bit 8).
struct CellShares {
    int pixels = 0;  // none planned yet
    std::uint8_t share[512][16] = {};
};

CellShares cellShares(int pixels);

// Background b mixed with m / 9 of foreground f (m 0-9), rounded, for every
// pair of palette colours: ninthMixes()[f * 16 + b][m]; entries 10-15 are 0.
using NinthMixRow = std::uint32_t[16];
const NinthMixRow* ninthMixes();

// The console font's lines as nine dots (bits 8-0): the eighth dot repeated
// as the ninth for the line-drawing codes, else a background ninth dot.
// 16 lines a code.
const std::uint16_t* nineDotFont();
// A cell's nine dots on line `line` as shown: blank while a blinking
// character is hidden, all set on the cursor's lines.
inline unsigned nineDotsOf(const std::uint16_t* lines, int line, int cursorFrom) {
    return line >= cursorFrom ? 0x1FFu : lines[line];
}

// Text cells enlarged across to `pixels` output pixels a cell, each pixel
// blending two of the cell's nine dots as the fractional step does: pixel i
// of a cell takes dots first[i] and second[i] (0-8), weighted
// (256 - weight[i]) : weight[i].
struct CellBlend {
    int pixels = 0;  // none planned yet
    std::vector<std::uint8_t> first, second;
    std::vector<std::uint16_t> weight;
    // For each line of nine dots (bits 8-0, the first dot the highest) and
    // pixel i: bit 0 set when its first dot is, bit 1 when its second is.
    std::vector<std::uint8_t> dots;  // [512 * pixels]
    // The weights of each run of eight pixels laid out as ResamplePlan::Run's.
    std::vector<std::uint16_t> lowPixels, highPixels;  // 16 a run
};

CellBlend cellBlend(const int* first, const int* second, const std::uint16_t* weight, int pixels);

// The CRT look's softened fractional step (SoftSteps) planned for text
// cells, where every cell's output pixels read its dots the same way and
// each pixel's softened pixels and the neighbours they blend towards lie
// within two neighbouring dots: dot[i] and dot[i] + 1 for pixel i, counted
// from the cell's first dot, -1 the left cell's last dot and 9 the right
// cell's first one.
struct SoftCellBlend {
    int pixels = 0;  // output pixels a cell; none planned yet
    std::vector<int> dot;
    // Whether pixel[0], towards[0], pixel[1] and towards[1] of pixel i are
    // the upper of its two dots: bits 0-3.
    std::vector<std::uint8_t> upper;
    std::vector<std::uint16_t> weight;
    // The weights of each run of eight pixels laid out as ResamplePlan::Run's.
    std::vector<std::uint16_t> lowPixels, highPixels;  // 16 a run
};

// The plan for a cell's q output pixels read as SoftSteps with positions from
// the cell's first dot; pixels 0 when they reach further than two dots.
SoftCellBlend softCellBlend(const SoftSteps& steps, int pixels);

// A text cell index no cell has: no cursor in textSoftBlendLines.
inline constexpr int kNoCell = -1000;

// The fractional step along a row planned once for its positions and
// weights (resampleWith): those as resampleRow takes them and, for each run
// of eight output pixels from the first, the form the wide kernels read.
struct ResamplePlan {
    struct alignas(32) Run {
        // The run's positions less its first one.
        std::int32_t firstFromBase[8], secondFromBase[8];
        // Its weights, each four times (a pixel's channels), pixels 0, 1, 4,
        // 5 and then 2, 3, 6, 7: the order of in-lane byte unpacks.
        std::uint16_t lowPixels[16], highPixels[16];
        // The run's first position; -1 when its positions lie further apart
        // than eight pixels or the eight reach past the line.
        std::int32_t base;
    };
    // Sixteen output pixels as two runs of eight side by side: the weights
    // as each run has them, the positions less the first one (the run's
    // base); all as bytes, for fewer cache lines read.
    struct alignas(32) WideRun {
        std::uint8_t lowPixels[32], highPixels[32];
        std::uint8_t firstFromBase[16], secondFromBase[16];
    };
    int length = 0;  // of the source line
    std::vector<int> first, second;
    std::vector<std::uint16_t> weight;
    std::vector<Run> runs;
    std::vector<WideRun> wideRuns;  // from the first output pixel
    // Each wide run's base; -1 when its positions lie further apart than
    // sixteen pixels, the sixteen reach past the line or a weight is 256.
    std::vector<std::int32_t> wideBase;
};

ResamplePlan planResample(const int* first, const int* second, const std::uint16_t* weight, int n, int length);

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
    // Output pixels [from, to) of a planned fractional step, at out[0] on:
    // what resampleRow gives for the plan's positions and weights.
    void (*resampleWith)(const std::uint32_t* line, const ResamplePlan& plan, int from, int to, std::uint32_t* out);
    // Lines line0 .. line0 + lines - 1 of n text cells, as textRow draws
    // each, line r at out + r * pitch: each cell's colours, glyph, blink and
    // cursor are looked at once for all its lines.
    void (*textLines)(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell, int k,
                      std::uint32_t* out, std::ptrdiff_t pitch);
    // A row enlarged k times (k >= 2) with soft pixel edges: each of the n
    // pixels becomes k, the first blended towards its left neighbour and the
    // last towards its right one by `weight` (0-256) as blendRow does, those
    // between as they are. `before` and `after` are the neighbours of the
    // first and the last pixel across the row's ends.
    void (*softenRow)(const std::uint32_t* line, int n, std::uint32_t before, std::uint32_t after, int k, int weight,
                      std::uint32_t* out);
    // softenRow of the colours of n colour numbers (low four bits count),
    // `before` and `after` the colour numbers beyond the row's ends.
    void (*indexSoftenRow)(const std::uint8_t* src, int n, std::uint8_t before, std::uint8_t after, int k, int weight,
                           std::uint32_t* out);
    // softenRow of palette colours: every channel of line's pixels, before
    // and after one of 0x00, 0x55, 0xAA and 0xFF, as the palette's are (a
    // wide kernel looks the blends up by those four levels; other colours
    // come out wrong, though still inside out's n * k pixels).
    void (*paletteSoftenRow)(const std::uint32_t* line, int n, std::uint32_t before, std::uint32_t after, int k,
                             int weight, std::uint32_t* out);
    // n output pixels of `steps` from a row of palette colours (as
    // paletteSoftenRow has them), softened by `edge` as softenRow softens
    // and blended as resampleRow blends. Positions lie in -1..length:
    // line[-1] and line[length] are the neighbours beyond the row's ends;
    // a wide kernel reads eight at a time, up to line[length + 7].
    void (*softResampleRow)(const std::uint32_t* line, int length, const SoftSteps& steps, int n, int edge,
                            std::uint32_t* out);
    // out = in * brightness / 256 per colour channel (brightness 0-256),
    // rounded as blendRow rounds a blend towards black. out may be in.
    void (*dimRow)(const std::uint32_t* in, int n, int brightness, std::uint32_t* out);
    // Lines line0 .. line0 + lines - 1 of n text cells nine dots wide (the
    // ninth as the VGA shows it), reduced across to shares.pixels pixels a
    // cell: line line0 + r at rows[r], n * shares.pixels pixels. Blink and
    // cursor as in textRow.
    void (*textMixLines)(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell,
                         const CellShares& shares, std::uint32_t* const* rows);
    // Lines line0 .. line0 + lines - 1 of n text cells nine dots wide,
    // enlarged across by the plan: n * plan.pixels pixels a line, line
    // line0 + r at rows[r]; what resampleRow gives for the nine-dot lines.
    void (*textBlendLines)(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell,
                           const CellBlend& plan, std::uint32_t* const* rows);
    // Lines line0 .. line0 + lines - 1 of n text cells nine dots wide,
    // softened by `edge` and stepped across by the plan: n * plan.pixels
    // pixels a line, line line0 + r at rows[r]; what softResampleRow gives
    // for the nine-dot lines. cells[-1] and cells[n] are the neighbours
    // when `before` and `after` say so; without one a cell's end keeps its
    // colour. The cursor is in cell cursorCell (-1 and n its neighbours;
    // kNoCell none).
    void (*textSoftBlendLines)(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell,
                               bool before, bool after, int edge, const SoftCellBlend& plan,
                               std::uint32_t* const* rows);
};

// The portable reference.
const Kernels& scalarKernels();
// The SSSE3, AVX2 and AVX-512 versions; nullptr where this processor (or
// build) has none. The AVX-512 set is the AVX2 one with the row blends and
// the planned fractional step sixteen pixels at a time.
const Kernels* ssse3Kernels();
const Kernels* avx2Kernels();
const Kernels* avx512Kernels();
// The fastest set this processor runs.
const Kernels& bestKernels();

// The 8x16 console font as one table: 16 bytes a code, bit 7 leftmost.
const std::uint8_t* consoleFont();

// The first glyph line the text cursor covers: it fills the cell's two lowest lines.
inline constexpr int kCursorFirstLine = 14;

// How a text cell shows in this blink phase: its two colours and the glyph
// lines to draw (all blank while a blinking character is hidden); the
// cursor's lines are set in full.
struct CellLook {
    std::uint32_t fg, bg;
    const std::uint8_t* glyph;  // 16 lines
    int cursorFrom;             // kCursorFirstLine in the cursor's cell, else 16

    unsigned bits(int line) const { return line >= cursorFrom ? 0xFFu : glyph[line]; }
};

inline CellLook lookOf(const TextCell& cell, bool blinkVisible, bool cursorHere) {
    static constexpr std::uint8_t kBlankGlyph[16] = {};
    const bool hidden = blinks(cell.attribute) && !blinkVisible;
    return {kPalette[foregroundOf(cell.attribute)], kPalette[backgroundOf(cell.attribute)],
            hidden ? kBlankGlyph : consoleFont() + cell.code * 16, cursorHere ? kCursorFirstLine : 16};
}

}  // namespace plat::present
