#pragma once
// Text cells as the VGA shows them, nine dots wide: a pass after the textRow
// kernel, which draws the font's eight.
#include <cstdint>

#include "platform/screen/screen.h"

namespace plat::present {

// Line `line` (0-15) of n cells as textRow drew them (8 * k pixels a cell,
// with blinkVisible and cursorCell applied) -> the same cells 9 * k pixels
// wide. The ninth dot is the background but for the line-drawing codes and
// the cursor's lines, where it repeats the eighth. `eight` and `out` must
// not overlap.
void widenToNineDots(const std::uint32_t* eight, const TextCell* cells, int n, int line, int cursorCell, int k,
                     std::uint32_t* out);

}  // namespace plat::present
