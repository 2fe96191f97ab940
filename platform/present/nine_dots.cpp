/*
 * Widens a row of drawn text cells by copying each cell's 8 * k pixels and appending k pixels for
 * its ninth dot.
 */
#include "platform/present/nine_dots.h"

#include <algorithm>

#include "platform/present/kernels.h"
#include "platform/screen/palette.h"

namespace plat::present {

void widenToNineDots(const std::uint32_t* eight, const TextCell* cells, int n, int line, int cursorCell, int k,
                     std::uint32_t* out) {
    const std::ptrdiff_t dots = 8 * static_cast<std::ptrdiff_t>(k);
    for (int i = 0; i < n; ++i) {
        const TextCell& cell = cells[i];
        out = std::copy_n(eight, dots, out);
        eight += dots;
        const bool repeat = repeatsEighthDot(cell.code) || (i == cursorCell && line >= kCursorFirstLine);
        // eight already points past this cell, so eight[-1] is its last pixel, repeated k times.
        out = std::fill_n(out, k, repeat ? eight[-1] : kPalette[backgroundOf(cell.attribute)]);
    }
}

}  // namespace plat::present
