// The SSSE3 and AVX2 kernels. Each function carries its own target
// attribute, so the file builds for the baseline processor and the wider
// code runs only where __builtin_cpu_supports says it may.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/present/kernels.h"
#include "platform/screen/palette.h"

namespace plat::present {
namespace {

// The palette split into its blue, green and red bytes, 16 entries each, for
// byte shuffles that look up 16 colour numbers at once.
struct PalettePlanes {
    alignas(16) std::uint8_t blue[16];
    alignas(16) std::uint8_t green[16];
    alignas(16) std::uint8_t red[16];
};

const PalettePlanes& planes() {
    static const PalettePlanes p = [] {
        PalettePlanes q{};
        for (int i = 0; i < 16; ++i) {
            q.blue[i] = static_cast<std::uint8_t>(kPalette[static_cast<std::size_t>(i)] & 0xFF);
            q.green[i] = static_cast<std::uint8_t>((kPalette[static_cast<std::size_t>(i)] >> 8) & 0xFF);
            q.red[i] = static_cast<std::uint8_t>((kPalette[static_cast<std::size_t>(i)] >> 16) & 0xFF);
        }
        return q;
    }();
    return p;
}

// Factors up to this many repeat pixels inside the vector registers; larger
// ones (windows over ten thousand pixels wide) go through memory.
constexpr int kMaxVectorRepeat = 16;

// Tails and factors without a wide path.
void repeatPixels(const std::uint32_t* px, int n, int k, std::uint32_t* out) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) *out++ = px[i];
}

void indexTail(const std::uint8_t* src, int n, int k, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = kPalette[colourIndex(src[i])];
        for (int j = 0; j < k; ++j) *out++ = c;
    }
}

// ---- SSSE3 ----

// Byte shuffles that spread four pixels over 4k: chunk c takes pixel (4c + j) / k in lane j.
struct RepeatSsse3 {
    __m128i chunk[kMaxVectorRepeat];
};

__attribute__((target("ssse3"))) void makeRepeatSsse3(int k, RepeatSsse3& r) {
    for (int c = 0; c < k; ++c) {
        alignas(16) std::uint8_t bytes[16];
        for (int j = 0; j < 16; ++j) bytes[j] = static_cast<std::uint8_t>(((4 * c + j / 4) / k) * 4 + j % 4);
        r.chunk[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    }
}

// Four pixels, each k times (3 <= k <= kMaxVectorRepeat).
__attribute__((target("ssse3"))) inline void storeRepeatedSsse3(__m128i px, int k, const RepeatSsse3& r,
                                                                std::uint32_t* out) {
    for (int c = 0; c < k; ++c)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * c), _mm_shuffle_epi8(px, r.chunk[c]));
}

// fg where the pixel's bit is set in v, bg elsewhere.
inline __m128i pickSse2(__m128i v, __m128i bit, __m128i fg, __m128i bg) {
    const __m128i on = _mm_cmpeq_epi32(_mm_and_si128(v, bit), bit);
    return _mm_or_si128(_mm_and_si128(on, fg), _mm_andnot_si128(on, bg));
}

// (x * wa + y * wb + 128) / 256 on 16-bit lanes.
inline __m128i mixSse2(__m128i x, __m128i y, __m128i wa, __m128i wb, __m128i half) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), half), 8);
}

__attribute__((target("ssse3"))) void indexRowSsse3(const std::uint8_t* src, int n, int k, std::uint32_t* out) {
    const PalettePlanes& pl = planes();
    const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(pl.blue));
    const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(pl.green));
    const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(pl.red));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    RepeatSsse3 repeat;
    if (k >= 3 && k <= kMaxVectorRepeat) makeRepeatSsse3(k, repeat);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i idx = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), low4);
        const __m128i b = _mm_shuffle_epi8(blue, idx), g = _mm_shuffle_epi8(green, idx);
        const __m128i r = _mm_shuffle_epi8(red, idx);
        const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
        const __m128i rLo = _mm_unpacklo_epi8(r, zero), rHi = _mm_unpackhi_epi8(r, zero);
        __m128i px[4] = {_mm_unpacklo_epi16(bgLo, rLo), _mm_unpackhi_epi16(bgLo, rLo), _mm_unpacklo_epi16(bgHi, rHi),
                         _mm_unpackhi_epi16(bgHi, rHi)};
        if (k == 1) {
            for (int q = 0; q < 4; ++q) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * q), px[q]);
            out += 16;
        } else if (k == 2) {
            for (int q = 0; q < 4; ++q) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q), _mm_unpacklo_epi32(px[q], px[q]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q + 4), _mm_unpackhi_epi32(px[q], px[q]));
            }
            out += 32;
        } else if (k <= kMaxVectorRepeat) {
            for (int q = 0; q < 4; ++q) storeRepeatedSsse3(px[q], k, repeat, out + 4 * k * q);
            out += 16 * k;
        } else {
            alignas(16) std::uint32_t tmp[16];
            for (int q = 0; q < 4; ++q) _mm_store_si128(reinterpret_cast<__m128i*>(tmp + 4 * q), px[q]);
            repeatPixels(tmp, 16, k, out);
            out += 16 * k;
        }
    }
    indexTail(src + i, n - i, k, out);
}

__attribute__((target("ssse3"))) void textLinesSsse3(const TextCell* cells, int n, int line0, int lines,
                                                     bool blinkVisible, int cursorCell, int k, std::uint32_t* out,
                                                     std::ptrdiff_t pitch) {
    // The bit of each of the cell's pixels, for one or two pixels a bit.
    const __m128i bits1a = _mm_setr_epi32(0x80, 0x40, 0x20, 0x10), bits1b = _mm_setr_epi32(8, 4, 2, 1);
    const __m128i bits2[4] = {_mm_setr_epi32(0x80, 0x80, 0x40, 0x40), _mm_setr_epi32(0x20, 0x20, 0x10, 0x10),
                              _mm_setr_epi32(8, 8, 4, 4), _mm_setr_epi32(2, 2, 1, 1)};
    RepeatSsse3 repeat;
    if (k >= 3 && k <= kMaxVectorRepeat) makeRepeatSsse3(k, repeat);
    for (int i = 0; i < n; ++i) {
        const CellLook look = lookOf(cells[i], blinkVisible, i == cursorCell);
        const __m128i fg = _mm_set1_epi32(static_cast<int>(look.fg));
        const __m128i bg = _mm_set1_epi32(static_cast<int>(look.bg));
        std::uint32_t* cellOut = out + static_cast<std::ptrdiff_t>(i) * 8 * k;
        for (int r = 0; r < lines; ++r) {
            const __m128i v = _mm_set1_epi32(static_cast<int>(look.bits(line0 + r)));
            std::uint32_t* o = cellOut + r * pitch;
            if (k == 1) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), pickSse2(v, bits1a, fg, bg));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), pickSse2(v, bits1b, fg, bg));
            } else if (k == 2) {
                for (int q = 0; q < 4; ++q)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * q), pickSse2(v, bits2[q], fg, bg));
            } else if (k <= kMaxVectorRepeat) {
                storeRepeatedSsse3(pickSse2(v, bits1a, fg, bg), k, repeat, o);
                storeRepeatedSsse3(pickSse2(v, bits1b, fg, bg), k, repeat, o + 4 * k);
            } else {
                alignas(16) std::uint32_t tmp[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp), pickSse2(v, bits1a, fg, bg));
                _mm_store_si128(reinterpret_cast<__m128i*>(tmp + 4), pickSse2(v, bits1b, fg, bg));
                repeatPixels(tmp, 8, k, o);
            }
        }
    }
}

__attribute__((target("ssse3"))) void textRowSsse3(const TextCell* cells, int n, int line, bool blinkVisible,
                                                   int cursorCell, int k, std::uint32_t* out) {
    textLinesSsse3(cells, n, line, 1, blinkVisible, cursorCell, k, out, 0);
}

// SSE2 is all the blend needs; it goes with the SSSE3 set.
void blendRowSse2(const std::uint32_t* a, const std::uint32_t* b, int n, int weight, std::uint32_t* out) {
    const __m128i wb = _mm_set1_epi16(static_cast<short>(weight)),
                  wa = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = mixSse2(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb, half);
        const __m128i hi = mixSse2(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb, half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    if (i < n) scalarKernels().blendRow(a + i, b + i, n - i, weight, out + i);
}

// Weights of four pixels, each spread over its four channels as 16-bit lanes:
// pixels 0-1 in lo, 2-3 in hi.
inline void spreadWeights(__m128i w4, __m128i& lo, __m128i& hi) {
    const __m128i pairs = _mm_unpacklo_epi16(w4, w4);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

void resampleRowSse2(const std::uint32_t* line, int length, const int* first, const int* second,
                     const std::uint16_t* weight, int n, std::uint32_t* out) {
    const __m128i full = _mm_set1_epi16(256), half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_setr_epi32(static_cast<int>(line[first[i]]), static_cast<int>(line[first[i + 1]]),
                                          static_cast<int>(line[first[i + 2]]), static_cast<int>(line[first[i + 3]]));
        const __m128i vb = _mm_setr_epi32(static_cast<int>(line[second[i]]), static_cast<int>(line[second[i + 1]]),
                                          static_cast<int>(line[second[i + 2]]), static_cast<int>(line[second[i + 3]]));
        __m128i wbLo, wbHi;
        spreadWeights(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight + i)), wbLo, wbHi);
        const __m128i lo =
            mixSse2(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), _mm_sub_epi16(full, wbLo), wbLo, half);
        const __m128i hi =
            mixSse2(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), _mm_sub_epi16(full, wbHi), wbHi, half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    if (i < n) scalarKernels().resampleRow(line, length, first + i, second + i, weight + i, n - i, out + i);
}

// ---- AVX2 ----

// Lane permutations that spread eight pixels over 8k: chunk c takes pixel (8c + j) / k in lane j.
struct RepeatAvx2 {
    __m256i chunk[kMaxVectorRepeat];
};

__attribute__((target("avx2"))) void makeRepeatAvx2(int k, RepeatAvx2& r) {
    for (int c = 0; c < k; ++c) {
        alignas(32) std::int32_t lanes[8];
        for (int j = 0; j < 8; ++j) lanes[j] = (8 * c + j) / k;
        r.chunk[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    }
}

// Eight pixels, each k times (3 <= k <= kMaxVectorRepeat).
__attribute__((target("avx2"))) inline void storeRepeatedAvx2(__m256i px, int k, const RepeatAvx2& r,
                                                              std::uint32_t* out) {
    for (int c = 0; c < k; ++c)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * c), _mm256_permutevar8x32_epi32(px, r.chunk[c]));
}

__attribute__((target("avx2"))) inline __m256i pickAvx2(__m256i v, __m256i bit, __m256i fg, __m256i bg) {
    return _mm256_blendv_epi8(bg, fg, _mm256_cmpeq_epi32(_mm256_and_si256(v, bit), bit));
}

// a + (b - a) * w / 256 rounded, on 16-bit lanes of channels (0-255) and
// weights (0-256): (128 (b - a) w + 2^14) >> 15 is that rounding exactly.
__attribute__((target("avx2"))) inline __m256i towardsAvx2(__m256i a, __m256i b, __m256i w) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), w));
}

__attribute__((target("avx2"))) void indexRowAvx2(const std::uint8_t* src, int n, int k, std::uint32_t* out) {
    const PalettePlanes& pl = planes();
    const __m256i blue = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pl.blue)));
    const __m256i green = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pl.green)));
    const __m256i red = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pl.red)));
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i twiceLo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3),
                  twiceHi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    RepeatAvx2 repeat;
    if (k >= 3 && k <= kMaxVectorRepeat) makeRepeatAvx2(k, repeat);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i idx = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), low4);
        const __m256i b = _mm256_shuffle_epi8(blue, idx), g = _mm256_shuffle_epi8(green, idx);
        const __m256i r = _mm256_shuffle_epi8(red, idx);
        const __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
        const __m256i rLo = _mm256_unpacklo_epi8(r, zero), rHi = _mm256_unpackhi_epi8(r, zero);
        // In-lane unpacks: p0 holds pixels 0-3 and 16-19, p1 4-7 and 20-23, p2 8-11 and 24-27, p3 12-15 and 28-31.
        const __m256i p0 = _mm256_unpacklo_epi16(bgLo, rLo), p1 = _mm256_unpackhi_epi16(bgLo, rLo);
        const __m256i p2 = _mm256_unpacklo_epi16(bgHi, rHi), p3 = _mm256_unpackhi_epi16(bgHi, rHi);
        const __m256i px[4] = {_mm256_permute2x128_si256(p0, p1, 0x20), _mm256_permute2x128_si256(p2, p3, 0x20),
                               _mm256_permute2x128_si256(p0, p1, 0x31), _mm256_permute2x128_si256(p2, p3, 0x31)};
        if (k == 1) {
            for (int q = 0; q < 4; ++q) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * q), px[q]);
            out += 32;
        } else if (k == 2) {
            for (int q = 0; q < 4; ++q) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * q),
                                    _mm256_permutevar8x32_epi32(px[q], twiceLo));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * q + 8),
                                    _mm256_permutevar8x32_epi32(px[q], twiceHi));
            }
            out += 64;
        } else if (k <= kMaxVectorRepeat) {
            for (int q = 0; q < 4; ++q) storeRepeatedAvx2(px[q], k, repeat, out + 8 * k * q);
            out += 32 * k;
        } else {
            alignas(32) std::uint32_t tmp[32];
            for (int q = 0; q < 4; ++q) _mm256_store_si256(reinterpret_cast<__m256i*>(tmp + 8 * q), px[q]);
            repeatPixels(tmp, 32, k, out);
            out += 32 * k;
        }
    }
    indexTail(src + i, n - i, k, out);
}

// For each 8 glyph bits, the eight pixels' lanes all ones where the bit is
// set (bit 7 leftmost): one load picks a line's foreground lanes.
struct GlyphMasks {
    alignas(32) std::uint32_t lanes[256][8];
};

const GlyphMasks& glyphMasks() {
    static const GlyphMasks m = [] {
        GlyphMasks g{};
        for (int bits = 0; bits < 256; ++bits)
            for (int c = 0; c < 8; ++c) g.lanes[bits][c] = (bits & (0x80 >> c)) ? 0xFFFFFFFFu : 0u;
        return g;
    }();
    return m;
}

__attribute__((target("avx2"))) void textLinesAvx2(const TextCell* cells, int n, int line0, int lines,
                                                   bool blinkVisible, int cursorCell, int k, std::uint32_t* out,
                                                   std::ptrdiff_t pitch) {
    const __m256i bits1 = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1);
    const __m256i bits2a = _mm256_setr_epi32(0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10);
    const __m256i bits2b = _mm256_setr_epi32(8, 8, 4, 4, 2, 2, 1, 1);
    RepeatAvx2 repeat;
    if (k >= 3 && k <= kMaxVectorRepeat) makeRepeatAvx2(k, repeat);
    const GlyphMasks& masks = glyphMasks();
    for (int i = 0; i < n; ++i) {
        const CellLook look = lookOf(cells[i], blinkVisible, i == cursorCell);
        const __m256i fg = _mm256_set1_epi32(static_cast<int>(look.fg));
        const __m256i bg = _mm256_set1_epi32(static_cast<int>(look.bg));
        std::uint32_t* cellOut = out + static_cast<std::ptrdiff_t>(i) * 8 * k;
        if (k == 1) {
            for (int r = 0; r < lines; ++r) {
                const __m256i on =
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.lanes[look.bits(line0 + r)]));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(cellOut + r * pitch), _mm256_blendv_epi8(bg, fg, on));
            }
            continue;
        }
        for (int r = 0; r < lines; ++r) {
            const __m256i v = _mm256_set1_epi32(static_cast<int>(look.bits(line0 + r)));
            std::uint32_t* o = cellOut + r * pitch;
            if (k == 1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), pickAvx2(v, bits1, fg, bg));
            } else if (k == 2) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), pickAvx2(v, bits2a, fg, bg));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8), pickAvx2(v, bits2b, fg, bg));
            } else if (k <= kMaxVectorRepeat) {
                storeRepeatedAvx2(pickAvx2(v, bits1, fg, bg), k, repeat, o);
            } else {
                alignas(32) std::uint32_t tmp[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(tmp), pickAvx2(v, bits1, fg, bg));
                repeatPixels(tmp, 8, k, o);
            }
        }
    }
}

__attribute__((target("avx2"))) void textRowAvx2(const TextCell* cells, int n, int line, bool blinkVisible,
                                                 int cursorCell, int k, std::uint32_t* out) {
    textLinesAvx2(cells, n, line, 1, blinkVisible, cursorCell, k, out, 0);
}

__attribute__((target("avx2"))) void blendRowAvx2(const std::uint32_t* a, const std::uint32_t* b, int n, int weight,
                                                  std::uint32_t* out) {
    const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // In-lane unpack and pack undo each other's order.
        const __m256i lo = towardsAvx2(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), w);
        const __m256i hi = towardsAvx2(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), w);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    if (i < n) blendRowSse2(a + i, b + i, n - i, weight, out + i);
}

// Eight of the sixteen pixels in lo and hi, at the positions in rel (0-15).
__attribute__((target("avx2"))) inline __m256i pick16Avx2(__m256i lo, __m256i hi, __m256i rel) {
    const __m256i upper = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, rel), _mm256_permutevar8x32_epi32(hi, rel), upper);
}

__attribute__((target("avx2"))) void resampleRowAvx2(const std::uint32_t* line, int length, const int* first,
                                                     const int* second, const std::uint16_t* weight, int n,
                                                     std::uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    // Byte pairs of weights 0, 1 | 4, 5 and 2, 3 | 6, 7, each four times.
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9, 8, 9,
                                              10, 11, 10, 11, 10, 11, 10, 11);
    const __m256i spreadHi = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13, 12, 13,
                                              12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    auto at = [line](int i) { return static_cast<int>(line[i]); };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const int* f = first + i;
        const int* g = second + i;
        __m256i va, vb;
        const int base = f[0];
        const __m256i b = _mm256_set1_epi32(base), fifteen = _mm256_set1_epi32(15);
        const __m256i relF = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f)), b);
        const __m256i relG = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g)), b);
        // All sixteen positions within the sixteen pixels from base (as when
        // a picture is enlarged, not shrunk): two loads and permutes.
        // Otherwise plain loads (a gather is slower on some processors and
        // no faster on the rest).
        const __m256i within = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(relF, fifteen), fifteen),
                                                _mm256_cmpeq_epi32(_mm256_max_epu32(relG, fifteen), fifteen));
        const __m256i seven = _mm256_set1_epi32(7);
        const __m256i within8 = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(relF, seven), seven),
                                                 _mm256_cmpeq_epi32(_mm256_max_epu32(relG, seven), seven));
        if (base + 8 <= length && _mm256_movemask_epi8(within8) == -1) {
            // Within eight pixels (a picture enlarged by less than two from its source row): one load.
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + base));
            va = _mm256_permutevar8x32_epi32(v, relF);
            vb = _mm256_permutevar8x32_epi32(v, relG);
        } else if (base + 16 <= length && _mm256_movemask_epi8(within) == -1) {
            const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + base));
            const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + base + 8));
            va = pick16Avx2(lo, hi, relF);
            vb = pick16Avx2(lo, hi, relG);
        } else {
            va = _mm256_setr_epi32(at(f[0]), at(f[1]), at(f[2]), at(f[3]), at(f[4]), at(f[5]), at(f[6]), at(f[7]));
            vb = _mm256_setr_epi32(at(g[0]), at(g[1]), at(g[2]), at(g[3]), at(g[4]), at(g[5]), at(g[6]), at(g[7]));
        }
        // In-lane unpacks take pixels 0-1 and 4-5 to lo, 2-3 and 6-7 to hi:
        // the weights spread over the channels to match.
        const __m256i w8 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + i)));
        const __m256i wLo = _mm256_shuffle_epi8(w8, spreadLo), wHi = _mm256_shuffle_epi8(w8, spreadHi);
        const __m256i lo = towardsAvx2(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), wLo);
        const __m256i hi = towardsAvx2(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), wHi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    if (i < n) resampleRowSse2(line, length, first + i, second + i, weight + i, n - i, out + i);
}

void resampleWithSse2(const std::uint32_t* line, const ResamplePlan& plan, int from, int to, std::uint32_t* out) {
    const auto at = static_cast<std::size_t>(from);
    resampleRowSse2(line, plan.length, plan.first.data() + at, plan.second.data() + at, plan.weight.data() + at,
                    to - from, out);
}

// Runs of eight whose positions lie within eight pixels: one load, two
// permutes and the blend, with nothing worked out on the way; the others,
// and the ends of the range, as resampleRow takes them.
__attribute__((target("avx2"))) void resampleWithAvx2(const std::uint32_t* line, const ResamplePlan& plan, int from,
                                                      int to, std::uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    auto plain = [&](int i, int end) {
        const auto at = static_cast<std::size_t>(i);
        resampleRowAvx2(line, plan.length, plan.first.data() + at, plan.second.data() + at, plan.weight.data() + at,
                        end - i, out + (i - from));
    };
    int i = from;
    const int head = std::min(to, (from + 7) / 8 * 8);
    if (head > i) plain(i, head);
    for (i = head; i + 8 <= to; i += 8) {
        const ResamplePlan::Run& run = plan.runs[static_cast<std::size_t>(i / 8)];
        if (run.base < 0) {
            plain(i, i + 8);
            continue;
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + run.base));
        const __m256i va =
            _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(run.firstFromBase)));
        const __m256i vb =
            _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(run.secondFromBase)));
        const __m256i wLo = _mm256_load_si256(reinterpret_cast<const __m256i*>(run.lowPixels));
        const __m256i wHi = _mm256_load_si256(reinterpret_cast<const __m256i*>(run.highPixels));
        const __m256i lo = towardsAvx2(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), wLo);
        const __m256i hi = towardsAvx2(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), wHi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (i - from)), _mm256_packus_epi16(lo, hi));
    }
    if (i < to) plain(i, to);
}

// Eight pixels a cell, or nine (the ninth stored alone): each line's first
// eight shares widened to lanes pick the cell's mixes, 0-7 from one register
// and 8-9 from the other.
__attribute__((target("avx2"))) void textMixLinesAvx2(const TextCell* cells, int n, int line0, int lines,
                                                      bool blinkVisible, int cursorCell, const CellShares& shares,
                                                      std::uint32_t* const* rows) {
    const int q = shares.pixels;
    if (q != 8 && q != 9) {
        scalarKernels().textMixLines(cells, n, line0, lines, blinkVisible, cursorCell, shares, rows);
        return;
    }
    static constexpr std::uint16_t kHidden[16] = {};
    const NinthMixRow* mixes = ninthMixes();
    const std::uint16_t* font = nineDotFont();
    const __m256i seven = _mm256_set1_epi32(7);
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const std::uint32_t* mix = mixes[foregroundOf(cell.attribute) * 16 + backgroundOf(cell.attribute)];
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + 8));
        const std::uint16_t* glyph = blinks(cell.attribute) && !blinkVisible ? kHidden : font + cell.code * 16;
        const int cursorFrom = i == cursorCell ? kCursorFirstLine : 16;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * q;
        for (int r = 0; r < lines; ++r) {
            const std::uint8_t* share = shares.share[nineDotsOf(glyph, line0 + r, cursorFrom)];
            const __m256i m = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(share)));
            const __m256i px = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, m),
                                                  _mm256_permutevar8x32_epi32(hi, m), _mm256_cmpgt_epi32(m, seven));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[r] + at), px);
            if (q == 9) rows[r][at + 8] = mix[share[8]];
        }
    }
}

// Runs of eight pixels: a cell's two in-between colours for the run (its
// foreground towards its background and back, by each pixel's weight) made
// once for all its lines, then each line's pixels picked from the four.
__attribute__((target("avx2"))) void textBlendLinesAvx2(const TextCell* cells, int n, int line0, int lines,
                                                        bool blinkVisible, int cursorCell, const CellBlend& plan,
                                                        std::uint32_t* const* rows) {
    constexpr int kMaxRuns = 8;
    const int q = plan.pixels, runs = q / 8;
    if (q % 8 != 0 || runs > kMaxRuns) {
        scalarKernels().textBlendLines(cells, n, line0, lines, blinkVisible, cursorCell, plan, rows);
        return;
    }
    static constexpr std::uint16_t kHidden[16] = {};
    const std::uint16_t* font = nineDotFont();
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2);
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const CellLook look = lookOf(cell, blinkVisible, i == cursorCell);
        const __m256i fg = _mm256_set1_epi32(static_cast<int>(look.fg)),
                      bg = _mm256_set1_epi32(static_cast<int>(look.bg));
        const __m256i fg16 = _mm256_unpacklo_epi8(fg, zero), bg16 = _mm256_unpacklo_epi8(bg, zero);
        __m256i towardsBg[kMaxRuns], towardsFg[kMaxRuns];
        for (int r = 0; r < runs; ++r) {
            const __m256i wLo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.lowPixels.data() + 16 * r));
            const __m256i wHi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.highPixels.data() + 16 * r));
            towardsBg[r] = _mm256_packus_epi16(towardsAvx2(fg16, bg16, wLo), towardsAvx2(fg16, bg16, wHi));
            towardsFg[r] = _mm256_packus_epi16(towardsAvx2(bg16, fg16, wLo), towardsAvx2(bg16, fg16, wHi));
        }
        const std::uint16_t* glyph = blinks(cell.attribute) && !blinkVisible ? kHidden : font + cell.code * 16;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * q;
        for (int line = 0; line < lines; ++line) {
            const std::uint8_t* dots =
                plan.dots.data() + static_cast<std::size_t>(nineDotsOf(glyph, line0 + line, look.cursorFrom)) *
                                       static_cast<std::size_t>(q);
            std::uint32_t* o = rows[line] + at;
            for (int r = 0; r < runs; ++r) {
                const __m256i c = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dots + 8 * r)));
                const __m256i first = _mm256_cmpeq_epi32(_mm256_and_si256(c, one), one);
                const __m256i second = _mm256_cmpeq_epi32(_mm256_and_si256(c, two), two);
                const __m256i fromFg = _mm256_blendv_epi8(towardsBg[r], fg, second);
                const __m256i fromBg = _mm256_blendv_epi8(bg, towardsFg[r], second);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8 * r), _mm256_blendv_epi8(fromBg, fromFg, first));
            }
        }
    }
}

}  // namespace

const Kernels* x86Ssse3Kernels() {
    // The cell mixes take the scalar form: table lookups, no wider SSSE3 step.
    static const Kernels k{"ssse3",
                           indexRowSsse3,
                           textRowSsse3,
                           blendRowSse2,
                           resampleRowSse2,
                           resampleWithSse2,
                           textLinesSsse3,
                           scalarKernels().textMixLines,
                           scalarKernels().textBlendLines};
    return __builtin_cpu_supports("ssse3") ? &k : nullptr;
}

const Kernels* x86Avx2Kernels() {
    static const Kernels k{"avx2",           indexRowAvx2,  textRowAvx2,      blendRowAvx2,      resampleRowAvx2,
                           resampleWithAvx2, textLinesAvx2, textMixLinesAvx2, textBlendLinesAvx2};
    return __builtin_cpu_supports("avx2") ? &k : nullptr;
}

}  // namespace plat::present
