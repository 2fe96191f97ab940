#pragma once
// The screen's rows as a browser's canvas takes its pixels: the bytes R, G,
// B, A of each pixel in memory order (0xAABBGGRR read as a little-endian
// 32-bit word), one pixel per screen pixel; the page does the enlarging.
// The portable scalar form and, in a WebAssembly build with SIMD, a wasm
// SIMD form (kernels_wasm.cpp), chosen at build time.
#include <array>
#include <cstdint>

#include "platform/screen/palette.h"
#include "platform/screen/screen.h"

namespace plat::present {

// A palette colour (0x00RRGGBB) as an opaque canvas pixel.
constexpr std::uint32_t rgbaPixel(std::uint32_t rgb) {
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

inline constexpr std::array<std::uint32_t, 16> kRgbaPalette = [] {
    std::array<std::uint32_t, 16> p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = rgbaPixel(kPalette[i]);
    return p;
}();

struct RgbaKernels {
    const char* name;
    // n colour numbers (low four bits count) -> n pixels.
    void (*indexRow)(const std::uint8_t* src, int n, std::uint32_t* out);
    // Line `line` (0-15) of n text cells -> n * 8 pixels; blinking cells show
    // only their background when blinkVisible is false. No cursor: the page
    // draws its own.
    void (*textRow)(const TextCell* cells, int n, int line, bool blinkVisible, std::uint32_t* out);
};

const RgbaKernels& scalarRgbaKernels();
// The wasm SIMD form; nullptr in a build without it.
const RgbaKernels* wasmSimdRgbaKernels();
// The wasm SIMD form where built, else the scalar one.
const RgbaKernels& bestRgbaKernels();

}  // namespace plat::present
