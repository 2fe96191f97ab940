#include "platform/present/frame_presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/present/nine_dots.h"
#include "platform/screen/palette.h"

namespace plat::present {
namespace {

int sourceWidthOf(DisplayMode mode) { return mode == DisplayMode::Text ? kTextColumns * kTextCellWidth : kScreenWidth; }
int sourceHeightOf(DisplayMode mode) { return mode == DisplayMode::Text ? kTextRows * kTextCellHeight : kScreenHeight; }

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
    if (!valid_ || plan_.sourceWidth != sourceWidth || plan_.sourceHeight != sourceHeight) {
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
    for (const Rect& r : sourceChanges_) renderRect(frame, r, surface);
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
    // Softening along the line: an output pixel at the edge of its picture
    // pixel takes a little of the neighbour across that edge. A whole-number
    // enlargement keeps its fast path and softens the enlarged row after the
    // kernel; a fractional one has its plan's pure pixels at the edges take
    // the neighbour as a second position (first <= second stays, so the
    // positions still grow with the output column).
    AxisPlan& x = plan_.x;
    const int k = x.factor;
    if (x.exact) {
        softenEnlarged_ = k >= 2;
        return;
    }
    const int last = x.source * k - 1;
    for (std::size_t i = 0; i < x.first.size(); ++i) {
        if (x.weight[i] != 0 || k < 2) continue;
        const int at = x.first[i];
        if (at % k == 0 && at > 0) {
            x.first[i] = at - 1;
            x.second[i] = at;
            x.weight[i] = static_cast<std::uint16_t>(256 - kEdgeSoftening);
        } else if (at % k == k - 1 && at < last) {
            x.second[i] = at + 1;
            x.weight[i] = static_cast<std::uint16_t>(kEdgeSoftening);
        }
    }
    x.exact = false;
}

namespace {}  // namespace

std::uint32_t FramePresenter::sourcePixel(const FrameInput& frame, int row, int x) const {
    const Screen& screen = *frame.screen;
    if (screen.mode == DisplayMode::Graphics) return kPalette[screen.graphics.at(x, row) & 0x0F];
    const int column = x / kTextCellWidth, dot = x % kTextCellWidth, line = row % kTextCellHeight;
    const int textRow = row / kTextCellHeight;
    const TextCell& cell = screen.text.cells[static_cast<std::size_t>(textRow * kTextColumns + column)];
    const bool cursorHere = frame.cursorVisible && screen.cursorRow == textRow + 1 && screen.cursorColumn == column + 1;
    const unsigned bits = textCellBits(cell, consoleFont() + cell.code * 16, line, frame.blinkVisible, cursorHere);
    const bool ninthRepeats = repeatsEighthDot(cell.code) || (cursorHere && line >= 14);
    const int shown = dot < 8 ? dot : ninthRepeats ? 7 : -1;
    return shown >= 0 && (bits & (0x80u >> shown)) ? kPalette[foregroundOf(cell.attribute)]
                                                   : kPalette[backgroundOf(cell.attribute)];
}

void FramePresenter::softenRow(const FrameInput& frame, int row, int x0, int x1, std::uint32_t* enlarged) {
    const int k = plan_.x.factor;
    const int n = x1 - x0;
    const int width = n * k;
    // Each output pixel's neighbour across its picture pixel's edge (itself
    // inside a picture pixel, and at the picture's edge; outside the row,
    // from the screen), then every pixel mixed towards it by the blend
    // kernel: a mix with itself changes nothing, and a busy picture costs
    // no more than a plain one.
    neighbours_.resize(static_cast<std::size_t>(width));
    std::uint32_t* nb = neighbours_.data();
    std::copy_n(enlarged, width, nb);
    for (std::ptrdiff_t first = k; first < width; first += k) nb[first] = enlarged[first - 1];
    for (std::ptrdiff_t last = k - 1; last + 1 < width; last += k) nb[last] = enlarged[last + 1];
    if (x0 > 0) nb[0] = sourcePixel(frame, row, x0 - 1);
    if (x1 < plan_.x.source) nb[width - 1] = sourcePixel(frame, row, x1);
    kernels_->blendRow(enlarged, nb, width, kEdgeSoftening, enlarged);
}

void FramePresenter::produceRow(const FrameInput& frame, int row, int x0, int x1, std::uint32_t* out) {
    const Screen& screen = *frame.screen;
    const int k = plan_.x.factor;
    // Before a fractional step the enlarged row goes to its place in the whole enlarged line.
    std::uint32_t* dst = plan_.x.exact ? out : wide_.data() + static_cast<std::ptrdiff_t>(x0) * k;
    if (screen.mode == DisplayMode::Graphics) {
        kernels_->indexRow(screen.graphics.pixels.data() + static_cast<std::size_t>(row) * kScreenWidth + x0, x1 - x0,
                           k, dst);
    } else {
        const int textRow = row / kTextCellHeight, line = row % kTextCellHeight;
        const int c0 = x0 / kTextCellWidth, c1 = x1 / kTextCellWidth;
        int cursor = -1;
        if (frame.cursorVisible && screen.cursorRow == textRow + 1) cursor = screen.cursorColumn - 1 - c0;
        const TextCell* cells = screen.text.cells.data() + textRow * kTextColumns + c0;
        // The font's eight dots, then the ninth.
        eightDots_.resize(static_cast<std::size_t>(c1 - c0) * 8 * static_cast<std::size_t>(k));
        kernels_->textRow(cells, c1 - c0, line, frame.blinkVisible, cursor, k, eightDots_.data());
        widenToNineDots(eightDots_.data(), cells, c1 - c0, line, cursor, k, dst);
    }
    if (softenEnlarged_) softenRow(frame, row, x0, x1, dst);
    if (plan_.x.exact) return;
    // The fractional step: each output column between its two neighbours.
    const auto from = static_cast<std::size_t>(hx0_);
    kernels_->resampleRow(wide_.data(), static_cast<int>(wide_.size()), plan_.x.first.data() + from,
                          plan_.x.second.data() + from, plan_.x.weight.data() + from, hx1_ - hx0_, out);
}

void FramePresenter::renderRect(const FrameInput& frame, const Rect& source, const Surface& surface) {
    const AxisPlan& ax = plan_.x;
    const AxisPlan& ay = plan_.y;
    if (ax.output == 0 || ay.output == 0) return;
    // The output columns and rows that read any of the source rectangle.
    auto firstReading = [](const AxisPlan& a, int from) {
        int lo = 0, hi = a.output;  // first i with second source >= from
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (a.secondSource(mid) < from) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    };
    auto endReading = [](const AxisPlan& a, int to) {
        int lo = 0, hi = a.output;  // first i with first source >= to
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (a.firstSource(mid) < to) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    };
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
    } else {
        hx0_ = ox0;
        hx1_ = ox1;
        wide_.resize(static_cast<std::size_t>(ax.source) * static_cast<std::size_t>(ax.factor));
    }
    const int width = hx1_ - hx0_;
    for (auto& s : scratch_) s.resize(static_cast<std::size_t>(width));

    // Two source rows kept: in scratch or in a surface row already written.
    int keptRow[2] = {-1, -1};
    const std::uint32_t* kept[2] = {nullptr, nullptr};
    int next = 0;
    auto rowOf = [&](int row, int keepSlot) -> const std::uint32_t* {
        for (int s = 0; s < 2; ++s)
            if (keptRow[s] == row) return kept[s];
        int slot = keepSlot >= 0 ? 1 - keepSlot : next;
        next = 1 - slot;
        produceRow(frame, row, sx0, sx1, scratch_[slot].data());
        keptRow[slot] = row;
        kept[slot] = scratch_[slot].data();
        return kept[slot];
    };
    auto slotOf = [&](int row) { return keptRow[0] == row ? 0 : keptRow[1] == row ? 1 : -1; };

    const bool scanLines = plannedLook_ == Look::Crt && !darkRow_.empty() && plan_.y.output >= 2 * ay.source;
    auto isDark = [&](int oy) { return scanLines && darkRow_[static_cast<std::size_t>(oy)]; };
    if (scanLines && black_.size() < static_cast<std::size_t>(width))
        black_.assign(static_cast<std::size_t>(width), 0u);
    // A row at the scan lines' brightness: blended towards black.
    auto darken = [&](const std::uint32_t* in, std::uint32_t* out) {
        kernels_->blendRow(in, black_.data(), width, 256 - kScanLineBrightness, out);
    };
    // The darker line between picture lines: its row, made as any other, dimmed in place.
    auto dim = [&](int oy, std::uint32_t* out) {
        if (!isDark(oy)) return;
        for (int s = 0; s < 2; ++s) {
            if (kept[s] == out) keptRow[s] = -1;  // no longer the row as produced
        }
        darken(out, out);
    };

    const Rect& t = plan_.target;
    for (int oy = oy0; oy < oy1; ++oy) {
        std::uint32_t* out = surface.pixels + static_cast<std::ptrdiff_t>(t.y + oy) * surface.pitch + t.x + hx0_;
        const int ra = ay.firstSource(oy), rb = ay.secondSource(oy);
        const int w = ay.weight[static_cast<std::size_t>(oy)];
        if (w == 0) {
            const int s = slotOf(ra);
            if (s >= 0) {
                // A repeated row; a dark one dimmed on the way, for the cost of the copy.
                if (isDark(oy)) {
                    darken(kept[s], out);
                    continue;
                }
                std::memcpy(out, kept[s], static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            } else {
                // Straight into the surface; a next row of the same source copies it from there.
                const int slot = next;
                next = 1 - slot;
                produceRow(frame, ra, sx0, sx1, out);
                keptRow[slot] = ra;
                kept[slot] = out;
            }
            dim(oy, out);
            continue;
        }
        const std::uint32_t* a = rowOf(ra, -1);
        const std::uint32_t* b = rowOf(rb, slotOf(ra));
        kernels_->blendRow(a, b, width, w, out);
        dim(oy, out);
    }
    changed_.push_back(Rect{t.x + hx0_, t.y + oy0, width, oy1 - oy0});
}

}  // namespace plat::present
