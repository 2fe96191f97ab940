// The canvas-order kernels in WebAssembly SIMD (built with -msimd128): 16
// colour numbers looked up at once by byte swizzles in the palette's R, G and
// B planes, text cells by selecting foreground or background per pixel bit.
#include <wasm_simd128.h>

#include "platform/present/kernels.h"
#include "platform/present/rgba_kernels.h"

namespace plat::present {
namespace {

// One byte of each canvas palette entry (0 R, 1 G, 2 B), as a vector.
v128_t paletteBytes(int byte) {
    alignas(16) std::uint8_t b[16];
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<std::uint8_t>(kRgbaPalette[static_cast<std::size_t>(i)] >> (8 * byte));
    return wasm_v128_load(b);
}

void indexRowSimd(const std::uint8_t* src, int n, std::uint32_t* out) {
    const v128_t red = paletteBytes(0), green = paletteBytes(1), blue = paletteBytes(2);
    const v128_t low4 = wasm_i8x16_splat(0x0F), alpha = wasm_i8x16_splat(-1);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const v128_t idx = wasm_v128_and(wasm_v128_load(src + i), low4);
        const v128_t r = wasm_i8x16_swizzle(red, idx), g = wasm_i8x16_swizzle(green, idx);
        const v128_t b = wasm_i8x16_swizzle(blue, idx);
        // R G pairs and B A pairs, then the pairs of pairs: R G B A per pixel.
        const v128_t rgLo = wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t rgHi = wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const v128_t baLo = wasm_i8x16_shuffle(b, alpha, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t baHi = wasm_i8x16_shuffle(b, alpha, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        wasm_v128_store(out + i, wasm_i16x8_shuffle(rgLo, baLo, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(out + i + 4, wasm_i16x8_shuffle(rgLo, baLo, 4, 12, 5, 13, 6, 14, 7, 15));
        wasm_v128_store(out + i + 8, wasm_i16x8_shuffle(rgHi, baHi, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(out + i + 12, wasm_i16x8_shuffle(rgHi, baHi, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    for (; i < n; ++i) out[i] = kRgbaPalette[src[i] & 0x0F];
}

void textRowSimd(const TextCell* cells, int n, int line, bool blinkVisible, std::uint32_t* out) {
    const v128_t left = wasm_i32x4_make(0x80, 0x40, 0x20, 0x10), right = wasm_i32x4_make(8, 4, 2, 1);
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const v128_t fg = wasm_i32x4_splat(static_cast<int>(kRgbaPalette[foregroundOf(cell.attribute)]));
        const v128_t bg = wasm_i32x4_splat(static_cast<int>(kRgbaPalette[backgroundOf(cell.attribute)]));
        const v128_t v = wasm_i32x4_splat(static_cast<int>(lookOf(cell, blinkVisible, false).bits(line)));
        wasm_v128_store(out, wasm_v128_bitselect(fg, bg, wasm_i32x4_eq(wasm_v128_and(v, left), left)));
        wasm_v128_store(out + 4, wasm_v128_bitselect(fg, bg, wasm_i32x4_eq(wasm_v128_and(v, right), right)));
        out += 8;
    }
}

}  // namespace

const RgbaKernels* wasmSimdRgbaKernels() {
    static const RgbaKernels k{"wasm-simd128", indexRowSimd, textRowSimd};
    return &k;
}

}  // namespace plat::present
