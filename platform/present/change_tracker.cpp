#include "platform/present/change_tracker.h"

#include <algorithm>
#include <cstring>

namespace plat::present {
namespace {

constexpr int kBandRows = 16;

// A text cell as it looks in this phase: code, attribute, hidden, cursor.
std::uint32_t cellLook(const TextCell& cell, bool blinkVisible, bool cursorHere) {
    const bool hidden = (cell.attribute & 0x80) && !blinkVisible;
    return cell.code | (std::uint32_t{cell.attribute} << 8) | (std::uint32_t{hidden} << 16) |
           (std::uint32_t{cursorHere} << 17);
}

}  // namespace

void joinBands(std::vector<Rect>& bands) {
    if (bands.size() < 2) return;
    std::size_t kept = 0;
    for (std::size_t i = 1; i < bands.size(); ++i) {
        Rect& a = bands[kept];
        const Rect& b = bands[i];
        if (a.y + a.h == b.y) {
            const int left = std::min(a.x, b.x), right = std::max(a.x + a.w, b.x + b.w);
            const long joined = static_cast<long>(right - left) * (a.h + b.h);
            const long apart = static_cast<long>(a.w) * a.h + static_cast<long>(b.w) * b.h;
            // Joining costs the pixels in between; a separate update costs
            // about as much as a few rows.
            if (joined <= apart + 4 * 640) {
                a = Rect{left, a.y, right - left, a.h + b.h};
                continue;
            }
        }
        bands[++kept] = b;
    }
    bands.resize(kept + 1);
}

void ChangeTracker::track(const FrameInput& frame, std::vector<Rect>& changed) {
    changed.clear();
    const Screen& screen = *frame.screen;
    const bool text = screen.mode == DisplayMode::Text;
    const bool same = valid_ && screen.mode == mode_;
    if (same && screen.generation == generation_ &&
        (!text || (frame.blinkVisible == blinkVisible_ && frame.cursorVisible == cursorVisible_))) {
        return;
    }
    if (!same) {
        valid_ = false;
        changed.push_back(Rect{0, 0, kScreenWidth, text ? kTextRows * 16 : kScreenHeight});
    }
    if (text) {
        trackText(frame, changed);
    } else {
        trackGraphics(screen.graphics, changed);
    }
    if (!same) changed.resize(1);
    valid_ = true;
    mode_ = screen.mode;
    generation_ = screen.generation;
    blinkVisible_ = frame.blinkVisible;
    cursorVisible_ = frame.cursorVisible;
}

void ChangeTracker::trackGraphics(const Framebuffer& fb, std::vector<Rect>& changed) {
    const std::uint8_t* now = fb.pixels.data();
    if (!valid_ || pixels_.size() != fb.pixels.size()) {
        pixels_.assign(fb.pixels.begin(), fb.pixels.end());
        return;
    }
    std::uint8_t* seen = pixels_.data();
    for (int band = 0; band < kScreenHeight; band += kBandRows) {
        int left = kScreenWidth, right = -1, top = -1, bottom = -1;
        for (int y = band; y < band + kBandRows; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
            const std::uint8_t* a = now + row;
            std::uint8_t* b = seen + row;
            if (std::memcmp(a, b, kScreenWidth) == 0) continue;
            // The changed span of the row, found 8 pixels at a time from both ends.
            int lo = 0, hi = kScreenWidth;
            auto word = [](const std::uint8_t* p) {
                std::uint64_t v;
                std::memcpy(&v, p, sizeof v);
                return v;
            };
            while (word(a + lo) == word(b + lo)) lo += 8;
            while (word(a + hi - 8) == word(b + hi - 8)) hi -= 8;
            while (a[lo] == b[lo]) ++lo;
            while (a[hi - 1] == b[hi - 1]) --hi;
            std::memcpy(b + lo, a + lo, static_cast<std::size_t>(hi - lo));
            left = std::min(left, lo);
            right = std::max(right, hi);
            if (top < 0) top = y;
            bottom = y + 1;
        }
        if (top >= 0) changed.push_back(Rect{left, top, right - left, bottom - top});
    }
    joinBands(changed);
}

void ChangeTracker::trackText(const FrameInput& frame, std::vector<Rect>& changed) {
    const Screen& screen = *frame.screen;
    const bool cursorOnScreen = frame.cursorVisible && screen.cursorColumn >= 1 &&
                                screen.cursorColumn <= kTextColumns && screen.cursorRow >= 1 &&
                                screen.cursorRow <= kTextRows;
    const int cursorIndex = cursorOnScreen ? (screen.cursorRow - 1) * kTextColumns + screen.cursorColumn - 1 : -1;
    for (int row = 0; row < kTextRows; ++row) {
        int left = kTextColumns, right = -1;
        for (int column = 0; column < kTextColumns; ++column) {
            const int i = row * kTextColumns + column;
            const std::uint32_t look =
                cellLook(screen.text.cells[static_cast<std::size_t>(i)], frame.blinkVisible, i == cursorIndex);
            std::uint32_t& seen = cells_[static_cast<std::size_t>(i)];
            if (valid_ && look == seen) continue;
            seen = look;
            left = std::min(left, column);
            right = column + 1;
        }
        if (right > 0 && valid_) changed.push_back(Rect{left * 8, row * 16, (right - left) * 8, 16});
    }
    joinBands(changed);
}

}  // namespace plat::present
