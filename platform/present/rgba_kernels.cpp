/*
 * Turns rows of colour numbers or text cells into canvas pixels one at a time, and picks the table
 * of row functions a caller gets: the wasm SIMD table when there is one, else the scalar one.
 */
#include "platform/present/rgba_kernels.h"

#include "platform/present/kernels.h"

namespace plat::present {
namespace {

void indexRowScalar(const std::uint8_t* src, int n, std::uint32_t* out) {
    // The mask keeps the index within the 16 palette entries: 0x1F reads entry 15.
    for (int i = 0; i < n; ++i) out[i] = kRgbaPalette[src[i] & 0x0F];
}

void textRowScalar(const TextCell* cells, int n, int line, bool blinkVisible, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const std::uint32_t fg = kRgbaPalette[foregroundOf(cell.attribute)];
        const std::uint32_t bg = kRgbaPalette[backgroundOf(cell.attribute)];
        const unsigned bits = lookOf(cell, blinkVisible, false).bits(line);
        // The high bit is the leftmost dot.
        for (int c = 0; c < 8; ++c) *out++ = (bits & (0x80u >> c)) ? fg : bg;
    }
}

}  // namespace

const RgbaKernels& scalarRgbaKernels() {
    static const RgbaKernels k{"scalar", indexRowScalar, textRowScalar};
    return k;
}

#if !defined(__wasm_simd128__)
const RgbaKernels* wasmSimdRgbaKernels() { return nullptr; }
#endif

const RgbaKernels& bestRgbaKernels() {
    if (const RgbaKernels* k = wasmSimdRgbaKernels()) return *k;
    return scalarRgbaKernels();
}

}  // namespace plat::present
