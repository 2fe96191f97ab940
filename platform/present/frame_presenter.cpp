#include "platform/present/frame_presenter.h"

#include <algorithm>
#include <cstring>

namespace plat::present {
namespace {

int sourceHeightOf(DisplayMode mode) { return mode == DisplayMode::Text ? kTextRows * 16 : kScreenHeight; }

}  // namespace

const std::vector<Rect>& FramePresenter::update(const FrameInput& frame, const Surface& surface) {
    changed_.clear();
    const Screen& screen = *frame.screen;
    const int sourceHeight = sourceHeightOf(screen.mode);
    if (!valid_ || surface.pixels != last_.pixels || surface.width != last_.width || surface.height != last_.height ||
        surface.pitch != last_.pitch || screen.mode != mode_) {
        valid_ = false;
        tracker_.reset();
    }
    if (plan_.sourceHeight != sourceHeight || plan_.surfaceWidth != surface.width ||
        plan_.surfaceHeight != surface.height) {
        plan_ = planScale(kScreenWidth, sourceHeight, surface.width, surface.height);
        if (plan_.x.reduces() || plan_.y.reduces()) {
            tapsX_ = reductionTaps(plan_.x);
            tapsY_ = reductionTaps(plan_.y);
        }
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
    if (plan_.x.reduces() || plan_.y.reduces()) {
        if (!sourceChanges_.empty() && plan_.x.output > 0 && plan_.y.output > 0) renderReduced(frame, surface);
    } else {
        for (const Rect& r : sourceChanges_) renderRect(frame, r, surface);
    }
    if (!valid_) {
        changed_.assign(1, Rect{0, 0, surface.width, surface.height});
        valid_ = true;
        last_ = surface;
        mode_ = screen.mode;
    }
    return changed_;
}

const std::uint32_t* FramePresenter::textBand(const FrameInput& frame, int textRow, int c0, int c1, int k) {
    const int slot = textRow & 1;
    bandPitch_ = static_cast<std::ptrdiff_t>(kScreenWidth) * k;
    std::vector<std::uint32_t>& band = band_[slot];
    if (bandRow_[slot] != textRow) {
        const Screen& screen = *frame.screen;
        band.resize(static_cast<std::size_t>(bandPitch_) * 16);
        int cursor = -1;
        if (frame.cursorVisible && screen.cursorRow == textRow + 1) cursor = screen.cursorColumn - 1 - c0;
        kernels_->textLines(screen.text.cells.data() + textRow * kTextColumns + c0, c1 - c0, 0, 16, frame.blinkVisible,
                            cursor, k, band.data() + static_cast<std::ptrdiff_t>(c0) * 8 * k, bandPitch_);
        bandRow_[slot] = textRow;
    }
    return band.data();
}

const std::uint32_t* FramePresenter::produceRow(const FrameInput& frame, int row, int x0, int x1, std::uint32_t* out) {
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
        line = textBand(frame, row / 16, x0 / 8, x1 / 8, k) + (row % 16) * bandPitch_;
        if (ax.exact) return line + static_cast<std::ptrdiff_t>(x0) * k;
    }
    const auto from = static_cast<std::size_t>(hx0_);
    kernels_->resampleRow(line, ax.source, ax.firstSourceOf.data() + from, ax.secondSourceOf.data() + from,
                          ax.weight.data() + from, hx1_ - hx0_, out);
    return out;
}

void FramePresenter::renderReduced(const FrameInput& frame, const Surface& surface) {
    const Screen& screen = *frame.screen;
    const AxisPlan& ax = plan_.x;
    const AxisPlan& ay = plan_.y;
    const int width = ax.source, height = ay.source;
    picture_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (screen.mode == DisplayMode::Graphics) {
        for (int y = 0; y < height; ++y) {
            kernels_->indexRow(screen.graphics.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth, width, 1,
                               picture_.data() + static_cast<std::ptrdiff_t>(y) * width);
        }
    } else {
        for (int row = 0; row < kTextRows; ++row) {
            const int cursor = frame.cursorVisible && screen.cursorRow == row + 1 ? screen.cursorColumn - 1 : -1;
            kernels_->textLines(screen.text.cells.data() + row * kTextColumns, kTextColumns, 0, 16, frame.blinkVisible,
                                cursor, 1, picture_.data() + static_cast<std::ptrdiff_t>(row) * 16 * width, width);
        }
    }
    // Each channel the weighted sum of the pixels the output pixel covers,
    // rounded; the weights of both axes multiply to at most 640 x 480.
    const std::uint32_t total = static_cast<std::uint32_t>(tapsX_.total) * static_cast<std::uint32_t>(tapsY_.total);
    const Rect& t = plan_.target;
    for (int oy = 0; oy < ay.output; ++oy) {
        std::uint32_t* out = surface.pixels + static_cast<std::ptrdiff_t>(t.y + oy) * surface.pitch + t.x;
        const auto y0 = static_cast<std::size_t>(tapsY_.start[static_cast<std::size_t>(oy)]);
        const auto y1 = static_cast<std::size_t>(tapsY_.start[static_cast<std::size_t>(oy) + 1]);
        for (int ox = 0; ox < ax.output; ++ox) {
            const auto x0 = static_cast<std::size_t>(tapsX_.start[static_cast<std::size_t>(ox)]);
            const auto x1 = static_cast<std::size_t>(tapsX_.start[static_cast<std::size_t>(ox) + 1]);
            std::uint32_t sum[3] = {0, 0, 0};
            for (std::size_t ty = y0; ty < y1; ++ty) {
                const Tap tapY = tapsY_.taps[ty];
                const std::uint32_t* row = picture_.data() + static_cast<std::ptrdiff_t>(tapY.source) * width;
                for (std::size_t tx = x0; tx < x1; ++tx) {
                    const Tap tapX = tapsX_.taps[tx];
                    const std::uint32_t w =
                        static_cast<std::uint32_t>(tapX.weight) * static_cast<std::uint32_t>(tapY.weight);
                    const std::uint32_t p = row[tapX.source];
                    for (int c = 0; c < 3; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * w;
                }
            }
            std::uint32_t p = 0;
            for (int c = 0; c < 3; ++c) p |= ((sum[c] + total / 2) / total) << (8 * c);
            out[ox] = p;
        }
    }
    changed_.push_back(t);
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
        sx0 &= ~7;
        sx1 = (sx1 + 7) & ~7;
    }
    if (ax.exact) {
        hx0_ = sx0 * ax.factor;
        hx1_ = sx1 * ax.factor;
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
    auto rowOf = [&](int row, int keepSlot) -> const std::uint32_t* {
        for (int s = 0; s < 2; ++s)
            if (keptRow[s] == row) return kept[s];
        int slot = keepSlot >= 0 ? 1 - keepSlot : next;
        next = 1 - slot;
        kept[slot] = produceRow(frame, row, sx0, sx1, scratch_[slot].data());
        keptRow[slot] = row;
        return kept[slot];
    };
    auto slotOf = [&](int row) { return keptRow[0] == row ? 0 : keptRow[1] == row ? 1 : -1; };

    const Rect& t = plan_.target;
    for (int oy = oy0; oy < oy1; ++oy) {
        std::uint32_t* out = surface.pixels + static_cast<std::ptrdiff_t>(t.y + oy) * surface.pitch + t.x + hx0_;
        const int ra = ay.firstSource(oy), rb = ay.secondSource(oy);
        const int w = ay.weight[static_cast<std::size_t>(oy)];
        if (w == 0) {
            const int s = slotOf(ra);
            if (s >= 0) {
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
            continue;
        }
        const std::uint32_t* a = rowOf(ra, -1);
        const std::uint32_t* b = rowOf(rb, slotOf(ra));
        kernels_->blendRow(a, b, width, w, out);
    }
    changed_.push_back(Rect{t.x + hx0_, t.y + oy0, width, oy1 - oy0});
}

}  // namespace plat::present
