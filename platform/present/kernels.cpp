#include "platform/present/kernels.h"

#include "platform/fonts/fonts.h"
#include "platform/screen/palette.h"

namespace plat::present {

// Defined in kernels_x86.cpp on x86 builds.
const Kernels* x86Ssse3Kernels();
const Kernels* x86Avx2Kernels();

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
    textLinesScalar(cells, n, line, 1, blinkVisible, cursorCell, k, out, 0);
}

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

void resampleRowScalar(const std::uint32_t* line, int /*length*/, const int* first, const int* second,
                       const std::uint16_t* weight, int n, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) blendRowScalar(line + first[i], line + second[i], 1, weight[i], out + i);
}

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
        softenRowScalar(&p, 1, kPalette[colourIndex(i > 0 ? src[i - 1] : before)],
                        kPalette[colourIndex(i + 1 < n ? src[i + 1] : after)], k, weight, out);
        out += k;
    }
}

void softResampleRowScalar(const std::uint32_t* line, int /*length*/, const SoftSteps& steps, int n, int edge,
                           std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t soft[2];
        for (int j = 0; j < 2; ++j)
            blendRowScalar(line + steps.pixel[j][i], line + steps.towards[j][i], 1, edge, soft + j);
        blendRowScalar(soft, soft + 1, 1, steps.weight[i], out + i);
    }
}

void dimRowScalar(const std::uint32_t* in, int n, int brightness, std::uint32_t* out) {
    const auto b = static_cast<std::uint32_t>(brightness);
    for (int i = 0; i < n; ++i) {
        std::uint32_t p = 0;
        for (int shift = 0; shift < 24; shift += 8) p |= ((((in[i] >> shift) & 0xFF) * b + 128) >> 8) << shift;
        out[i] = p;
    }
}

}  // namespace

const Kernels& scalarKernels() {
    static const Kernels k{"scalar",          indexRowScalar,        textRowScalar,   blendRowScalar,
                           resampleRowScalar, textLinesScalar,       softenRowScalar, indexSoftenRowScalar,
                           softenRowScalar,   softResampleRowScalar, dimRowScalar};
    return k;
}

#if defined(__x86_64__)
const Kernels* ssse3Kernels() { return x86Ssse3Kernels(); }
const Kernels* avx2Kernels() { return x86Avx2Kernels(); }
#else
const Kernels* ssse3Kernels() { return nullptr; }
const Kernels* avx2Kernels() { return nullptr; }
#endif

const Kernels& bestKernels() {
    static const Kernels& best = []() -> const Kernels& {
        if (const Kernels* k = avx2Kernels()) return *k;
        if (const Kernels* k = ssse3Kernels()) return *k;
        return scalarKernels();
    }();
    return best;
}

}  // namespace plat::present
