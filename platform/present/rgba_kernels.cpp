#include "platform/present/rgba_kernels.h"

#include "platform/present/kernels.h"

namespace plat::present {
namespace {

void indexRowScalar(const std::uint8_t* src, int n, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = kRgbaPalette[src[i] & 0x0F];
}

void textRowScalar(const TextCell* cells, int n, int line, bool blinkVisible, std::uint32_t* out) {
    const std::uint8_t* font = consoleFont();
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const std::uint32_t fg = kRgbaPalette[cell.attribute & 0x0F];
        const std::uint32_t bg = kRgbaPalette[(cell.attribute >> 4) & 0x07];
        const unsigned bits = textCellBits(cell, font + cell.code * 16, line, blinkVisible, false);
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
