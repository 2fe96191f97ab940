/*
 * Builds the lookup tables and per-width plans that the row and text kernels read, implements
 * every kernel once in plain scalar code, and picks the set to run with. The plan builders turn
 * per-pixel positions and weights into forms a kernel can index by a nine-dot pattern or load
 * eight or sixteen pixels at a time. A plan that cannot take such a form says so in its result: an
 * empty blend, or a base of -1 for one run. The scalar kernels show the exact rounding and read
 * the plain per-pixel arrays, not the run layouts. The shared tables are built on first use and
 * then stay in place, so their pointers can be kept.
 */
#include "platform/present/kernels.h"

#include <algorithm>

#include "platform/fonts/fonts.h"
#include "platform/screen/palette.h"

namespace plat::present {

// Defined in kernels_x86.cpp on x86 builds.
const Kernels* x86Ssse3Kernels();
const Kernels* x86Avx2Kernels();
const Kernels* x86Avx512Kernels();

// Copies the glyphs into one flat table, so that a line is found at code * 16 + line without a
// call per glyph. The copy runs once, on the first call, inside the initialiser of a
// function-local static, which the language makes safe against concurrent first calls.
const std::uint8_t* consoleFont() {
    static const auto table = [] {
        static std::uint8_t bytes[256 * 16];
        for (int code = 0; code < 256; ++code) {
            const std::uint8_t* glyph = glyph8x16(static_cast<std::uint8_t>(code));
            for (int line = 0; line < 16; ++line) bytes[code * 16 + line] = glyph[line];
        }
        return bytes;
    }();
    return table;
}

// Tabulates, for each of the 512 patterns of nine dots, how many ninths of each output pixel are
// lit, so that reducing a cell line becomes one lookup. The overlap array has nine rows, so pixels
// must not exceed 9.
CellShares cellShares(int pixels) {
    CellShares s;
    s.pixels = pixels;
    // In units of 1 / pixels of a dot, output pixel i spans [9 i, 9 i + 9)
    // and dot j spans [j pixels, (j + 1) pixels): their overlap is dot j's
    // share of pixel i, in ninths.
    int overlap[9][9] = {};
    // With pixels = 4, output pixel 0 spans [0, 9) and dots 0, 1 and 2 span [0, 4), [4, 8) and [8,
    // 12), giving shares 4, 4 and 1. Each pixel's shares add up to 9, the full scale of the colour
    // mixes.
    for (int i = 0; i < pixels; ++i) {
        for (int j = 0; j < 9; ++j) {
            const int lo = std::max(9 * i, j * pixels), hi = std::min(9 * i + 9, (j + 1) * pixels);
            overlap[i][j] = std::max(0, hi - lo);
        }
    }
    // Bit 0x100 is the leftmost dot. Continuing with 4 pixels, pattern 0x180 lights dots 0 and 1,
    // so pixel 0 gets 4 + 4 = 8 ninths and the other pixels get 0.
    for (int dots = 0; dots < 512; ++dots) {
        for (int i = 0; i < pixels; ++i) {
            int m = 0;
            for (int j = 0; j < 9; ++j)
                if (dots & (0x100 >> j)) m += overlap[i][j];
            s.share[dots][i] = static_cast<std::uint8_t>(m);
        }
    }
    return s;
}

namespace {

// The weights of one run of eight pixels as the wide kernels read them:
// pixels 0, 1, 4 and 5 in `low`, 2, 3, 6 and 7 in `high`, each repeated for
// its four 16-bit lanes.
void layOutRunWeights(const std::uint16_t* weight, std::uint16_t* low, std::uint16_t* high) {
    // This order follows 256-bit unpacking, which works within each 128-bit half: the low unpack
    // yields pixels 0, 1 and 4, 5, the high one 2, 3 and 6, 7. Entries 8 to 11 of `low` therefore
    // hold the weight of pixel 4, not of pixel 2.
    static constexpr int kLow[4] = {0, 1, 4, 5}, kHigh[4] = {2, 3, 6, 7};
    for (int j = 0; j < 16; ++j) {
        low[j] = weight[kLow[j / 4]];
        high[j] = weight[kHigh[j / 4]];
    }
}

// The same for every whole run of a row's weights.
void layOutRunWeights(const std::vector<std::uint16_t>& weight, std::vector<std::uint16_t>& low,
                      std::vector<std::uint16_t>& high) {
    // A tail shorter than eight gets no layout: 20 weights give two runs, and the last four stay
    // reachable through `weight` alone.
    const std::size_t runs = weight.size() / 8;
    low.resize(runs * 16);
    high.resize(runs * 16);
    for (std::size_t r = 0; r < runs; ++r) layOutRunWeights(weight.data() + 8 * r, &low[r * 16], &high[r * 16]);
}

}  // namespace

// Reduces the four dots behind each output pixel (two ends, each with the neighbour it is softened
// towards) to a lower dot and four bits that say which of them use the dot above it. Positions
// count from the cell's first dot, so -1 is the left neighbour's last dot and kTextCellWidth the
// right neighbour's first.
SoftCellBlend softCellBlend(const SoftSteps& steps, int pixels) {
    SoftCellBlend b;
    const auto n = static_cast<std::size_t>(pixels);
    b.dot.resize(n);
    b.upper.resize(n);
    b.weight.assign(steps.weight, steps.weight + pixels);
    for (std::size_t i = 0; i < n; ++i) {
        const int at[4] = {steps.pixel[0][i], steps.towards[0][i], steps.pixel[1][i], steps.towards[1][i]};
        // Capping the lower dot matters when all four positions are kTextCellWidth: it becomes the
        // cell's last dot with all four bits set, so a kernel reading the lower dot and the next
        // one stays within one dot of the cell.
        const int hi = *std::max_element(at, at + 4);
        // The lower dot one of the cell's own, or the left neighbour's.
        const int lo = std::min(*std::min_element(at, at + 4), kTextCellWidth - 1);
        // Two adjacent dots are all the packed form can express. One pixel that needs a wider
        // spread rejects the whole plan, and the caller gets a default-constructed one.
        if (lo < -1 || hi > kTextCellWidth || hi - lo > 1) return SoftCellBlend{};
        b.dot[i] = lo;
        // Bits 0 to 3 stand for pixel[0], towards[0], pixel[1] and towards[1]. Positions 3, 4, 4,
        // 3 give a lower dot of 3 and bits 1 and 2 set, which is 6.
        for (int j = 0; j < 4; ++j) b.upper[i] = static_cast<std::uint8_t>(b.upper[i] | (at[j] > lo ? 1u << j : 0u));
    }
    layOutRunWeights(b.weight, b.lowPixels, b.highPixels);
    b.pixels = pixels;
    return b;
}

// Precomputes for each nine-dot pattern whether the two dots blended into each output pixel are
// lit, leaving the kernel to choose colours and blend. The positions are dots of the cell itself,
// 0 to 8, since they index its pattern and are stored as bytes.
CellBlend cellBlend(const int* first, const int* second, const std::uint16_t* weight, int pixels) {
    CellBlend b;
    b.pixels = pixels;
    const auto n = static_cast<std::size_t>(pixels);
    b.first.resize(n);
    b.second.resize(n);
    b.weight.assign(weight, weight + pixels);
    for (std::size_t i = 0; i < n; ++i) {
        b.first[i] = static_cast<std::uint8_t>(first[i]);
        b.second[i] = static_cast<std::uint8_t>(second[i]);
    }
    // One row of n entries per pattern, so a line's entries start at pattern * n. Bit 0 tells that
    // the first dot is lit, bit 1 the second: pattern 0x100 with dots 0 and 1 gives 1.
    b.dots.resize(512 * n);
    for (std::size_t line = 0; line < 512; ++line) {
        for (std::size_t i = 0; i < n; ++i) {
            const bool a = line & (0x100u >> b.first[i]), c = line & (0x100u >> b.second[i]);
            b.dots[line * n + i] = static_cast<std::uint8_t>((a ? 1 : 0) | (c ? 2 : 0));
        }
    }
    layOutRunWeights(b.weight, b.lowPixels, b.highPixels);
    return b;
}

// Keeps the per-pixel positions and weights complete, and adds layouts for whole runs of eight and
// sixteen output pixels. Pixels past the last whole run are found in the complete arrays alone.
ResamplePlan planResample(const int* first, const int* second, const std::uint16_t* weight, int n, int length) {
    ResamplePlan p;
    p.length = length;
    p.first.assign(first, first + n);
    p.second.assign(second, second + n);
    p.weight.assign(weight, weight + n);
    p.runs.resize(static_cast<std::size_t>(n / 8));
    for (std::size_t r = 0; r < p.runs.size(); ++r) {
        ResamplePlan::Run& run = p.runs[r];
        const int* f = first + 8 * r;
        const int* g = second + 8 * r;
        const int base = f[0];
        // A run qualifies when one load of eight source pixels from its base covers every position
        // and ends inside the line. Firsts 10, 10, 11, 12, 12, 13, 14, 14, each blended with the
        // next pixel, reach 15: the base is 10 if the line has at least 18 pixels, otherwise -1.
        bool near = base + 8 <= length;
        for (int j = 0; j < 8; ++j) {
            run.firstFromBase[j] = f[j] - base;
            run.secondFromBase[j] = g[j] - base;
            near = near && f[j] >= base && f[j] < base + 8 && g[j] >= base && g[j] < base + 8;
        }
        run.base = near ? base : -1;
        layOutRunWeights(weight + 8 * r, run.lowPixels, run.highPixels);
    }
    // The wide runs take their weights from pairs of the narrow runs, so those must be filled
    // first.
    p.wideRuns.resize(static_cast<std::size_t>(n / 16));
    p.wideBase.resize(p.wideRuns.size());
    for (std::size_t r = 0; r < p.wideRuns.size(); ++r) {
        ResamplePlan::WideRun& run = p.wideRuns[r];
        const int* f = first + 16 * r;
        const int* g = second + 16 * r;
        const int base = f[0];
        bool near = base + 16 <= length;
        for (int j = 0; j < 16; ++j) {
            near = near && f[j] >= base && f[j] < base + 16 && g[j] >= base && g[j] < base + 16;
            // Offsets are bytes here, so once a position falls outside the window zeros are stored
            // in place of a difference that might not fit.
            run.firstFromBase[j] = static_cast<std::uint8_t>(near ? f[j] - base : 0);
            run.secondFromBase[j] = static_cast<std::uint8_t>(near ? g[j] - base : 0);
        }
        for (std::size_t half = 0; half < 2; ++half) {
            const ResamplePlan::Run& eight = p.runs[2 * r + half];
            for (std::size_t j = 0; j < 16; ++j) {
                // Weights reach 256, meaning the second pixel alone, and that does not fit a byte.
                // One such weight gives the run a base of -1, and the truncated bytes stored below
                // must then not be used.
                near = near && eight.lowPixels[j] < 256 && eight.highPixels[j] < 256;
                run.lowPixels[16 * half + j] = static_cast<std::uint8_t>(eight.lowPixels[j]);
                run.highPixels[16 * half + j] = static_cast<std::uint8_t>(eight.highPixels[j]);
            }
        }
        p.wideBase[r] = near ? base : -1;
    }
    return p;
}

// Holds every foreground and background pair at f * 16 + b, mixed in ninths of foreground from 0
// to 9, to match the shares in CellShares.
const NinthMixRow* ninthMixes() {
    static const auto* table = [] {
        static NinthMixRow mixes[256];
        for (int f = 0; f < 16; ++f) {
            for (int b = 0; b < 16; ++b) {
                for (std::uint32_t m = 0; m <= 9; ++m) {
                    std::uint32_t p = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const std::uint32_t cf = (kPalette[static_cast<std::size_t>(f)] >> shift) & 0xFF;
                        const std::uint32_t cb = (kPalette[static_cast<std::size_t>(b)] >> shift) & 0xFF;
                        // Adding 4 before dividing by 9 rounds to nearest. Channels 255 over 0 at
                        // m = 4 give (1020 + 4) / 9 = 113, while m = 0 and m = 9 return the two
                        // colours exactly.
                        p |= ((cf * m + cb * (9 - m) + 4) / 9) << shift;
                    }
                    mixes[f * 16 + b][m] = p;
                }
            }
        }
        return mixes;
    }();
    return table;
}

// Widens each font line to nine bits with the leftmost dot at 0x100. The ninth dot copies the
// eighth for the codes repeatsEighthDot names and is blank for the rest, so 0xFF becomes 0x1FF or
// 0x1FE.
const std::uint16_t* nineDotFont() {
    static const auto* table = [] {
        static std::uint16_t lines[256 * 16];
        const std::uint8_t* font = consoleFont();
        for (int code = 0; code < 256; ++code) {
            for (int line = 0; line < 16; ++line) {
                const unsigned bits = font[code * 16 + line];
                const unsigned ninth = repeatsEighthDot(static_cast<std::uint8_t>(code)) ? bits & 1u : 0u;
                lines[code * 16 + line] = static_cast<std::uint16_t>((bits << 1) | ninth);
            }
        }
        return lines;
    }();
    return table;
}

namespace {

void indexRowScalar(const std::uint8_t* src, int n, int k, std::uint32_t* out) {
    if (k == 1) {
        for (int i = 0; i < n; ++i) out[i] = kPalette[colourIndex(src[i])];
        return;
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = kPalette[colourIndex(src[i])];
        for (int j = 0; j < k; ++j) *out++ = c;
    }
}

// Draws cell by cell, not line by line, so the colours and cursor state are worked out once per
// cell. The pitch counts pixels; each line takes n * 8 * k of them, 1280 for 80 cells at k = 2. A
// cursorCell outside [0, n) draws no cursor.
void textLinesScalar(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell, int k,
                     std::uint32_t* out, std::ptrdiff_t pitch) {
    for (int i = 0; i < n; ++i) {
        const CellLook look = lookOf(cells[i], blinkVisible, i == cursorCell);
        std::uint32_t* cellOut = out + static_cast<std::ptrdiff_t>(i) * 8 * k;
        for (int r = 0; r < lines; ++r) {
            const unsigned bits = look.bits(line0 + r);
            std::uint32_t* p = cellOut + r * pitch;
            for (int c = 0; c < 8; ++c) {
                const std::uint32_t colour = (bits & (0x80u >> c)) ? look.fg : look.bg;
                for (int j = 0; j < k; ++j) *p++ = colour;
            }
        }
    }
}

void textRowScalar(const TextCell* cells, int n, int line, bool blinkVisible, int cursorCell, int k,
                   std::uint32_t* out) {
    // A pitch of 0 is enough, because with a single line it is multiplied by 0.
    textLinesScalar(cells, n, line, 1, blinkVisible, cursorCell, k, out, 0);
}

// Mixes b into a by weight / 256, which must lie in 0 to 256, as the other share is 256 minus it
// in unsigned arithmetic. The ends return a or b exactly, and 100 with 200 at weight 64 gives 125.
// The top byte comes out as 0.
void blendRowScalar(const std::uint32_t* a, const std::uint32_t* b, int n, int weight, std::uint32_t* out) {
    const std::uint32_t wb = static_cast<std::uint32_t>(weight), wa = 256 - wb;
    for (int i = 0; i < n; ++i) {
        std::uint32_t p = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t ca = (a[i] >> shift) & 0xFF, cb = (b[i] >> shift) & 0xFF;
            p |= ((ca * wa + cb * wb + 128) >> 8) << shift;
        }
        out[i] = p;
    }
}

// The line length goes unused because one pixel is read at a time, at the given positions; it
// matters to kernels that load several at once.
void resampleRowScalar(const std::uint32_t* line, int /*length*/, const int* first, const int* second,
                       const std::uint16_t* weight, int n, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) blendRowScalar(line + first[i], line + second[i], 1, weight[i], out + i);
}

// Enlarges each pixel k times and blends its first and last copy towards the neighbour on that
// side: k = 4 gives a left blend, two plain copies and a right blend. To leave a row's outer edge
// unsoftened, pass the end pixel itself as `before` or `after`.
void softenRowScalar(const std::uint32_t* line, int n, std::uint32_t before, std::uint32_t after, int k, int weight,
                     std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = line[i];
        const std::uint32_t left = i > 0 ? line[i - 1] : before, right = i + 1 < n ? line[i + 1] : after;
        blendRowScalar(&p, &left, 1, weight, out);
        for (int j = 1; j + 1 < k; ++j) out[j] = p;
        blendRowScalar(&p, &right, 1, weight, out + k - 1);
        out += k;
    }
}

void indexSoftenRowScalar(const std::uint8_t* src, int n, std::uint8_t before, std::uint8_t after, int k, int weight,
                          std::uint32_t* out) {
    // A row at a time would need room for any n: a pixel at a time, with its neighbours.
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = kPalette[colourIndex(src[i])];
        // With a row length of 1, both neighbours come from the arguments, so they are converted
        // through the palette here.
        softenRowScalar(&p, 1, kPalette[colourIndex(i > 0 ? src[i - 1] : before)],
                        kPalette[colourIndex(i + 1 < n ? src[i + 1] : after)], k, weight, out);
        out += k;
    }
}

// Softens both ends of the step first, each towards its own neighbour by `edge`, and then blends
// the two results by the pixel's weight. Each blend rounds, so merging or reordering them would
// change the output slightly.
void softResampleRowScalar(const std::uint32_t* line, int /*length*/, const SoftSteps& steps, int n, int edge,
                           std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t soft[2];
        for (int j = 0; j < 2; ++j)
            blendRowScalar(line + steps.pixel[j][i], line + steps.towards[j][i], 1, edge, soft + j);
        blendRowScalar(soft, soft + 1, 1, steps.weight[i], out + i);
    }
}

// Scales each channel by brightness / 256 with rounding: 255 at 128 gives 128. Above 256 a bright
// channel could spill into the next, as nothing clamps it.
void dimRowScalar(const std::uint32_t* in, int n, int brightness, std::uint32_t* out) {
    const auto b = static_cast<std::uint32_t>(brightness);
    for (int i = 0; i < n; ++i) {
        std::uint32_t p = 0;
        for (int shift = 0; shift < 24; shift += 8) p |= ((((in[i] >> shift) & 0xFF) * b + 128) >> 8) << shift;
        out[i] = p;
    }
}

// Draws output columns [from, to) of the plan, with column `from` landing at out[0]. The complete
// arrays let it start and end anywhere, not just on run boundaries.
void resampleWithScalar(const std::uint32_t* line, const ResamplePlan& plan, int from, int to, std::uint32_t* out) {
    const auto at = static_cast<std::size_t>(from);
    resampleRowScalar(line, plan.length, plan.first.data() + at, plan.second.data() + at, plan.weight.data() + at,
                      to - from, out);
}

// Draws text lines straight at the output width, q pixels a cell. Each line has its own
// destination in `rows`, pointing at cell 0, so the lines need not be evenly spaced in memory.
void textBlendLinesScalar(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell,
                          const CellBlend& plan, std::uint32_t* const* rows) {
    static constexpr std::uint16_t kHidden[16] = {};
    const int q = plan.pixels;
    const std::uint16_t* font = nineDotFont();
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const CellLook look = lookOf(cell, blinkVisible, i == cursorCell);
        // A blinking cell in its hidden phase reads sixteen blank lines in place of its glyph,
        // which leaves the cursor to be applied separately by nineDotsOf.
        const std::uint16_t* glyph = blinks(cell.attribute) && !blinkVisible ? kHidden : font + cell.code * 16;
        for (int r = 0; r < lines; ++r) {
            const std::uint8_t* dots =
                plan.dots.data() +
                static_cast<std::size_t>(nineDotsOf(glyph, line0 + r, look.cursorFrom)) * static_cast<std::size_t>(q);
            std::uint32_t* p = rows[r] + static_cast<std::ptrdiff_t>(i) * q;
            for (int c = 0; c < q; ++c) {
                const std::uint32_t a = dots[c] & 1 ? look.fg : look.bg, b = dots[c] & 2 ? look.fg : look.bg;
                // Where both dots share a colour the blend returns it unchanged at any weight, so
                // flat areas need no special case.
                blendRowScalar(&a, &b, 1, plan.weight[static_cast<std::size_t>(c)], p + c);
            }
        }
    }
}

// Each dot of a cell's line as its colour, from one before the cell to one after.
struct SoftCellLine {
    std::uint32_t colour[kTextCellWidth + 2];
};

// Like softening and stepping a whole row, but done from the cells. `before` and `after` promise
// that cells[-1] and cells[n] can be read; a stretch drawn from the middle of a row needs them for
// its outer dots to match a full redraw.
void textSoftBlendLinesScalar(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell,
                              bool before, bool after, int edge, const SoftCellBlend& plan,
                              std::uint32_t* const* rows) {
    static constexpr std::uint16_t kHidden[16] = {};
    const int q = plan.pixels;
    const std::uint16_t* font = nineDotFont();
    const auto dotsOf = [&](int i, int line, CellLook& look) {
        look = lookOf(cells[i], blinkVisible, i == cursorCell);
        const std::uint16_t* glyph = blinks(cells[i].attribute) && !blinkVisible ? kHidden : font + cells[i].code * 16;
        return nineDotsOf(glyph, line, look.cursorFrom);
    };
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < lines; ++r) {
            CellLook look{}, left{}, right{};
            const unsigned dots = dotsOf(i, line0 + r, look);
            SoftCellLine line{};
            for (int d = 0; d < kTextCellWidth; ++d) line.colour[d + 1] = dots & (0x100u >> d) ? look.fg : look.bg;
            // The neighbour's nearest dot takes that cell's own colours: bit 0 is the last dot of
            // the left cell, 0x100 the first of the right one. With no neighbour the cell's own
            // outer dot is repeated, so softening changes nothing there.
            if (i > 0 || before) {
                line.colour[0] = dotsOf(i - 1, line0 + r, left) & 1u ? left.fg : left.bg;
            } else {
                line.colour[0] = line.colour[1];
            }
            if (i + 1 < n || after) {
                line.colour[kTextCellWidth + 1] = dotsOf(i + 1, line0 + r, right) & 0x100u ? right.fg : right.bg;
            } else {
                line.colour[kTextCellWidth + 1] = line.colour[kTextCellWidth];
            }
            std::uint32_t* p = rows[r] + static_cast<std::ptrdiff_t>(i) * q;
            for (int c = 0; c < q; ++c) {
                const auto at = static_cast<std::size_t>(c);
                // The colour array starts one dot before the cell, hence the + 1: a plan dot of -1
                // reads entry 0.
                const int lo = plan.dot[at] + 1;
                const auto dot = [&](int role) { return line.colour[lo + ((plan.upper[at] >> role) & 1)]; };
                // Roles 0 and 1 form the first end, 2 and 3 the second, in the bit order
                // softCellBlend packs. The blends then follow the same order as
                // softResampleRowScalar, so the rounding agrees.
                std::uint32_t ends[4] = {dot(0), dot(1), dot(2), dot(3)}, soft[2];
                for (int j = 0; j < 2; ++j) blendRowScalar(ends + 2 * j, ends + 2 * j + 1, 1, edge, soft + j);
                blendRowScalar(soft, soft + 1, 1, plan.weight[at], p + c);
            }
        }
    }
}

// Reduces text without drawing it at full size: the dot pattern selects lit ninths per output
// pixel, and those select a ready colour from the cell's row of mixes.
void textMixLinesScalar(const TextCell* cells, int n, int line0, int lines, bool blinkVisible, int cursorCell,
                        const CellShares& shares, std::uint32_t* const* rows) {
    static constexpr std::uint16_t kHidden[16] = {};
    const int q = shares.pixels;
    const NinthMixRow* mixes = ninthMixes();
    const std::uint16_t* font = nineDotFont();
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const std::uint32_t* mix = mixes[foregroundOf(cell.attribute) * 16 + backgroundOf(cell.attribute)];
        const std::uint16_t* glyph = blinks(cell.attribute) && !blinkVisible ? kHidden : font + cell.code * 16;
        // Lines run from 0 to 15, so 16 puts the cursor's start below the cell.
        const int cursorFrom = i == cursorCell ? kCursorFirstLine : 16;
        for (int r = 0; r < lines; ++r) {
            const std::uint8_t* share = shares.share[nineDotsOf(glyph, line0 + r, cursorFrom)];
            std::uint32_t* p = rows[r] + static_cast<std::ptrdiff_t>(i) * q;
            for (int c = 0; c < q; ++c) p[c] = mix[share[c]];
        }
    }
}

}  // namespace

// The entries are matched to the struct's members by position, so a change of member order must be
// repeated here; two functions of the same signature would swap without a compile error.
// softenRowScalar serves two entries.
const Kernels& scalarKernels() {
    static const Kernels k{"scalar",           indexRowScalar,        textRowScalar,
                           blendRowScalar,     resampleRowScalar,     resampleWithScalar,
                           textLinesScalar,    softenRowScalar,       indexSoftenRowScalar,
                           softenRowScalar,    softResampleRowScalar, dimRowScalar,
                           textMixLinesScalar, textBlendLinesScalar,  textSoftBlendLinesScalar};
    return k;
}

#if defined(__x86_64__)
const Kernels* ssse3Kernels() { return x86Ssse3Kernels(); }
const Kernels* avx2Kernels() { return x86Avx2Kernels(); }
const Kernels* avx512Kernels() { return x86Avx512Kernels(); }
#else
// Null marks a set as unavailable, so on other processors bestKernels falls through to the scalar
// set.
const Kernels* ssse3Kernels() { return nullptr; }
const Kernels* avx2Kernels() { return nullptr; }
const Kernels* avx512Kernels() { return nullptr; }
#endif

// Tries the widest vectors first and takes the first set that is not null. The choice is made
// once, on the first call, and every later call returns the same object.
const Kernels& bestKernels() {
    static const Kernels& best = []() -> const Kernels& {
        if (const Kernels* k = avx512Kernels()) return *k;
        if (const Kernels* k = avx2Kernels()) return *k;
        if (const Kernels* k = ssse3Kernels()) return *k;
        return scalarKernels();
    }();
    return best;
}

}  // namespace plat::present
