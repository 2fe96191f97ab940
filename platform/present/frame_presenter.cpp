#include "platform/present/frame_presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/present/nine_dots.h"
#include "platform/screen/palette.h"

namespace plat::present {
namespace {

// Room around a row before a softened fractional step: its left neighbour
// before it, and its right neighbour and the wide kernel's reading past it.
constexpr int kSoftMargin = 9;

int sourceWidthOf(DisplayMode mode) { return mode == DisplayMode::Text ? kTextColumns * kTextCellWidth : kScreenWidth; }
int sourceHeightOf(DisplayMode mode) { return mode == DisplayMode::Text ? kTextRows * kTextCellHeight : kScreenHeight; }

// The fractional step's positions and weights along an axis, as the plan
// has them, but blending two positions inside one source pixel too: in a
// softened row a pixel's ends differ from its middle.
void blendWithinPixels(const AxisPlan& axis, std::vector<int>& first, std::vector<int>& second,
                       std::vector<std::uint16_t>& weight) {
    const auto n = static_cast<std::size_t>(axis.output);
    first.resize(n);
    second.resize(n);
    weight.resize(n);
    const std::int64_t enlarged = std::int64_t{axis.source} * axis.factor;
    const std::int64_t unit = 2 * std::int64_t{axis.output};
    for (std::size_t i = 0; i < n; ++i) {
        // Output pixel i's centre in enlarged pixels, in units of 1 / unit.
        const std::int64_t scaled = (2 * static_cast<std::int64_t>(i) + 1) * enlarged - axis.output;
        std::int64_t lo = scaled <= 0 ? 0 : scaled / unit;
        std::int64_t w = scaled <= 0 ? 0 : ((scaled % unit) * 256 + unit / 2) / unit;
        if (lo >= enlarged - 1) {
            lo = enlarged - 1;
            w = 0;
        }
        if (w == 256) {
            ++lo;
            w = 0;
        }
        first[i] = static_cast<int>(lo);
        second[i] = static_cast<int>(w == 0 ? lo : lo + 1);
        weight[i] = static_cast<std::uint16_t>(w);
    }
}

// The first output pixel of an axis for which `reaches` holds, `reaches`
// turning true once and staying so as the pixels go on.
template <typename Reaches>
int firstOutput(const AxisPlan& a, Reaches reaches) {
    int lo = 0, hi = a.output;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (reaches(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The first output pixel of an axis whose second source pixel is at or past `from`.
int firstReading(const AxisPlan& a, int from) {
    return firstOutput(a, [&](int i) { return a.secondSource(i) >= from; });
}

// The first output pixel of an axis whose first source pixel is at or past `to`.
int endReading(const AxisPlan& a, int to) {
    return firstOutput(a, [&](int i) { return a.firstSource(i) >= to; });
}

}  // namespace

const std::vector<Rect>& FramePresenter::update(const FrameInput& frame, const Surface& surface) {
    changed_.clear();
    const Screen& screen = *frame.screen;
    const int sourceWidth = sourceWidthOf(screen.mode);
    const int sourceHeight = sourceHeightOf(screen.mode);
    if (!valid_ || surface.pixels != last_.pixels || surface.width != last_.width || surface.height != last_.height ||
        surface.pitch != last_.pitch || screen.mode != mode_) {
        valid_ = false;
        tracker_.reset();
    }
    if (plan_.sourceWidth != sourceWidth || plan_.sourceHeight != sourceHeight || plan_.surfaceWidth != surface.width ||
        plan_.surfaceHeight != surface.height || plannedLook_ != look_) {
        makePlan(sourceWidth, sourceHeight, surface);
    }
    tracker_.track(frame, sourceChanges_);
    if (!valid_) {
        // Black bars around the picture.
        const Rect& t = plan_.target;
        for (int y = 0; y < surface.height; ++y) {
            std::uint32_t* row = surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch;
            if (y < t.y || y >= t.y + t.h) {
                std::fill_n(row, surface.width, 0u);
            } else {
                std::fill_n(row, t.x, 0u);
                std::fill(row + t.x + t.w, row + surface.width, 0u);
            }
        }
    }
    // The CRT look's scan lines are drawn row by row.
    const bool scanLines = plannedLook_ == Look::Crt && plan_.y.output >= 2 * plan_.y.source;
    if (cellMix_ || (cellBlend_ && !scanLines)) {
        for (const Rect& r : sourceChanges_) renderCells(frame, r, surface);
    } else if (softCell_) {
        // A softened cell's ends show its neighbours: the columns beside a
        // change change with it.
        for (Rect r : sourceChanges_) {
            const int x0 = std::max(r.x - 1, 0), x1 = std::min(r.x + r.w + 1, sourceWidth);
            r.x = x0;
            r.w = x1 - x0;
            renderCells(frame, r, surface);
        }
    } else if (plan_.x.reduces() || plan_.y.reduces()) {
        for (const Rect& r : sourceChanges_) renderReduced(frame, r, surface);
    } else {
        for (Rect r : sourceChanges_) {
            // A softened pixel's ends show its neighbours: the columns
            // beside a change change with it.
            if (softenEnlarged_) {
                const int x0 = std::max(r.x - 1, 0), x1 = std::min(r.x + r.w + 1, sourceWidth);
                r.x = x0;
                r.w = x1 - x0;
            }
            renderRect(frame, r, surface);
        }
    }
    if (!valid_) {
        changed_.assign(1, Rect{0, 0, surface.width, surface.height});
        valid_ = true;
        last_ = surface;
        mode_ = screen.mode;
    }
    return changed_;
}

void FramePresenter::makePlan(int sourceWidth, int sourceHeight, const Surface& surface) {
    plan_ = planScale(sourceWidth, sourceHeight, surface.width, surface.height);
    if (plan_.x.reduces() || plan_.y.reduces()) {
        tapsX_ = reductionTaps(plan_.x);
        tapsY_ = reductionTaps(plan_.y);
    }
    const int cellPixels = plan_.x.output / kTextColumns;
    cellMix_ = sourceWidth == kTextColumns * kTextCellWidth && plan_.x.reduces() && !plan_.y.reduces() &&
               plan_.x.output % kTextColumns == 0 && cellPixels >= 1;
    if (cellMix_ && shares_.pixels != cellPixels) shares_ = cellShares(cellPixels);
    cellBlend_ = false;
    if (!plan_.x.exact && !plan_.x.reduces()) {
        const AxisPlan& ax = plan_.x;
        resampleX_ =
            planResample(ax.firstSourceOf.data(), ax.secondSourceOf.data(), ax.weight.data(), ax.output, ax.source);
        if (sourceWidth == kTextColumns * kTextCellWidth) planCellBlend();
    }
    plannedLook_ = look_;
    softenEnlarged_ = false;
    darkRow_.assign(static_cast<std::size_t>(plan_.y.output), false);
    // Below twice the height there is no room for a line between lines.
    if (look_ != Look::Crt || plan_.y.output < 2 * sourceHeight) return;
    // Each picture line's last output row is the darker one between it and the next.
    const auto lineOf = [&](int oy) {
        return static_cast<int>((2 * static_cast<std::int64_t>(oy) + 1) * sourceHeight / (2 * plan_.y.output));
    };
    for (int oy = 0; oy < plan_.y.output; ++oy) {
        darkRow_[static_cast<std::size_t>(oy)] = oy + 1 == plan_.y.output || lineOf(oy + 1) != lineOf(oy);
    }
    // Softening along the line where the enlargement before any fractional
    // step gives each picture pixel two ends.
    softenEnlarged_ = plan_.x.factor >= 2;
    if (softenEnlarged_ && !plan_.x.exact) {
        std::vector<int> first, second;
        blendWithinPixels(plan_.x, first, second, softWeight_);
        // The same step by source pixels: the position's pixel, and which
        // neighbour its end blends towards.
        const int k = plan_.x.factor;
        const auto towards = [k](int position) {
            const int at = position / k, end = position % k;
            return at + (end == 0 ? -1 : end == k - 1 ? 1 : 0);
        };
        const auto n = static_cast<std::size_t>(plan_.x.output);
        for (int j = 0; j < 2; ++j) {
            const std::vector<int>& position = j == 0 ? first : second;
            softPixel_[j].resize(n);
            softTowards_[j].resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                softPixel_[j][i] = position[i] / k;
                softTowards_[j][i] = towards(position[i]);
            }
        }
    }
    // Softened rows are made from the row at the picture's size, not from
    // text drawn at the output width; but text whose cells all step alike
    // is drawn at the output width by the softened cell kernel.
    if (softenEnlarged_) cellBlend_ = false;
    softCell_ = false;
    if (softenEnlarged_ && !plan_.x.exact && sourceWidth == kTextColumns * kTextCellWidth) planSoftCells();
}

void FramePresenter::planSoftCells() {
    const AxisPlan& ax = plan_.x;
    // Whole cells to whole runs of eight output pixels, the wide kernels' step.
    const int q = ax.output / kTextColumns;
    if (ax.output % kTextColumns != 0 || q % 8 != 0 || q < 8) return;
    const auto n = static_cast<std::size_t>(q);
    std::vector<int> cell[4];
    for (auto& v : cell) v.resize(n);
    for (int c = 0; c < kTextColumns; ++c) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t i = static_cast<std::size_t>(c) * n + j;
            const int at[4] = {softPixel_[0][i], softTowards_[0][i], softPixel_[1][i], softTowards_[1][i]};
            for (int e = 0; e < 4; ++e) {
                const int d = at[e] - c * kTextCellWidth;
                auto& v = cell[static_cast<std::size_t>(e)][j];
                if (c == 0) {
                    v = d;
                } else if (v != d) {
                    return;
                }
            }
            if (softWeight_[i] != softWeight_[j]) return;
        }
    }
    const SoftSteps steps{{cell[0].data(), cell[2].data()}, {cell[1].data(), cell[3].data()}, softWeight_.data()};
    softPlan_ = softCellBlend(steps, q);
    softCell_ = softPlan_.pixels == q;
}

void FramePresenter::planCellBlend() {
    // Whole cells to whole runs of eight output pixels (the wide kernels'
    // step), every cell's pixels reading its own dots the same way.
    const AxisPlan& ax = plan_.x;
    const int q = ax.output / kTextColumns;
    if (ax.output % kTextColumns != 0 || q % 8 != 0) return;
    std::vector<int> first(static_cast<std::size_t>(q)), second(first.size());
    for (int c = 0; c < kTextColumns; ++c) {
        for (int j = 0; j < q; ++j) {
            const auto i = static_cast<std::size_t>(c * q + j), at = static_cast<std::size_t>(j);
            const int f = ax.firstSourceOf[i] - c * kTextCellWidth, g = ax.secondSourceOf[i] - c * kTextCellWidth;
            if (f < 0 || g < 0 || f >= kTextCellWidth || g >= kTextCellWidth) return;
            if (c == 0) {
                first[at] = f;
                second[at] = g;
            } else if (f != first[at] || g != second[at] || ax.weight[i] != ax.weight[at]) {
                return;
            }
        }
    }
    cellBlend_ = true;
    if (cellPlan_.pixels != q || cellPlan_.first != std::vector<std::uint8_t>(first.begin(), first.end()) ||
        cellPlan_.weight != std::vector<std::uint16_t>(ax.weight.begin(), ax.weight.begin() + q) ||
        cellPlan_.second != std::vector<std::uint8_t>(second.begin(), second.end())) {
        cellPlan_ = cellBlend(first.data(), second.data(), ax.weight.data(), q);
    }
}

std::uint32_t FramePresenter::sourcePixel(const FrameInput& frame, int row, int x) const {
    const Screen& screen = *frame.screen;
    if (screen.mode == DisplayMode::Graphics) return kPalette[screen.graphics.at(x, row) & 0x0F];
    const int column = x / kTextCellWidth, dot = x % kTextCellWidth, line = row % kTextCellHeight;
    const int textRow = row / kTextCellHeight;
    const TextCell& cell = screen.text.cells[static_cast<std::size_t>(textRow * kTextColumns + column)];
    const bool cursorHere = frame.cursorVisible && screen.cursorRow == textRow + 1 && screen.cursorColumn == column + 1;
    const CellLook look = lookOf(cell, frame.blinkVisible, cursorHere);
    const bool ninthRepeats = repeatsEighthDot(cell.code) || (cursorHere && line >= kCursorFirstLine);
    const int shown = dot < 8 ? dot : ninthRepeats ? 7 : -1;
    return shown >= 0 && (look.bits(line) & (0x80u >> shown)) ? look.fg : look.bg;
}

const std::uint32_t* FramePresenter::produceSoftRow(const FrameInput& frame, int row, int x0, int x1,
                                                    std::uint32_t* out) {
    const Screen& screen = *frame.screen;
    const AxisPlan& ax = plan_.x;
    const int k = ax.factor, n = x1 - x0;
    const std::uint8_t* src = screen.graphics.pixels.data() + static_cast<std::size_t>(row) * kScreenWidth;
    // The row at the picture's size: a line of the text band (palette colours) in text mode.
    std::uint32_t* line = nullptr;
    if (screen.mode == DisplayMode::Text && softCell_) {
        // Drawn at the output width: the cells' columns of the band.
        return textBand(frame, row / kTextCellHeight, x0 / kTextCellWidth, x1 / kTextCellWidth, 1) +
               (row % kTextCellHeight) * bandPitch_ +
               static_cast<std::ptrdiff_t>(x0 / kTextCellWidth) * softPlan_.pixels;
    }
    if (screen.mode == DisplayMode::Text) {
        line = textBand(frame, row / kTextCellHeight, x0 / kTextCellWidth, x1 / kTextCellWidth, 1) +
               (row % kTextCellHeight) * bandPitch_ + x0;
    }
    // Beyond the columns drawn the neighbours are on the screen; at the
    // picture's edge a pixel has none and its end keeps its colour.
    const int left = x0 > 0 ? x0 - 1 : x0, right = x1 < ax.source ? x1 : x1 - 1;
    if (ax.exact) {
        if (line) {
            kernels_->paletteSoftenRow(line, n, sourcePixel(frame, row, left), sourcePixel(frame, row, right), k,
                                       kEdgeSoftening, out);
        } else {
            kernels_->indexSoftenRow(src + x0, n, src[left], src[right], k, kEdgeSoftening, out);
        }
        return out;
    }
    // The fractional step straight from the row, its columns [x0, x1) and
    // their neighbours in place in a row with room for one beyond each end
    // (and the kernel's reading past the last).
    std::uint32_t* whole = nullptr;
    if (line) {
        // The band's own line, its margins taking the neighbours.
        whole = line - x0;
    } else {
        softRow_.resize(static_cast<std::size_t>(ax.source) + kSoftMargin);
        whole = softRow_.data() + 1;
        kernels_->indexRow(src + x0, n, 1, whole + x0);
    }
    whole[x0 - 1] = sourcePixel(frame, row, left);
    whole[x1] = sourcePixel(frame, row, right);
    const auto from = static_cast<std::size_t>(hx0_);
    const SoftSteps steps{{softPixel_[0].data() + from, softPixel_[1].data() + from},
                          {softTowards_[0].data() + from, softTowards_[1].data() + from},
                          softWeight_.data() + from};
    kernels_->softResampleRow(whole, ax.source, steps, hx1_ - hx0_, kEdgeSoftening, out);
    return out;
}

void FramePresenter::textLines9(const FrameInput& frame, int textRow, int c0, int c1, int k, std::uint32_t* out,
                                std::ptrdiff_t pitch) {
    const Screen& screen = *frame.screen;
    const int n = c1 - c0;
    const TextCell* cells = screen.text.cells.data() + textRow * kTextColumns + c0;
    int cursor = -1;
    if (frame.cursorVisible && screen.cursorRow == textRow + 1) cursor = screen.cursorColumn - 1 - c0;
    if (k == 1) {
        // The nine dots as they are: the cell-mix kernel at nine pixels a cell.
        if (nineDots_.pixels != kTextCellWidth) nineDots_ = cellShares(kTextCellWidth);
        std::uint32_t* rows[kTextCellHeight];
        for (int line = 0; line < kTextCellHeight; ++line) rows[line] = out + line * pitch;
        kernels_->textMixLines(cells, n, 0, kTextCellHeight, frame.blinkVisible, cursor, nineDots_, rows);
        return;
    }
    // The font's eight dots by the kernel, then each line's ninth.
    const std::ptrdiff_t eightPitch = static_cast<std::ptrdiff_t>(n) * 8 * k;
    eightDots_.resize(static_cast<std::size_t>(eightPitch) * kTextCellHeight);
    kernels_->textLines(cells, n, 0, kTextCellHeight, frame.blinkVisible, cursor, k, eightDots_.data(), eightPitch);
    for (int line = 0; line < kTextCellHeight; ++line) {
        widenToNineDots(eightDots_.data() + line * eightPitch, cells, n, line, cursor, k, out + line * pitch);
    }
}

std::uint32_t* FramePresenter::textBand(const FrameInput& frame, int textRow, int c0, int c1, int k) {
    const int slot = textRow & 1;
    // Before a softened fractional step each line has room for a neighbour
    // before its first pixel and past its last (and the kernel's reading
    // beyond): the step reads the band in place.
    const bool margins = softenEnlarged_ && !plan_.x.exact && !softCell_;
    const int cellPixels = cellBlend_ ? cellPlan_.pixels : softCell_ ? softPlan_.pixels : kTextCellWidth * k;
    bandPitch_ = static_cast<std::ptrdiff_t>(kTextColumns) * cellPixels + (margins ? kSoftMargin : 0);
    std::vector<std::uint32_t>& band = band_[slot];
    if (bandRow_[slot] != textRow) band.resize(static_cast<std::size_t>(bandPitch_) * kTextCellHeight);
    std::uint32_t* const base = band.data() + (margins ? 1 : 0);
    if (bandRow_[slot] != textRow) {
        bandRow_[slot] = textRow;
        if (cellBlend_) {
            const Screen& screen = *frame.screen;
            int cursor = -1;
            if (frame.cursorVisible && screen.cursorRow == textRow + 1) cursor = screen.cursorColumn - 1 - c0;
            std::uint32_t* rows[kTextCellHeight];
            for (int line = 0; line < kTextCellHeight; ++line)
                rows[line] = band.data() + line * bandPitch_ + static_cast<std::ptrdiff_t>(c0) * cellPlan_.pixels;
            kernels_->textBlendLines(screen.text.cells.data() + textRow * kTextColumns + c0, c1 - c0, 0,
                                     kTextCellHeight, frame.blinkVisible, cursor, cellPlan_, rows);
            return band.data();
        }
        if (softCell_) {
            const Screen& screen = *frame.screen;
            int cursor = kNoCell;
            if (frame.cursorVisible && screen.cursorRow == textRow + 1) cursor = screen.cursorColumn - 1 - c0;
            std::uint32_t* rows[kTextCellHeight];
            for (int line = 0; line < kTextCellHeight; ++line)
                rows[line] = band.data() + line * bandPitch_ + static_cast<std::ptrdiff_t>(c0) * softPlan_.pixels;
            kernels_->textSoftBlendLines(screen.text.cells.data() + textRow * kTextColumns + c0, c1 - c0, 0,
                                         kTextCellHeight, frame.blinkVisible, cursor, c0 > 0, c1 < kTextColumns,
                                         kEdgeSoftening, softPlan_, rows);
            return band.data();
        }
        textLines9(frame, textRow, c0, c1, k, base + static_cast<std::ptrdiff_t>(c0) * kTextCellWidth * k, bandPitch_);
    }
    return base;
}

const std::uint32_t* FramePresenter::produceRow(const FrameInput& frame, int row, int x0, int x1, std::uint32_t* out) {
    if (softenEnlarged_) return produceSoftRow(frame, row, x0, x1, out);
    const Screen& screen = *frame.screen;
    const AxisPlan& ax = plan_.x;
    // Before a fractional step the source row itself, from which each
    // output column blends its two source pixels.
    const int k = ax.exact ? ax.factor : 1;
    const std::uint32_t* line = nullptr;  // the row from column 0
    if (screen.mode == DisplayMode::Graphics) {
        const std::uint8_t* src = screen.graphics.pixels.data() + static_cast<std::size_t>(row) * kScreenWidth + x0;
        if (ax.exact) {
            kernels_->indexRow(src, x1 - x0, k, out);
            return out;
        }
        line_.resize(kScreenWidth);
        kernels_->indexRow(src, x1 - x0, 1, line_.data() + x0);
        line = line_.data();
    } else {
        line = textBand(frame, row / kTextCellHeight, x0 / kTextCellWidth, x1 / kTextCellWidth, k) +
               (row % kTextCellHeight) * bandPitch_;
        if (cellBlend_) return line + static_cast<std::ptrdiff_t>(x0 / kTextCellWidth) * cellPlan_.pixels;
        if (ax.exact) return line + static_cast<std::ptrdiff_t>(x0) * k;
    }
    kernels_->resampleWith(line, resampleX_, hx0_, hx1_, out);
    return out;
}

void FramePresenter::renderReduced(const FrameInput& frame, const Rect& source, const Surface& surface) {
    const Screen& screen = *frame.screen;
    const AxisPlan& ax = plan_.x;
    const AxisPlan& ay = plan_.y;
    const int width = ax.source, height = ay.source;
    if (ax.output <= 0 || ay.output <= 0) return;
    // The picture kept whole, brought up to date where the screen changed
    // (whole cells in text mode).
    picture_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (screen.mode == DisplayMode::Graphics) {
        for (int y = source.y; y < source.y + source.h; ++y) {
            kernels_->indexRow(screen.graphics.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + source.x,
                               source.w, 1, picture_.data() + static_cast<std::ptrdiff_t>(y) * width + source.x);
        }
    } else {
        const int c0 = source.x / kTextCellWidth, c1 = (source.x + source.w + kTextCellWidth - 1) / kTextCellWidth;
        for (int row = source.y / kTextCellHeight; row * kTextCellHeight < source.y + source.h; ++row) {
            textLines9(
                frame, row, c0, c1, 1,
                picture_.data() + static_cast<std::ptrdiff_t>(row) * kTextCellHeight * width + c0 * kTextCellWidth,
                width);
        }
    }
    // The output pixels whose taps reach the change, and the source pixels they read.
    auto reach = [](const AxisTaps& taps, int outputs, int from, int to, int& o0, int& o1) {
        o0 = 0;
        while (o0 < outputs &&
               taps.taps[static_cast<std::size_t>(taps.start[static_cast<std::size_t>(o0) + 1]) - 1].source < from)
            ++o0;
        o1 = o0;
        while (o1 < outputs &&
               taps.taps[static_cast<std::size_t>(taps.start[static_cast<std::size_t>(o1)])].source < to)
            ++o1;
    };
    int ox0 = 0, ox1 = 0, oy0 = 0, oy1 = 0;
    reach(tapsX_, ax.output, source.x, source.x + source.w, ox0, ox1);
    reach(tapsY_, ay.output, source.y, source.y + source.h, oy0, oy1);
    if (ox0 >= ox1 || oy0 >= oy1) return;
    const int columns = ox1 - ox0;
    const int sy0 = tapsY_.taps[static_cast<std::size_t>(tapsY_.start[static_cast<std::size_t>(oy0)])].source;
    const int sy1 = tapsY_.taps[static_cast<std::size_t>(tapsY_.start[static_cast<std::size_t>(oy1)]) - 1].source + 1;
    // Across first: each source row's channels summed over every output
    // pixel's horizontal taps, kept exact; then down, over the vertical taps,
    // rounded once. The weights of both axes multiply to at most 640 x 480.
    across_.resize(static_cast<std::size_t>(sy1 - sy0) * static_cast<std::size_t>(columns) * 3);
    for (int y = sy0; y < sy1; ++y) {
        const std::uint32_t* row = picture_.data() + static_cast<std::ptrdiff_t>(y) * width;
        std::uint32_t* sums = across_.data() + static_cast<std::ptrdiff_t>(y - sy0) * columns * 3;
        for (int ox = ox0; ox < ox1; ++ox, sums += 3) {
            const auto t0 = static_cast<std::size_t>(tapsX_.start[static_cast<std::size_t>(ox)]);
            const auto t1 = static_cast<std::size_t>(tapsX_.start[static_cast<std::size_t>(ox) + 1]);
            std::uint32_t sum[3] = {0, 0, 0};
            for (std::size_t tx = t0; tx < t1; ++tx) {
                const Tap tap = tapsX_.taps[tx];
                const std::uint32_t p = row[tap.source], w = static_cast<std::uint32_t>(tap.weight);
                for (int c = 0; c < 3; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * w;
            }
            for (int c = 0; c < 3; ++c) sums[c] = sum[c];
        }
    }
    const std::uint32_t total = static_cast<std::uint32_t>(tapsX_.total) * static_cast<std::uint32_t>(tapsY_.total);
    const Rect& t = plan_.target;
    for (int oy = oy0; oy < oy1; ++oy) {
        std::uint32_t* out = surface.pixels + static_cast<std::ptrdiff_t>(t.y + oy) * surface.pitch + t.x + ox0;
        const auto t0 = static_cast<std::size_t>(tapsY_.start[static_cast<std::size_t>(oy)]);
        const auto t1 = static_cast<std::size_t>(tapsY_.start[static_cast<std::size_t>(oy) + 1]);
        for (int i = 0; i < columns; ++i) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (std::size_t ty = t0; ty < t1; ++ty) {
                const Tap tap = tapsY_.taps[ty];
                const std::uint32_t* sums =
                    across_.data() + (static_cast<std::ptrdiff_t>(tap.source - sy0) * columns + i) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += sums[c] * static_cast<std::uint32_t>(tap.weight);
            }
            std::uint32_t p = 0;
            for (int c = 0; c < 3; ++c) p |= ((sum[c] + total / 2) / total) << (8 * c);
            out[i] = p;
        }
    }
    changed_.push_back(Rect{t.x + ox0, t.y + oy0, columns, oy1 - oy0});
}

void FramePresenter::renderCells(const FrameInput& frame, const Rect& source, const Surface& surface) {
    const Screen& screen = *frame.screen;
    const AxisPlan& ay = plan_.y;
    const int q = cellMix_ ? shares_.pixels : softCell_ ? softPlan_.pixels : cellPlan_.pixels;
    const int c0 = source.x / kTextCellWidth, c1 = (source.x + source.w + kTextCellWidth - 1) / kTextCellWidth;
    const int oy0 = firstReading(ay, source.y), oy1 = endReading(ay, source.y + source.h);
    if (c0 >= c1 || oy0 >= oy1) return;
    const int width = (c1 - c0) * q;
    const Rect& t = plan_.target;
    std::uint32_t* const origin = surface.pixels + static_cast<std::ptrdiff_t>(t.y) * surface.pitch + t.x + c0 * q;
    auto outputRow = [&](int oy) { return origin + static_cast<std::ptrdiff_t>(oy) * surface.pitch; };

    // Softened text has the scan lines: the darker rows are made from the
    // lines, dimmed.
    auto isDark = [&](int oy) { return softCell_ && darkRow_[static_cast<std::size_t>(oy)]; };

    // The source lines those rows read, each drawn once: into the first
    // output row that shows it alone at full brightness, or aside when none does.
    const int l0 = ay.firstSource(oy0), l1 = ay.secondSource(oy1 - 1) + 1;
    lineRows_.assign(static_cast<std::size_t>(l1 - l0), nullptr);
    for (int oy = oy0; oy < oy1; ++oy) {
        std::uint32_t*& row = lineRows_[static_cast<std::size_t>(ay.firstSource(oy) - l0)];
        if (ay.weight[static_cast<std::size_t>(oy)] == 0 && !row && !isDark(oy)) row = outputRow(oy);
    }
    const auto aside = static_cast<std::size_t>(std::count(lineRows_.begin(), lineRows_.end(), nullptr));
    if (aside_.size() < aside * static_cast<std::size_t>(width)) aside_.resize(aside * static_cast<std::size_t>(width));
    std::uint32_t* spare = aside_.data();
    for (std::uint32_t*& row : lineRows_) {
        if (row) continue;
        row = spare;
        spare += width;
    }
    for (int textRow = l0 / kTextCellHeight; textRow * kTextCellHeight < l1; ++textRow) {
        const int from = std::max(l0, textRow * kTextCellHeight), to = std::min(l1, (textRow + 1) * kTextCellHeight);
        int cursor = -1;
        if (frame.cursorVisible && screen.cursorRow == textRow + 1) cursor = screen.cursorColumn - 1 - c0;
        const TextCell* cells = screen.text.cells.data() + textRow * kTextColumns + c0;
        std::uint32_t* const* rows = lineRows_.data() + (from - l0);
        if (cellMix_) {
            kernels_->textMixLines(cells, c1 - c0, from - textRow * kTextCellHeight, to - from, frame.blinkVisible,
                                   cursor, shares_, rows);
        } else if (softCell_) {
            const bool here = frame.cursorVisible && screen.cursorRow == textRow + 1;
            kernels_->textSoftBlendLines(cells, c1 - c0, from - textRow * kTextCellHeight, to - from,
                                         frame.blinkVisible, here ? cursor : kNoCell, c0 > 0, c1 < kTextColumns,
                                         kEdgeSoftening, softPlan_, rows);
        } else {
            kernels_->textBlendLines(cells, c1 - c0, from - textRow * kTextCellHeight, to - from, frame.blinkVisible,
                                     cursor, cellPlan_, rows);
        }
    }
    // Then the rows that repeat a line, or blend two.
    for (int oy = oy0; oy < oy1; ++oy) {
        std::uint32_t* out = outputRow(oy);
        const std::uint32_t* a = lineRows_[static_cast<std::size_t>(ay.firstSource(oy) - l0)];
        const int w = ay.weight[static_cast<std::size_t>(oy)];
        const bool dark = isDark(oy);
        if (w == 0) {
            if (dark) {
                kernels_->dimRow(a, width, kScanLineBrightness, out);
            } else if (a != out) {
                std::memcpy(out, a, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            }
        } else {
            // No line is kept in a dark row: one is blended and dimmed in place.
            kernels_->blendRow(a, lineRows_[static_cast<std::size_t>(ay.secondSource(oy) - l0)], width, w, out);
            if (dark) kernels_->dimRow(out, width, kScanLineBrightness, out);
        }
    }
    changed_.push_back(Rect{t.x + c0 * q, t.y + oy0, width, oy1 - oy0});
}

void FramePresenter::renderRect(const FrameInput& frame, const Rect& source, const Surface& surface) {
    const AxisPlan& ax = plan_.x;
    const AxisPlan& ay = plan_.y;
    if (ax.output == 0 || ay.output == 0) return;
    // The output columns and rows that read any of the source rectangle.
    const int ox0 = firstReading(ax, source.x), ox1 = endReading(ax, source.x + source.w);
    const int oy0 = firstReading(ay, source.y), oy1 = endReading(ay, source.y + source.h);
    if (ox0 >= ox1 || oy0 >= oy1) return;
    // The source columns those output columns read; whole cells in text mode.
    int sx0 = ax.firstSource(ox0), sx1 = ax.secondSource(ox1 - 1) + 1;
    if (frame.screen->mode == DisplayMode::Text) {
        sx0 -= sx0 % kTextCellWidth;
        sx1 += (kTextCellWidth - sx1 % kTextCellWidth) % kTextCellWidth;
    }
    if (ax.exact) {
        hx0_ = sx0 * ax.factor;
        hx1_ = sx1 * ax.factor;
    } else if (cellBlend_ || softCell_) {
        const int q = cellBlend_ ? cellPlan_.pixels : softPlan_.pixels;
        hx0_ = sx0 / kTextCellWidth * q;
        hx1_ = sx1 / kTextCellWidth * q;
    } else {
        hx0_ = ox0;
        hx1_ = ox1;
    }
    bandRow_[0] = bandRow_[1] = -1;  // other columns, maybe another picture
    const int width = hx1_ - hx0_;
    for (auto& s : scratch_) s.resize(static_cast<std::size_t>(width));

    // Two source rows kept: in scratch or in a surface row already written.
    int keptRow[2] = {-1, -1};
    const std::uint32_t* kept[2] = {nullptr, nullptr};
    int next = 0;
    const Rect& t = plan_.target;
    auto outputRow = [&](int oy) {
        return surface.pixels + static_cast<std::ptrdiff_t>(t.y + oy) * surface.pitch + t.x + hx0_;
    };
    // Where a row read by output row oy's blend goes: the later output row
    // that repeats it, if one does (saving its copy), else scratch.
    auto placeFor = [&](int row, int oy, int slot) {
        for (int later = oy + 1; later < oy1 && ay.firstSource(later) <= row; ++later) {
            if (ay.firstSource(later) == row && ay.weight[static_cast<std::size_t>(later)] == 0)
                return outputRow(later);
        }
        return scratch_[static_cast<std::size_t>(slot)].data();
    };
    auto rowOf = [&](int row, int keepSlot, int oy) -> const std::uint32_t* {
        for (int s = 0; s < 2; ++s)
            if (keptRow[s] == row) return kept[s];
        int slot = keepSlot >= 0 ? 1 - keepSlot : next;
        next = 1 - slot;
        kept[slot] = produceRow(frame, row, sx0, sx1, placeFor(row, oy, slot));
        keptRow[slot] = row;
        return kept[slot];
    };
    auto slotOf = [&](int row) { return keptRow[0] == row ? 0 : keptRow[1] == row ? 1 : -1; };

    const bool scanLines = plannedLook_ == Look::Crt && plan_.y.output >= 2 * ay.source;
    auto isDark = [&](int oy) { return scanLines && darkRow_[static_cast<std::size_t>(oy)]; };
    // A row at the scan lines' brightness.
    auto darken = [&](const std::uint32_t* in, std::uint32_t* out) {
        kernels_->dimRow(in, width, kScanLineBrightness, out);
    };
    // The darker line between picture lines: its row, made as any other, dimmed in place.
    auto dim = [&](int oy, std::uint32_t* out) {
        if (!isDark(oy)) return;
        for (int s = 0; s < 2; ++s) {
            if (kept[s] == out) keptRow[s] = -1;  // no longer the row as produced
        }
        darken(out, out);
    };

    for (int oy = oy0; oy < oy1; ++oy) {
        std::uint32_t* out = outputRow(oy);
        const int ra = ay.firstSource(oy), rb = ay.secondSource(oy);
        const int w = ay.weight[static_cast<std::size_t>(oy)];
        if (w == 0) {
            const int s = slotOf(ra);
            if (s >= 0 && kept[s] == out) {
                // Made here already, for an earlier blend.
            } else if (s >= 0) {
                // A repeated row; a dark one dimmed on the way, for the cost of the copy.
                if (isDark(oy)) {
                    darken(kept[s], out);
                    continue;
                }
                std::memcpy(out, kept[s], static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            } else {
                // Straight into the surface (or copied from a text band); a
                // next row of the same source copies it from there.
                const int slot = next;
                next = 1 - slot;
                const std::uint32_t* row = produceRow(frame, ra, sx0, sx1, out);
                if (row != out) std::memcpy(out, row, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
                keptRow[slot] = ra;
                kept[slot] = row;
            }
            dim(oy, out);
            continue;
        }
        const std::uint32_t* a = rowOf(ra, -1, oy);
        const std::uint32_t* b = rowOf(rb, slotOf(ra), oy);
        if (isDark(oy)) {
            // Blended aside and dimmed on the way: the surface row written once.
            blended_.resize(static_cast<std::size_t>(width));
            kernels_->blendRow(a, b, width, w, blended_.data());
            darken(blended_.data(), out);
            continue;
        }
        kernels_->blendRow(a, b, width, w, out);
    }
    changed_.push_back(Rect{t.x + hx0_, t.y + oy0, width, oy1 - oy0});
}

}  // namespace plat::present
