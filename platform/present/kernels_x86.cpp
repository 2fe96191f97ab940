// The SSSE3 and AVX2 kernels. Each function carries its own target
// attribute, so the file builds for the baseline processor and the wider
// code runs only where __builtin_cpu_supports says it may.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/present/kernels.h"
#include "platform/screen/palette.h"

namespace plat::present {
namespace {

// The palette split into its blue, green and red bytes, 16 entries each, for
// byte shuffles that look up 16 colour numbers at once.
struct PalettePlanes {
    // The aligned 16-byte loads in the index kernels fault on a misaligned address, so the
    // alignment must stay.
    alignas(16) std::uint8_t blue[16];
    alignas(16) std::uint8_t green[16];
    alignas(16) std::uint8_t red[16];
};

// Built on the first call and shared afterwards. A colour 0x00AA5500 puts 0x00 in blue, 0x55 in
// green and 0xAA in red at its own index.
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
    // Each lane of bit has a single bit set, so the compare turns a match into all ones and
    // anything else into zero. That full mask lets and/andnot choose whole pixels, as SSE2 has no
    // blend instruction.
    const __m128i on = _mm_cmpeq_epi32(_mm_and_si128(v, bit), bit);
    return _mm_or_si128(_mm_and_si128(on, fg), _mm_andnot_si128(on, bg));
}

// (x * wa + y * wb + 128) / 256 on 16-bit lanes.
inline __m128i mixSse2(__m128i x, __m128i y, __m128i wa, __m128i wb, __m128i half) {
    // The sum fits an unsigned 16-bit lane: with weights adding up to 256 it is at most 255 * 256
    // + 128 = 65408. The shift has to be the logical one, because an arithmetic shift would take
    // sums from 32768 up as negative.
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
    // A weight of 0 to 256 and its complement both fit a 16-bit lane, so the two ends of the range
    // give exactly a and exactly b.
    const __m128i wb = _mm_set1_epi16(static_cast<short>(weight)),
                  wa = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Interleaving with zero widens each channel byte to 16 bits, giving the products room; lo
        // takes pixels 0-1 and hi 2-3.
        const __m128i lo = mixSse2(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb, half);
        const __m128i hi = mixSse2(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb, half);
        // After the shift each lane is at most 255, so the saturating pack changes no value. The
        // top byte is blended like the colours and stays 0 as long as it is 0 in both inputs.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    // One to three pixels remain here, and the scalar blend uses the same rounding, so no seam
    // shows.
    if (i < n) scalarKernels().blendRow(a + i, b + i, n - i, weight, out + i);
}

// Weights of four pixels, each spread over its four channels as 16-bit lanes:
// pixels 0-1 in lo, 2-3 in hi.
inline void spreadWeights(__m128i w4, __m128i& lo, __m128i& hi) {
    // Weights a b c d become a a b b c c d d, and the second unpack makes a a a a b b b b in lo
    // and c c c c d d d d in hi, matching the channel order of the widened pixels.
    const __m128i pairs = _mm_unpacklo_epi16(w4, w4);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

void resampleRowSse2(const std::uint32_t* line, int length, const int* first, const int* second,
                     const std::uint16_t* weight, int n, std::uint32_t* out) {
    // The weight differs from pixel to pixel here, so its complement is taken lane by lane as 256
    // minus the weight.
    const __m128i full = _mm_set1_epi16(256), half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Pixels are fetched one at a time because the positions need not be adjacent; only the
        // named positions are read.
        const __m128i va = _mm_setr_epi32(static_cast<int>(line[first[i]]), static_cast<int>(line[first[i + 1]]),
                                          static_cast<int>(line[first[i + 2]]), static_cast<int>(line[first[i + 3]]));
        const __m128i vb = _mm_setr_epi32(static_cast<int>(line[second[i]]), static_cast<int>(line[second[i + 1]]),
                                          static_cast<int>(line[second[i + 2]]), static_cast<int>(line[second[i + 3]]));
        __m128i wbLo, wbHi;
        // Loads 8 bytes, exactly the four weights of this step, so the weight array is not read
        // beyond n.
        spreadWeights(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight + i)), wbLo, wbHi);
        const __m128i lo =
            mixSse2(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), _mm_sub_epi16(full, wbLo), wbLo, half);
        const __m128i hi =
            mixSse2(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), _mm_sub_epi16(full, wbHi), wbHi, half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    // The index, weight and output pointers move on by i, but line does not, because the positions
    // count from its start.
    if (i < n) scalarKernels().resampleRow(line, length, first + i, second + i, weight + i, n - i, out + i);
}

// ---- The CRT look's edges and scan lines (SSSE3) ----

// A blend of pixels towards their neighbours by one weight, as blendRow: for
// even weights inside 2..254 the halves of both weights fit signed bytes, so
// one multiply-add per channel pair does it; other weights mix 16-bit lanes.
struct EdgeWeightsSse {
    bool pairs;
    __m128i pair, round;  // (256 - w) / 2 and w / 2 as byte pairs; 256 for (x + 64) >> 7
    __m128i wa, wb, half, zero;
};

inline EdgeWeightsSse edgeWeightsSse(int weight) {
    EdgeWeightsSse e;
    e.pairs = weight % 2 == 0 && weight >= 2 && weight <= 254;
    e.pair = _mm_set1_epi16(static_cast<short>(((weight / 2) << 8) | ((256 - weight) / 2)));
    e.round = _mm_set1_epi16(256);
    e.wa = _mm_set1_epi16(static_cast<short>(256 - weight));
    e.wb = _mm_set1_epi16(static_cast<short>(weight));
    e.half = _mm_set1_epi16(128);
    e.zero = _mm_setzero_si128();
    return e;
}

// (p * (256 - w) + q * w + 128) >> 8 per channel: with halved weights that is
// (p * wa/2 + q * wb/2 + 64) >> 7, which the rounding multiply by 256 gives.
__attribute__((target("ssse3"))) inline __m128i edgeSsse3(__m128i p, __m128i q, const EdgeWeightsSse& e) {
    if (e.pairs) {
        const __m128i lo = _mm_mulhrs_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(p, q), e.pair), e.round);
        const __m128i hi = _mm_mulhrs_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(p, q), e.pair), e.round);
        return _mm_packus_epi16(lo, hi);
    }
    const __m128i lo = mixSse2(_mm_unpacklo_epi8(p, e.zero), _mm_unpacklo_epi8(q, e.zero), e.wa, e.wb, e.half);
    const __m128i hi = mixSse2(_mm_unpackhi_epi8(p, e.zero), _mm_unpackhi_epi8(q, e.zero), e.wa, e.wb, e.half);
    return _mm_packus_epi16(lo, hi);
}

inline __m128i loadSse2(const std::uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline __m128i selectSse2(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Of the `lanes` output pixels in vector c of a row where each source pixel
// repeats k times: which are their pixel's first and which its last (-1).
template <int lanes>
void markEnds(int k, int c, std::int32_t (&first)[lanes], std::int32_t (&last)[lanes]) {
    for (int j = 0; j < lanes; ++j) {
        first[j] = (lanes * c + j) % k == 0 ? -1 : 0;
        last[j] = (lanes * c + j) % k == k - 1 ? -1 : 0;
    }
}

// Where each of the 4k output pixels of four source pixels comes from: the
// byte shuffle of RepeatSsse3, and whether it is its pixel's first or last.
struct EdgeRepeatSsse3 {
    RepeatSsse3 repeat;
    __m128i first[kMaxVectorRepeat], last[kMaxVectorRepeat];
};

__attribute__((target("ssse3"))) void makeEdgeRepeatSsse3(int k, EdgeRepeatSsse3& r) {
    makeRepeatSsse3(k, r.repeat);
    for (int c = 0; c < k; ++c) {
        alignas(16) std::int32_t first[4], last[4];
        markEnds(k, c, first, last);
        r.first[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
        r.last[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
    }
}

// The tables for each k from 3 to kMaxVectorRepeat, made once.
__attribute__((target("ssse3"))) const EdgeRepeatSsse3& edgeRepeatSsse3(int k) {
    static const auto tables = []() __attribute__((target("ssse3"))) {
        auto t = std::make_unique<EdgeRepeatSsse3[]>(kMaxVectorRepeat + 1);
        for (int factor = 3; factor <= kMaxVectorRepeat; ++factor) makeEdgeRepeatSsse3(factor, t[factor]);
        return t;
    }
    ();
    return tables[k];
}

// Four pixels' k outputs each from the pixels and their ends' blends.
__attribute__((target("ssse3"))) inline void storeEdgesSsse3(__m128i p, __m128i left, __m128i right, int k,
                                                             const EdgeRepeatSsse3& r, std::uint32_t* o) {
    if (k == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi32(left, right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi32(left, right));
        return;
    }
    for (int c = 0; c < k; ++c) {
        const __m128i spread = r.repeat.chunk[c];
        const __m128i v = selectSse2(r.first[c], _mm_shuffle_epi8(left, spread), _mm_shuffle_epi8(p, spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * c),
                         selectSse2(r.last[c], _mm_shuffle_epi8(right, spread), v));
    }
}

__attribute__((target("ssse3"))) void softenRowSsse3(const std::uint32_t* line, int n, std::uint32_t before,
                                                     std::uint32_t after, int k, int weight, std::uint32_t* out) {
    if (n < 5 || k < 2 || k > kMaxVectorRepeat) {
        scalarKernels().softenRow(line, n, before, after, k, weight, out);
        return;
    }
    const EdgeWeightsSse e = edgeWeightsSse(weight);
    const EdgeRepeatSsse3& r = edgeRepeatSsse3(k);
    // The first four pixels' left neighbours start with `before`, the last
    // four's right ones end with `after`; between, both are read from the row
    // (the last four may overlap the four before them, written again alike).
    __m128i p = loadSse2(line);
    storeEdgesSsse3(p, edgeSsse3(p, _mm_alignr_epi8(p, _mm_set1_epi32(static_cast<int>(before)), 12), e),
                    edgeSsse3(p, loadSse2(line + 1), e), k, r, out);
    int i = 4;
    for (; i + 5 <= n; i += 4) {
        p = loadSse2(line + i);
        storeEdgesSsse3(p, edgeSsse3(p, loadSse2(line + i - 1), e), edgeSsse3(p, loadSse2(line + i + 1), e), k, r,
                        out + static_cast<std::ptrdiff_t>(i) * k);
    }
    if (i < n) {
        const int last = n - 4;
        p = loadSse2(line + last);
        storeEdgesSsse3(p, edgeSsse3(p, loadSse2(line + last - 1), e),
                        edgeSsse3(p, _mm_alignr_epi8(_mm_set1_epi32(static_cast<int>(after)), p, 4), e), k, r,
                        out + static_cast<std::ptrdiff_t>(last) * k);
    }
}

// Colour numbers converted a chunk at a time, then softened: the
// conversion's neighbours come along at the chunk's ends.
constexpr int kSoftenChunk = 256;

__attribute__((target("ssse3"))) void indexSoftenRowSsse3(const std::uint8_t* src, int n, std::uint8_t before,
                                                          std::uint8_t after, int k, int weight, std::uint32_t* out) {
    alignas(16) std::uint32_t colours[kSoftenChunk + 2];
    for (int c0 = 0; c0 < n; c0 += kSoftenChunk) {
        const int m = std::min(kSoftenChunk, n - c0);
        indexRowSsse3(src + c0, m, 1, colours);
        const std::uint32_t left = kPalette[colourIndex(c0 > 0 ? src[c0 - 1] : before)];
        const std::uint32_t right = kPalette[colourIndex(c0 + m < n ? src[c0 + m] : after)];
        softenRowSsse3(colours, m, left, right, k, weight, out + static_cast<std::ptrdiff_t>(c0) * k);
    }
}

// Half brightness is the rounded average with black, one instruction for
// four pixels; other brightnesses multiply 16-bit lanes as edgeSsse3 rounds.
__attribute__((target("ssse3"))) void dimRowSsse3(const std::uint32_t* in, int n, int brightness, std::uint32_t* out) {
    const __m128i zero = _mm_setzero_si128(), b = _mm_set1_epi16(static_cast<short>(brightness));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i d;
        if (brightness == 128) {
            d = _mm_avg_epu8(v, zero);
        } else {
            // (128 c b + 2^14) >> 15 == (c b + 128) >> 8.
            const __m128i lo = _mm_mulhrs_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 7), b);
            const __m128i hi = _mm_mulhrs_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(v, zero), 7), b);
            d = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), d);
    }
    if (i < n) scalarKernels().dimRow(in + i, n - i, brightness, out + i);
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
    // The blend looks at the top bit of each byte; the compare fills whole lanes, so a pixel is
    // taken entirely from fg or from bg.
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
    // The permute uses only the low three bits of an index, so position 9 picks entry 1 of both
    // halves, and this mask then takes it from hi, where it is pixel 9 of the sixteen.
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

// ---- The CRT look's edges and scan lines (AVX2) ----

struct EdgeWeightsAvx2 {
    bool pairs;
    __m256i pair, round, w, zero;
};

__attribute__((target("avx2"))) inline EdgeWeightsAvx2 edgeWeightsAvx2(int weight) {
    EdgeWeightsAvx2 e;
    e.pairs = weight % 2 == 0 && weight >= 2 && weight <= 254;
    e.pair = _mm256_set1_epi16(static_cast<short>(((weight / 2) << 8) | ((256 - weight) / 2)));
    e.round = _mm256_set1_epi16(256);
    e.w = _mm256_set1_epi16(static_cast<short>(weight));
    e.zero = _mm256_setzero_si256();
    return e;
}

// As edgeSsse3; in-lane unpack and pack undo each other's order.
template <bool kPairs>
__attribute__((target("avx2"))) inline __m256i edgeAvx2(__m256i p, __m256i q, const EdgeWeightsAvx2& e) {
    if constexpr (kPairs) {
        const __m256i lo = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, q), e.pair), e.round);
        const __m256i hi = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, q), e.pair), e.round);
        return _mm256_packus_epi16(lo, hi);
    }
    const __m256i lo = towardsAvx2(_mm256_unpacklo_epi8(p, e.zero), _mm256_unpacklo_epi8(q, e.zero), e.w);
    const __m256i hi = towardsAvx2(_mm256_unpackhi_epi8(p, e.zero), _mm256_unpackhi_epi8(q, e.zero), e.w);
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) inline __m256i loadAvx2(const std::uint32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// RepeatAvx2's lane permutations, with the lanes that are their pixel's first and last.
struct EdgeRepeatAvx2 {
    RepeatAvx2 repeat;
    __m256i first[kMaxVectorRepeat], last[kMaxVectorRepeat];
};

__attribute__((target("avx2"))) void makeEdgeRepeatAvx2(int k, EdgeRepeatAvx2& r) {
    makeRepeatAvx2(k, r.repeat);
    for (int c = 0; c < k; ++c) {
        alignas(32) std::int32_t first[8], last[8];
        markEnds(k, c, first, last);
        r.first[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
        r.last[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
    }
}

__attribute__((target("avx2"))) const EdgeRepeatAvx2& edgeRepeatAvx2(int k) {
    static const auto tables = []() __attribute__((target("avx2"))) {
        auto t = std::make_unique<EdgeRepeatAvx2[]>(kMaxVectorRepeat + 1);
        for (int factor = 3; factor <= kMaxVectorRepeat; ++factor) makeEdgeRepeatAvx2(factor, t[factor]);
        return t;
    }
    ();
    return tables[k];
}

// kK is k where it is 2 or 3, and 0 for any other k.
template <int kK>
__attribute__((target("avx2"))) inline void storeEdgesAvx2(__m256i p, __m256i left, __m256i right, int k,
                                                           const EdgeRepeatAvx2& r, std::uint32_t* o) {
    if constexpr (kK != 0) k = kK;
    if (k == 2) {
        // Pairs of pixels 0-1 and 4-5, 2-3 and 6-7, put in order.
        const __m256i lo = _mm256_unpacklo_epi32(left, right), hi = _mm256_unpackhi_epi32(left, right);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
        return;
    }
    for (int c = 0; c < k; ++c) {
        const __m256i spread = r.repeat.chunk[c];
        const __m256i v = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(p, spread),
                                             _mm256_permutevar8x32_epi32(left, spread), r.first[c]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8 * c),
                            _mm256_blendv_epi8(v, _mm256_permutevar8x32_epi32(right, spread), r.last[c]));
    }
}

// As softenRowSsse3, eight pixels at a time; the common factors and both
// ways of blending each get a loop of their own.
template <int kK, bool kPairs>
__attribute__((target("avx2"))) void softenLoopAvx2(const std::uint32_t* line, int n, std::uint32_t before,
                                                    std::uint32_t after, int k, const EdgeWeightsAvx2& e,
                                                    const EdgeRepeatAvx2& r, std::uint32_t* out) {
    __m256i p = loadAvx2(line);
    const __m256i shiftedRight = _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    storeEdgesAvx2<kK>(
        p, edgeAvx2<kPairs>(p, _mm256_blend_epi32(shiftedRight, _mm256_set1_epi32(static_cast<int>(before)), 0x01), e),
        edgeAvx2<kPairs>(p, loadAvx2(line + 1), e), k, r, out);
    int i = 8;
    for (; i + 9 <= n; i += 8) {
        p = loadAvx2(line + i);
        storeEdgesAvx2<kK>(p, edgeAvx2<kPairs>(p, loadAvx2(line + i - 1), e),
                           edgeAvx2<kPairs>(p, loadAvx2(line + i + 1), e), k, r,
                           out + static_cast<std::ptrdiff_t>(i) * k);
    }
    if (i < n) {
        const int last = n - 8;
        p = loadAvx2(line + last);
        const __m256i shiftedLeft = _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
        storeEdgesAvx2<kK>(
            p, edgeAvx2<kPairs>(p, loadAvx2(line + last - 1), e),
            edgeAvx2<kPairs>(p, _mm256_blend_epi32(shiftedLeft, _mm256_set1_epi32(static_cast<int>(after)), 0x80), e),
            k, r, out + static_cast<std::ptrdiff_t>(last) * k);
    }
}

__attribute__((target("avx2"))) void softenRowAvx2(const std::uint32_t* line, int n, std::uint32_t before,
                                                   std::uint32_t after, int k, int weight, std::uint32_t* out) {
    if (n < 9 || k < 2 || k > kMaxVectorRepeat) {
        softenRowSsse3(line, n, before, after, k, weight, out);
        return;
    }
    const EdgeWeightsAvx2 e = edgeWeightsAvx2(weight);
    const EdgeRepeatAvx2& r = edgeRepeatAvx2(k);
    if (e.pairs) {
        if (k == 2) return softenLoopAvx2<2, true>(line, n, before, after, k, e, r, out);
        if (k == 3) return softenLoopAvx2<3, true>(line, n, before, after, k, e, r, out);
        return softenLoopAvx2<0, true>(line, n, before, after, k, e, r, out);
    }
    softenLoopAvx2<0, false>(line, n, before, after, k, e, r, out);
}

// Every channel of every palette colour is one of four levels, 0x55 apart:
// a blend of two colours is per channel one of 16, by the two levels.
constexpr bool paletteOnLevels() {
    for (std::uint32_t c : kPalette) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (((c >> shift) & 0xFF) % 0x55 != 0) return false;
        }
    }
    return true;
}
static_assert(paletteOnLevels(), "indexSoftenRowAvx2 looks blends up by the palette's four levels");

// Each colour number's levels (channel / 0x55), one byte a channel.
struct LevelPlanes {
    alignas(16) std::uint8_t blue[16];
    alignas(16) std::uint8_t green[16];
    alignas(16) std::uint8_t red[16];
    std::uint32_t word[16];  // the three as a pixel's bytes
};

const LevelPlanes& levelPlanes() {
    static const LevelPlanes l = [] {
        LevelPlanes q{};
        for (std::size_t i = 0; i < 16; ++i) {
            q.blue[i] = static_cast<std::uint8_t>((kPalette[i] & 0xFF) / 0x55);
            q.green[i] = static_cast<std::uint8_t>(((kPalette[i] >> 8) & 0xFF) / 0x55);
            q.red[i] = static_cast<std::uint8_t>(((kPalette[i] >> 16) & 0xFF) / 0x55);
            q.word[i] = q.blue[i] | (std::uint32_t{q.green[i]} << 8) | (std::uint32_t{q.red[i]} << 16);
        }
        return q;
    }();
    return l;
}

// n colour numbers -> their level words, as indexRowAvx2 converts them to colours.
__attribute__((target("avx2"))) void levelRowAvx2(const std::uint8_t* src, int n, std::uint32_t* out) {
    const LevelPlanes& pl = levelPlanes();
    const __m256i blue = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pl.blue)));
    const __m256i green = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pl.green)));
    const __m256i red = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pl.red)));
    const __m256i low4 = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i idx = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), low4);
        const __m256i b = _mm256_shuffle_epi8(blue, idx), g = _mm256_shuffle_epi8(green, idx);
        const __m256i r = _mm256_shuffle_epi8(red, idx);
        const __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
        const __m256i rLo = _mm256_unpacklo_epi8(r, zero), rHi = _mm256_unpackhi_epi8(r, zero);
        const __m256i p0 = _mm256_unpacklo_epi16(bgLo, rLo), p1 = _mm256_unpackhi_epi16(bgLo, rLo);
        const __m256i p2 = _mm256_unpacklo_epi16(bgHi, rHi), p3 = _mm256_unpackhi_epi16(bgHi, rHi);
        std::uint32_t* o = out + i;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8), _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16), _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 24), _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    for (; i < n; ++i) out[i] = pl.word[colourIndex(src[i])];
}

// The blends of colour numbers by their level words: a channel's key is
// 4 x its level + its neighbour's (no carry between bytes, the top byte stays
// 0), and one byte shuffle looks all channels' blends up at once.
__attribute__((target("avx2"))) void indexSoftenLoopAvx2(const std::uint32_t* levels, int m, __m256i blends,
                                                         std::uint32_t* out) {
    // levels[0] and levels[m + 1] are the neighbours beyond the ends.
    auto block = [&](int i) __attribute__((target("avx2"))) {
        const __m256i p = loadAvx2(levels + 1 + i);
        const __m256i p4 = _mm256_slli_epi32(p, 2);
        const __m256i left = _mm256_shuffle_epi8(blends, _mm256_add_epi32(p4, loadAvx2(levels + i)));
        const __m256i right = _mm256_shuffle_epi8(blends, _mm256_add_epi32(p4, loadAvx2(levels + 2 + i)));
        // Pairs of pixels 0-1 and 4-5, 2-3 and 6-7, put in order.
        const __m256i lo = _mm256_unpacklo_epi32(left, right), hi = _mm256_unpackhi_epi32(left, right);
        std::uint32_t* o = out + static_cast<std::ptrdiff_t>(i) * 2;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    };
    int i = 0;
    for (; i + 8 <= m; i += 8) block(i);
    if (i < m) block(m - 8);  // the last eight again, overlapping the ones before (m >= 8)
}

// From k = 3 on each output pixel has a key of its own: 4 x its pixel's
// level word + the word of the pixel it blends towards (itself between the
// ends). Eight outputs, chunk c of eight pixels' 8k, read the level words
// from pixel window[c] on (of the eight, -1 the one before) and take their
// pixel's from lane pixel[c], the other from lane towards[c].
struct KeyChunksAvx2 {
    int window[kMaxVectorRepeat];
    __m256i pixel[kMaxVectorRepeat], towards[kMaxVectorRepeat];
};

__attribute__((target("avx2"))) const KeyChunksAvx2& keyChunksAvx2(int k) {
    static const auto tables = []() __attribute__((target("avx2"))) {
        auto t = std::make_unique<KeyChunksAvx2[]>(kMaxVectorRepeat + 1);
        for (int factor = 3; factor <= kMaxVectorRepeat; ++factor) {
            KeyChunksAvx2& chunks = t[factor];
            for (int c = 0; c < factor; ++c) {
                const int window = 8 * c / factor - 1;
                alignas(32) std::int32_t pixel[8], towards[8];
                for (int j = 0; j < 8; ++j) {
                    const int q = 8 * c + j, at = q / factor, end = q % factor;
                    pixel[j] = at - window;
                    towards[j] = at + (end == 0 ? -1 : end == factor - 1 ? 1 : 0) - window;
                }
                chunks.window[c] = window;
                chunks.pixel[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixel));
                chunks.towards[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(towards));
            }
        }
        return t;
    }
    ();
    return tables[k];
}

template <int kK>
__attribute__((target("avx2"))) void indexSoftenKeysAvx2(const std::uint32_t* levels, int m, int k, __m256i blends,
                                                         const KeyChunksAvx2& t, std::uint32_t* out) {
    if constexpr (kK != 0) k = kK;
    auto block = [&](int i) __attribute__((target("avx2"))) {
        std::uint32_t* o = out + static_cast<std::ptrdiff_t>(i) * k;
        for (int c = 0; c < k; ++c) {
            const __m256i v = loadAvx2(levels + 1 + i + t.window[c]);
            const __m256i key = _mm256_add_epi32(_mm256_slli_epi32(_mm256_permutevar8x32_epi32(v, t.pixel[c]), 2),
                                                 _mm256_permutevar8x32_epi32(v, t.towards[c]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8 * c), _mm256_shuffle_epi8(blends, key));
        }
    };
    int i = 0;
    for (; i + 8 <= m; i += 8) block(i);
    if (i < m) block(m - 8);
}

// Softening by level words, a chunk of n pixels at a time: levels(c0, m,
// words) puts pixels c0 .. c0 + m - 1's words at words[1 ..], their
// neighbours' at words[0] and words[m + 1]. n >= 8, 2 <= k <= kMaxVectorRepeat.
template <class Levels>
__attribute__((target("avx2"))) void softenByLevelsAvx2(int n, int k, int weight, Levels levels, std::uint32_t* out) {
    // Level a blended towards level b: blends[4a + b] (a itself at 5a).
    alignas(16) std::uint8_t table[16];
    const auto w = static_cast<std::uint32_t>(weight);
    for (std::uint32_t a = 0; a < 4; ++a) {
        for (std::uint32_t b = 0; b < 4; ++b)
            table[4 * a + b] = static_cast<std::uint8_t>((a * 0x55 * (256 - w) + b * 0x55 * w + 128) >> 8);
    }
    const __m256i blends = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
    const KeyChunksAvx2& chunks = keyChunksAvx2(k);
    // Room for the last chunk's windows past the neighbour, kept defined.
    alignas(32) std::uint32_t words[kSoftenChunk + 16];
    for (int c0 = 0; c0 < n; c0 += kSoftenChunk) {
        // A last chunk shorter than a vector takes some of the one before.
        int m = std::min(kSoftenChunk, n - c0);
        if (m < 8) {
            c0 = n - 8;
            m = 8;
        }
        levels(c0, m, words);
        std::fill_n(words + m + 2, 8, 0u);
        std::uint32_t* o = out + static_cast<std::ptrdiff_t>(c0) * k;
        if (k == 2) {
            indexSoftenLoopAvx2(words, m, blends, o);
        } else if (k == 3) {
            indexSoftenKeysAvx2<3>(words, m, k, blends, chunks, o);
        } else {
            indexSoftenKeysAvx2<0>(words, m, k, blends, chunks, o);
        }
    }
}

__attribute__((target("avx2"))) void indexSoftenRowAvx2(const std::uint8_t* src, int n, std::uint8_t before,
                                                        std::uint8_t after, int k, int weight, std::uint32_t* out) {
    if (n < 8 || k < 2 || k > kMaxVectorRepeat) {
        indexSoftenRowSsse3(src, n, before, after, k, weight, out);
        return;
    }
    const LevelPlanes& pl = levelPlanes();
    softenByLevelsAvx2(
        n, k, weight,
        [&](int c0, int m, std::uint32_t* words) __attribute__((target("avx2"))) {
            words[0] = pl.word[colourIndex(c0 > 0 ? src[c0 - 1] : before)];
            levelRowAvx2(src + c0, m, words + 1);
            words[m + 1] = pl.word[colourIndex(c0 + m < n ? src[c0 + m] : after)];
        },
        out);
}

// A palette colour's level word: each channel's top two bits (0x00, 0x55,
// 0xAA and 0xFF are levels 0 to 3).
inline std::uint32_t levelsOf(std::uint32_t colour) { return (colour >> 6) & 0x030303u; }

__attribute__((target("avx2"))) void paletteSoftenRowAvx2(const std::uint32_t* line, int n, std::uint32_t before,
                                                          std::uint32_t after, int k, int weight, std::uint32_t* out) {
    if (n < 8 || k < 2 || k > kMaxVectorRepeat) {
        softenRowSsse3(line, n, before, after, k, weight, out);
        return;
    }
    const __m256i mask = _mm256_set1_epi32(0x030303);
    softenByLevelsAvx2(
        n, k, weight,
        [&](int c0, int m, std::uint32_t* words) __attribute__((target("avx2"))) {
            words[0] = levelsOf(c0 > 0 ? line[c0 - 1] : before);
            int i = 0;
            for (; i + 8 <= m; i += 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 1 + i),
                                    _mm256_and_si256(_mm256_srli_epi32(loadAvx2(line + c0 + i), 6), mask));
            }
            for (; i < m; ++i) words[1 + i] = levelsOf(line[c0 + i]);
            words[m + 1] = levelsOf(c0 + m < n ? line[c0 + m] : after);
        },
        out);
}

// Eight outputs at a time where all their pixels lie within eight of the
// row (a window from the first one's left neighbour on): the softened pixels
// looked up by level keys as paletteSoftenRowAvx2 does, then blended as
// resampleRowAvx2 blends.
__attribute__((target("avx2"))) void softResampleRowAvx2(const std::uint32_t* line, int length, const SoftSteps& steps,
                                                         int n, int edge, std::uint32_t* out) {
    const Kernels& scalar = scalarKernels();
    alignas(16) std::uint8_t table[16];
    const auto w = static_cast<std::uint32_t>(edge);
    for (std::uint32_t a = 0; a < 4; ++a) {
        for (std::uint32_t b = 0; b < 4; ++b)
            table[4 * a + b] = static_cast<std::uint8_t>((a * 0x55 * (256 - w) + b * 0x55 * w + 128) >> 8);
    }
    const __m256i blends = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
    const __m256i mask = _mm256_set1_epi32(0x030303), zero = _mm256_setzero_si256();
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9, 8, 9,
                                              10, 11, 10, 11, 10, 11, 10, 11);
    const __m256i spreadHi = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13, 12, 13,
                                              12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    if (n < 8) {
        scalar.softResampleRow(line, length, steps, n, edge, out);
        return;
    }
    // The steps held locally: the stores to out could otherwise be taken to
    // change them.
    const int* const pixel[2] = {steps.pixel[0], steps.pixel[1]};
    const int* const towards[2] = {steps.towards[0], steps.towards[1]};
    const std::uint16_t* const weight = steps.weight;
    // Eight outputs a step; the last step overlaps the one before where n is
    // no multiple of eight.
    for (int i = 0;; i = std::min(i + 8, n - 8)) {
        const int from = pixel[0][i] - 1;
        if (pixel[1][i + 7] + 1 - from > 7) {
            scalar.softResampleRow(
                line, length, SoftSteps{{pixel[0] + i, pixel[1] + i}, {towards[0] + i, towards[1] + i}, weight + i}, 8,
                edge, out + i);
        } else {
            const __m256i base = _mm256_set1_epi32(from);
            const __m256i window = _mm256_and_si256(_mm256_srli_epi32(loadAvx2(line + from), 6), mask);
            __m256i soft[2];
            for (int j = 0; j < 2; ++j) {
                const __m256i p = _mm256_permutevar8x32_epi32(
                    window, _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel[j] + i)), base));
                const __m256i t = _mm256_permutevar8x32_epi32(
                    window,
                    _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(towards[j] + i)), base));
                soft[j] = _mm256_shuffle_epi8(blends, _mm256_add_epi32(_mm256_slli_epi32(p, 2), t));
            }
            const __m256i w8 =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + i)));
            const __m256i wLo = _mm256_shuffle_epi8(w8, spreadLo), wHi = _mm256_shuffle_epi8(w8, spreadHi);
            const __m256i lo =
                towardsAvx2(_mm256_unpacklo_epi8(soft[0], zero), _mm256_unpacklo_epi8(soft[1], zero), wLo);
            const __m256i hi =
                towardsAvx2(_mm256_unpackhi_epi8(soft[0], zero), _mm256_unpackhi_epi8(soft[1], zero), wHi);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
        }
        if (i + 8 >= n) break;
    }
}

__attribute__((target("avx2"))) void dimRowAvx2(const std::uint32_t* in, int n, int brightness, std::uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256(), b = _mm256_set1_epi16(static_cast<short>(brightness));
    int i = 0;
    if (brightness == 128) {
        // Four vectors a step: the loop is otherwise as long as its one instruction of work.
        for (; i + 32 <= n; i += 32) {
            for (int q = 0; q < 4; ++q) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8 * q),
                                    _mm256_avg_epu8(loadAvx2(in + i + 8 * q), zero));
            }
        }
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_avg_epu8(loadAvx2(in + i), zero));
    } else {
        for (; i + 8 <= n; i += 8) {
            const __m256i v = loadAvx2(in + i);
            const __m256i lo = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(v, zero), 7), b);
            const __m256i hi = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(v, zero), 7), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
        }
    }
    if (i < n) dimRowSsse3(in + i, n - i, brightness, out + i);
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

// Runs of eight pixels: each pixel's two dots are the cell's colours or a
// neighbour's, so a run has four possible outputs (which of the two dots is
// the foreground); those made once a cell for all its lines, then each
// line's pixels picked from the four by its dots' bits.
__attribute__((target("avx2"))) void textSoftBlendLinesAvx2(const TextCell* cells, int n, int line0, int lines,
                                                            bool blinkVisible, int cursorCell, bool before, bool after,
                                                            int edge, const SoftCellBlend& plan,
                                                            std::uint32_t* const* rows) {
    constexpr int kMaxRuns = 8;
    const int q = plan.pixels, runs = q / 8;
    if (q % 8 != 0 || runs > kMaxRuns || n < 1) {
        scalarKernels().textSoftBlendLines(cells, n, line0, lines, blinkVisible, cursorCell, before, after, edge, plan,
                                           rows);
        return;
    }
    // Per run: the shifts bringing a line's bits of each pixel's lower and
    // upper dot to the top (the line's bits are the left neighbour's last
    // dot at bit 10, the cell's dots at 9-1 and the right neighbour's first
    // at 0), lanes reading a neighbour, and which ends are upper dots.
    struct Run {
        __m256i shiftLow, shiftHigh, left, right, upper[4], wLo, wHi;
        bool inner;  // no pixel reads a neighbour
    };
    Run run[kMaxRuns];
    for (int r = 0; r < runs; ++r) {
        alignas(32) std::int32_t lo[8], hi[8], l[8], rt[8], up[4][8];
        for (int j = 0; j < 8; ++j) {
            const auto at = static_cast<std::size_t>(8 * r + j);
            const int d = plan.dot[at];
            lo[j] = 22 + d;
            hi[j] = 23 + d;
            l[j] = d < 0 ? -1 : 0;
            rt[j] = d + 1 >= kTextCellWidth ? -1 : 0;
            for (int e = 0; e < 4; ++e) up[e][j] = (plan.upper[at] >> e) & 1 ? -1 : 0;
        }
        Run& u = run[r];
        u.shiftLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo));
        u.shiftHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(hi));
        u.left = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
        u.right = _mm256_load_si256(reinterpret_cast<const __m256i*>(rt));
        u.inner = _mm256_testz_si256(_mm256_or_si256(u.left, u.right), _mm256_or_si256(u.left, u.right)) != 0;
        for (int e = 0; e < 4; ++e) u.upper[e] = _mm256_load_si256(reinterpret_cast<const __m256i*>(up[e]));
        u.wLo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.lowPixels.data() + 16 * r));
        u.wHi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.highPixels.data() + 16 * r));
    }
    static constexpr std::uint16_t kHidden[16] = {};
    const std::uint16_t* font = nineDotFont();
    const __m256i zero = _mm256_setzero_si256(), soft = _mm256_set1_epi16(static_cast<short>(edge));
    struct Seen {
        std::uint32_t fg, bg;
        const std::uint16_t* glyph;
        int cursorFrom;
    };
    const auto seen = [&](int i) {
        const CellLook look = lookOf(cells[i], blinkVisible, i == cursorCell);
        return Seen{look.fg, look.bg, blinks(cells[i].attribute) && !blinkVisible ? kHidden : font + cells[i].code * 16,
                    look.cursorFrom};
    };
    Seen prev{}, own = seen(0), next{};
    if (before) prev = seen(-1);
    __m256i pick[kMaxRuns][4];
    std::array<std::uint32_t, 6> madeFor{};
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const bool hasLeft = i > 0 || before, hasRight = i + 1 < n || after;
        if (hasRight) next = seen(i + 1);
        // Without a neighbour a cell's end blends towards itself.
        const Seen& l = hasLeft ? prev : own;
        const Seen& rt = hasRight ? next : own;
        const __m256i fg = _mm256_set1_epi32(static_cast<int>(own.fg)),
                      bg = _mm256_set1_epi32(static_cast<int>(own.bg));
        const __m256i lfg = _mm256_set1_epi32(static_cast<int>(l.fg)), lbg = _mm256_set1_epi32(static_cast<int>(l.bg));
        const __m256i rfg = _mm256_set1_epi32(static_cast<int>(rt.fg)),
                      rbg = _mm256_set1_epi32(static_cast<int>(rt.bg));
        // The four outputs of each run: bit 0 the lower dot set, bit 1 the
        // upper. Where the neighbours have the cell's colours, or the run
        // reads none, both dots alike give their colour as it is.
        // They hang on the colours alone: made again only when those change
        // from the last cell's, as along a row of one colour pair.
        const bool alike = l.fg == own.fg && l.bg == own.bg && rt.fg == own.fg && rt.bg == own.bg;
        const std::array<std::uint32_t, 6> colours{l.fg, l.bg, own.fg, own.bg, rt.fg, rt.bg};
        const bool again = !made || colours != madeFor;
        made = true;
        madeFor = colours;
        for (int r = 0; again && r < runs; ++r) {
            const Run& u = run[r];
            const __m256i lowFg = _mm256_blendv_epi8(fg, lfg, u.left), lowBg = _mm256_blendv_epi8(bg, lbg, u.left);
            const __m256i highFg = _mm256_blendv_epi8(fg, rfg, u.right), highBg = _mm256_blendv_epi8(bg, rbg, u.right);
            const bool plain = alike || u.inner;
            if (plain) {
                pick[r][0] = bg;
                pick[r][3] = fg;
            }
            for (int c = 0; c < 4; ++c) {
                if (plain && (c == 0 || c == 3)) continue;
                const __m256i low = c & 1 ? lowFg : lowBg, high = c & 2 ? highFg : highBg;
                __m256i end[4];
                for (int e = 0; e < 4; ++e) end[e] = _mm256_blendv_epi8(low, high, u.upper[e]);
                const __m256i s0lo =
                    towardsAvx2(_mm256_unpacklo_epi8(end[0], zero), _mm256_unpacklo_epi8(end[1], zero), soft);
                const __m256i s0hi =
                    towardsAvx2(_mm256_unpackhi_epi8(end[0], zero), _mm256_unpackhi_epi8(end[1], zero), soft);
                const __m256i s1lo =
                    towardsAvx2(_mm256_unpacklo_epi8(end[2], zero), _mm256_unpacklo_epi8(end[3], zero), soft);
                const __m256i s1hi =
                    towardsAvx2(_mm256_unpackhi_epi8(end[2], zero), _mm256_unpackhi_epi8(end[3], zero), soft);
                pick[r][c] = _mm256_packus_epi16(towardsAvx2(s0lo, s1lo, u.wLo), towardsAvx2(s0hi, s1hi, u.wHi));
            }
        }
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * q;
        for (int line = 0; line < lines; ++line) {
            const int y = line0 + line;
            const unsigned dots = nineDotsOf(own.glyph, y, own.cursorFrom);
            const unsigned leftDot = hasLeft ? nineDotsOf(l.glyph, y, l.cursorFrom) & 1u : dots >> 8;
            const unsigned rightDot = hasRight ? nineDotsOf(rt.glyph, y, rt.cursorFrom) >> 8 : dots & 1u;
            const __m256i bits = _mm256_set1_epi32(static_cast<int>(leftDot << 10 | dots << 1 | rightDot));
            std::uint32_t* o = rows[line] + at;
            for (int r = 0; r < runs; ++r) {
                const __m256 low = _mm256_castsi256_ps(_mm256_sllv_epi32(bits, run[r].shiftLow));
                const __m256 high = _mm256_castsi256_ps(_mm256_sllv_epi32(bits, run[r].shiftHigh));
                const __m256 unset =
                    _mm256_blendv_ps(_mm256_castsi256_ps(pick[r][0]), _mm256_castsi256_ps(pick[r][1]), low);
                const __m256 set =
                    _mm256_blendv_ps(_mm256_castsi256_ps(pick[r][2]), _mm256_castsi256_ps(pick[r][3]), low);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8 * r),
                                    _mm256_castps_si256(_mm256_blendv_ps(unset, set, high)));
            }
        }
        prev = own;
        own = next;
    }
}

// ---- Sixteen pixels at a time (AVX-512) ----

// towardsAvx2 on 32 lanes.
__attribute__((target("avx512f,avx512bw"))) inline __m512i towardsAvx512(__m512i a, __m512i b, __m512i w) {
    return _mm512_add_epi16(a, _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(b, a), 7), w));
}

// Sixteen pixels of each row blended by the lanes' weights, as blendRowAvx2 blends eight.
__attribute__((target("avx512f,avx512bw"))) inline __m512i blend16Avx512(__m512i va, __m512i vb, __m512i wLo,
                                                                         __m512i wHi) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = towardsAvx512(_mm512_unpacklo_epi8(va, zero), _mm512_unpacklo_epi8(vb, zero), wLo);
    const __m512i hi = towardsAvx512(_mm512_unpackhi_epi8(va, zero), _mm512_unpackhi_epi8(vb, zero), wHi);
    return _mm512_packus_epi16(lo, hi);
}

__attribute__((target("avx512f,avx512bw"))) void blendRowAvx512(const std::uint32_t* a, const std::uint32_t* b, int n,
                                                                int weight, std::uint32_t* out) {
    const __m512i w = _mm512_set1_epi16(static_cast<short>(weight));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i a0 = _mm512_loadu_si512(a + i), a1 = _mm512_loadu_si512(a + i + 16);
        const __m512i b0 = _mm512_loadu_si512(b + i), b1 = _mm512_loadu_si512(b + i + 16);
        _mm512_storeu_si512(out + i, blend16Avx512(a0, b0, w, w));
        _mm512_storeu_si512(out + i + 16, blend16Avx512(a1, b1, w, w));
    }
    if (i + 16 <= n) {
        _mm512_storeu_si512(out + i, blend16Avx512(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i), w, w));
        i += 16;
    }
    if (i < n) {
        // The last few through masks: nothing past n read or written.
        const auto mask = static_cast<__mmask16>((1u << (n - i)) - 1);
        const __m512i va = _mm512_maskz_loadu_epi32(mask, a + i), vb = _mm512_maskz_loadu_epi32(mask, b + i);
        _mm512_mask_storeu_epi32(out + i, mask, blend16Avx512(va, vb, w, w));
    }
}

// Unenlarged rows by permutes of the sixteen palette colours, which look at
// an index's low four bits only; enlarged ones as indexRowAvx2 repeats them.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void indexRowAvx512(const std::uint8_t* src, int n, int k,
                                                                         std::uint32_t* out) {
    if (k != 1) {
        indexRowAvx2(src, n, k, out);
        return;
    }
    const __m512i palette = _mm512_loadu_si512(kPalette.data());
    // Masked forms throughout: the plain permute trips GCC 12's
    // uninitialised-value warning in its header.
    auto colours = [&](__m128i indices) __attribute__((target("avx512f,avx512bw,avx512vl"))) {
        return _mm512_mask_permutexvar_epi32(palette, 0xFFFF, _mm512_maskz_cvtepu8_epi32(0xFFFF, indices), palette);
    };
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
        _mm512_storeu_si512(out + i, colours(a));
        _mm512_storeu_si512(out + i + 16, colours(b));
    }
    for (; i < n; i += 16) {
        const int left = std::min(n - i, 16);
        const auto mask = static_cast<__mmask16>((1u << left) - 1);
        _mm512_mask_storeu_epi32(out + i, mask, colours(_mm_maskz_loadu_epi8(mask, src + i)));
    }
}

// A cell's sixteen mixes in one register: each line's shares pick its
// pixels by one permute, stored as many as a cell has (any of 1-9).
__attribute__((target("avx512f,avx512bw,avx512vl"))) void textMixLinesAvx512(const TextCell* cells, int n, int line0,
                                                                             int lines, bool blinkVisible,
                                                                             int cursorCell, const CellShares& shares,
                                                                             std::uint32_t* const* rows) {
    static constexpr std::uint16_t kHidden[16] = {};
    const int q = shares.pixels;
    const auto store = static_cast<__mmask16>((1u << q) - 1);
    const NinthMixRow* mixes = ninthMixes();
    const std::uint16_t* font = nineDotFont();
    int i = 0;
    // Eight pixels a cell: two cells a register, their mixes one table of 32.
    auto mixOf = [&](int at) {
        const TextCell& cell = cells[at];
        return mixes[foregroundOf(cell.attribute) * 16 + backgroundOf(cell.attribute)];
    };
    auto glyphOf = [&](int at) {
        return blinks(cells[at].attribute) && !blinkVisible ? kHidden : font + cells[at].code * 16;
    };
    for (; q == 8 && i + 2 <= n; i += 2) {
        const __m512i mixA = _mm512_loadu_si512(mixOf(i)), mixB = _mm512_loadu_si512(mixOf(i + 1));
        const std::uint16_t *glyphA = glyphOf(i), *glyphB = glyphOf(i + 1);
        const int fromA = i == cursorCell ? kCursorFirstLine : 16, fromB = i + 1 == cursorCell ? kCursorFirstLine : 16;
        const __m512i second = _mm512_set_epi32(16, 16, 16, 16, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0);
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * 8;
        for (int r = 0; r < lines; ++r) {
            const __m128i sa =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shares.share[nineDotsOf(glyphA, line0 + r, fromA)]));
            const __m128i sb =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shares.share[nineDotsOf(glyphB, line0 + r, fromB)]));
            const __m512i m = _mm512_add_epi32(_mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_unpacklo_epi64(sa, sb)), second);
            _mm512_storeu_si512(rows[r] + at, _mm512_permutex2var_epi32(mixA, m, mixB));
        }
    }
    for (; i < n; ++i) {
        const TextCell& cell = cells[i];
        const __m512i mix = _mm512_loadu_si512(mixes[foregroundOf(cell.attribute) * 16 + backgroundOf(cell.attribute)]);
        const std::uint16_t* glyph = blinks(cell.attribute) && !blinkVisible ? kHidden : font + cell.code * 16;
        const int cursorFrom = i == cursorCell ? kCursorFirstLine : 16;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * q;
        for (int r = 0; r < lines; ++r) {
            const std::uint8_t* share = shares.share[nineDotsOf(glyph, line0 + r, cursorFrom)];
            // Masked forms with every lane set: the plain ones trip GCC 12's
            // uninitialised-value warning in its header.
            const __m512i m =
                _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(share)));
            _mm512_mask_storeu_epi32(rows[r] + at, store, _mm512_mask_permutexvar_epi32(mix, 0xFFFF, m, mix));
        }
    }
}

// textBlendLinesAvx2 sixteen pixels at a time, each picked from the four
// colours by two bit masks; other cell widths as that kernel takes them.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void textBlendLinesAvx512(const TextCell* cells, int n, int line0,
                                                                               int lines, bool blinkVisible,
                                                                               int cursorCell, const CellBlend& plan,
                                                                               std::uint32_t* const* rows) {
    constexpr int kMaxRuns = 4;
    const int q = plan.pixels, runs = q / 16;
    if (q % 16 != 0 || runs > kMaxRuns) {
        textBlendLinesAvx2(cells, n, line0, lines, blinkVisible, cursorCell, plan, rows);
        return;
    }
    static constexpr std::uint16_t kHidden[16] = {};
    const std::uint16_t* font = nineDotFont();
    const __m512i zero = _mm512_setzero_si512();
    const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2);
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        const CellLook look = lookOf(cell, blinkVisible, i == cursorCell);
        const __m512i fg = _mm512_set1_epi32(static_cast<int>(look.fg)),
                      bg = _mm512_set1_epi32(static_cast<int>(look.bg));
        const __m512i fg16 = _mm512_unpacklo_epi8(fg, zero), bg16 = _mm512_unpacklo_epi8(bg, zero);
        __m512i towardsBg[kMaxRuns], towardsFg[kMaxRuns];
        for (int r = 0; r < runs; ++r) {
            // Two runs of eight side by side: their weights lie one after the other.
            const __m512i wLo = _mm512_loadu_si512(plan.lowPixels.data() + 32 * r);
            const __m512i wHi = _mm512_loadu_si512(plan.highPixels.data() + 32 * r);
            towardsBg[r] = _mm512_packus_epi16(towardsAvx512(fg16, bg16, wLo), towardsAvx512(fg16, bg16, wHi));
            towardsFg[r] = _mm512_packus_epi16(towardsAvx512(bg16, fg16, wLo), towardsAvx512(bg16, fg16, wHi));
        }
        const std::uint16_t* glyph = blinks(cell.attribute) && !blinkVisible ? kHidden : font + cell.code * 16;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * q;
        for (int line = 0; line < lines; ++line) {
            const std::uint8_t* dots =
                plan.dots.data() + static_cast<std::size_t>(nineDotsOf(glyph, line0 + line, look.cursorFrom)) *
                                       static_cast<std::size_t>(q);
            std::uint32_t* o = rows[line] + at;
            for (int r = 0; r < runs; ++r) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dots + 16 * r));
                const __mmask16 first = _mm_test_epi8_mask(c, one), second = _mm_test_epi8_mask(c, two);
                const __m512i fromFg = _mm512_mask_blend_epi32(second, towardsBg[r], fg);
                const __m512i fromBg = _mm512_mask_blend_epi32(second, bg, towardsFg[r]);
                _mm512_storeu_si512(o + 16 * r, _mm512_mask_blend_epi32(first, fromBg, fromFg));
            }
        }
    }
}

// Wide runs whose sixteen positions lie within sixteen pixels: one load, two
// permutes and the blend; the rest as resampleWithAvx2 takes them. Masked
// forms with every lane set throughout: the plain ones trip GCC 12's
// uninitialised-value warning in its header.
__attribute__((target("avx512f,avx512bw"))) void resampleWithAvx512(const std::uint32_t* line, const ResamplePlan& plan,
                                                                    int from, int to, std::uint32_t* out) {
    int i = from;
    const int head = std::min(to, (from + 15) / 16 * 16);
    if (head > i) resampleWithAvx2(line, plan, i, head, out);
    for (i = head; i + 16 <= to; i += 16) {
        const auto r = static_cast<std::size_t>(i / 16);
        const int base = plan.wideBase[r];
        std::uint32_t* o = out + (i - from);
        if (base < 0) {
            resampleWithAvx2(line, plan, i, i + 16, o);
            continue;
        }
        const ResamplePlan::WideRun& run = plan.wideRuns[r];
        const __m512i v = _mm512_loadu_si512(line + base);
        const __m512i f =
            _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(run.firstFromBase)));
        const __m512i g =
            _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(run.secondFromBase)));
        const __m512i va = _mm512_mask_permutexvar_epi32(v, 0xFFFF, f, v);
        const __m512i vb = _mm512_mask_permutexvar_epi32(v, 0xFFFF, g, v);
        const __m512i wLo =
            _mm512_maskz_cvtepu8_epi16(0xFFFFFFFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(run.lowPixels)));
        const __m512i wHi =
            _mm512_maskz_cvtepu8_epi16(0xFFFFFFFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(run.highPixels)));
        _mm512_storeu_si512(o, blend16Avx512(va, vb, wLo, wHi));
    }
    if (i < to) resampleWithAvx2(line, plan, i, to, out + (i - from));
}

// Sixteen outputs at a time where all their pixels lie within sixteen of the
// row: as softResampleRowAvx2 takes eight, the window read through a mask so
// nothing past its last pixel is touched; the rest, and rows of fewer than
// sixteen, as softResampleRowAvx2 takes them. Masked forms with every lane
// set, as resampleWithAvx512 has them.
__attribute__((target("avx512f,avx512bw"))) void softResampleRowAvx512(const std::uint32_t* line, int length,
                                                                       const SoftSteps& steps, int n, int edge,
                                                                       std::uint32_t* out) {
    if (n < 16) {
        softResampleRowAvx2(line, length, steps, n, edge, out);
        return;
    }
    alignas(16) std::uint8_t table[16];
    const auto w = static_cast<std::uint32_t>(edge);
    for (std::uint32_t a = 0; a < 4; ++a) {
        for (std::uint32_t b = 0; b < 4; ++b)
            table[4 * a + b] = static_cast<std::uint8_t>((a * 0x55 * (256 - w) + b * 0x55 * w + 128) >> 8);
    }
    const __m512i blends =
        _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(table)));
    const __m512i mask = _mm512_set1_epi32(0x030303);
    // Word j of a 128-bit lane L: pixel 4L + j / 4 for the low unpacks, two
    // further on for the high ones.
    alignas(64) std::uint16_t lowIndex[32], highIndex[32];
    for (int j = 0; j < 32; ++j) {
        lowIndex[j] = static_cast<std::uint16_t>(4 * (j / 8) + (j % 8) / 4);
        highIndex[j] = static_cast<std::uint16_t>(lowIndex[j] + 2);
    }
    const __m512i spreadLo = _mm512_load_si512(lowIndex), spreadHi = _mm512_load_si512(highIndex);
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const int* const pixel[2] = {steps.pixel[0], steps.pixel[1]};
    const int* const towards[2] = {steps.towards[0], steps.towards[1]};
    const std::uint16_t* const weight = steps.weight;
    for (int i = 0;; i = std::min(i + 16, n - 16)) {
        const int from = pixel[0][i] - 1;
        const int span = pixel[1][i + 15] + 1 - from;
        if (span > 15) {
            softResampleRowAvx2(line, length,
                                SoftSteps{{pixel[0] + i, pixel[1] + i}, {towards[0] + i, towards[1] + i}, weight + i},
                                16, edge, out + i);
        } else {
            const auto reach = static_cast<__mmask16>((1u << (span + 1)) - 1);
            // The window turned so that pixel x sits in lane x % 16: the
            // permutes then take the positions as they are, as they look
            // at the low four bits only.
            const __m512i loaded = _mm512_maskz_loadu_epi32(reach, line + from);
            const __m512i turned =
                _mm512_mask_permutexvar_epi32(loaded, 0xFFFF, _mm512_sub_epi32(iota, _mm512_set1_epi32(from)), loaded);
            const __m512i window = _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, turned, 6), mask);
            const __m512i window4 = _mm512_maskz_slli_epi32(0xFFFF, window, 2);
            __m512i soft[2];
            for (int j = 0; j < 2; ++j) {
                const __m512i p =
                    _mm512_mask_permutexvar_epi32(window4, 0xFFFF, _mm512_loadu_si512(pixel[j] + i), window4);
                const __m512i t =
                    _mm512_mask_permutexvar_epi32(window, 0xFFFF, _mm512_loadu_si512(towards[j] + i), window);
                soft[j] = _mm512_shuffle_epi8(blends, _mm512_add_epi32(p, t));
            }
            const __m512i w16 = _mm512_maskz_loadu_epi16(0xFFFF, weight + i);
            const __m512i wLo = _mm512_mask_permutexvar_epi16(w16, 0xFFFFFFFF, spreadLo, w16);
            const __m512i wHi = _mm512_mask_permutexvar_epi16(w16, 0xFFFFFFFF, spreadHi, w16);
            _mm512_storeu_si512(out + i, blend16Avx512(soft[0], soft[1], wLo, wHi));
        }
        if (i + 16 >= n) break;
    }
}

}  // namespace

const Kernels* x86Ssse3Kernels() {
    // The cell mixes and the softened fractional step take the scalar form:
    // table lookups, no wider SSSE3 step.
    static const Kernels k{"ssse3",
                           indexRowSsse3,
                           textRowSsse3,
                           blendRowSse2,
                           resampleRowSse2,
                           resampleWithSse2,
                           textLinesSsse3,
                           softenRowSsse3,
                           indexSoftenRowSsse3,
                           softenRowSsse3,
                           scalarKernels().softResampleRow,
                           dimRowSsse3,
                           scalarKernels().textMixLines,
                           scalarKernels().textBlendLines,
                           scalarKernels().textSoftBlendLines};
    return __builtin_cpu_supports("ssse3") ? &k : nullptr;
}

const Kernels* x86Avx2Kernels() {
    static const Kernels k{"avx2",
                           indexRowAvx2,
                           textRowAvx2,
                           blendRowAvx2,
                           resampleRowAvx2,
                           resampleWithAvx2,
                           textLinesAvx2,
                           softenRowAvx2,
                           indexSoftenRowAvx2,
                           paletteSoftenRowAvx2,
                           softResampleRowAvx2,
                           dimRowAvx2,
                           textMixLinesAvx2,
                           textBlendLinesAvx2,
                           textSoftBlendLinesAvx2};
    return __builtin_cpu_supports("avx2") ? &k : nullptr;
}

const Kernels* x86Avx512Kernels() {
    // Checked before the set is made: it starts from the AVX2 set, which a
    // processor without AVX2 does not have.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
        !__builtin_cpu_supports("avx512vl"))
        return nullptr;
    static const Kernels k = [] {
        Kernels wide = *x86Avx2Kernels();
        wide.name = "avx512";
        wide.indexRow = indexRowAvx512;
        wide.blendRow = blendRowAvx512;
        wide.textMixLines = textMixLinesAvx512;
        wide.textBlendLines = textBlendLinesAvx512;
        wide.resampleWith = resampleWithAvx512;
        wide.softResampleRow = softResampleRowAvx512;
        return wide;
    }();
    return &k;
}

}  // namespace plat::present
