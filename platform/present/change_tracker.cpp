/*
 * Finds which rectangles of the picture need presenting again, by comparing the screen with a
 * stored copy and updating that copy on the way. track first looks for a cheap way out through the
 * generation number and the phases, then passes the frame to the graphics or the text comparison.
 * Graphics are compared in bands of 16 rows cut into tiles of 32 columns, text by a packed value
 * for each cell. Both end in joinBands, which merges rectangles that touch vertically. valid_
 * tells the comparisons whether the stored copy can be relied on; when it is false they only
 * refill the copy.
 */
#include "platform/present/change_tracker.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plat::present {
namespace {

constexpr int kBandRows = 16;
constexpr int kTileWidth = 32;
// The tile masks below are 32 bits wide, so this must not exceed 32; a width of 640 gives 20.
constexpr int kTiles = kScreenWidth / kTileWidth;
constexpr int kJoinGap = 64;  // columns

// A text cell as it looks in this phase: code, attribute, hidden, cursor.
std::uint32_t cellLook(const TextCell& cell, bool blinkVisible, bool cursorHere) {
    const bool hidden = blinks(cell.attribute) && !blinkVisible;
    // Each part has its own bits, so one integer comparison covers them all. Code 0x41 with
    // attribute 0x07 under the cursor, not hidden, gives 0x20741.
    return cell.code | (std::uint32_t{cell.attribute} << 8) | (std::uint32_t{hidden} << 16) |
           (std::uint32_t{cursorHere} << 17);
}

}  // namespace

void joinBands(std::vector<Rect>& bands) {
    if (bands.size() < 2) return;
    // The list is compacted in place: entries before kept are final or still growing, and kept
    // never passes i, so no unread rectangle is overwritten.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < bands.size(); ++i) {
        const Rect b = bands[i];
        bool joined = false;
        // Any rectangle ending where this one starts may take it in.
        for (std::size_t j = kept; j-- > 0 && !joined;) {
            Rect& a = bands[j];
            if (a.y + a.h != b.y) continue;
            const int left = std::min(a.x, b.x), right = std::max(a.x + a.w, b.x + b.w);
            // {0, 0, 64, 16} and {96, 16, 32, 16} have a bounding box of 128 x 32 = 4096 pixels.
            // Apart they take 1024 + 512 = 1536, and with the allowance of 2560 the limit is 4096,
            // so they just join.
            const long together = static_cast<long>(right - left) * (a.h + b.h);
            const long apart = static_cast<long>(a.w) * a.h + static_cast<long>(b.w) * b.h;
            // Joining costs the pixels in between; a separate update costs
            // about as much as a few rows.
            if (together <= apart + 4 * 640) {
                // The lower edge moves down with the join, so a rectangle from the next band can
                // be joined to this one in turn.
                a = Rect{left, a.y, right - left, a.h + b.h};
                joined = true;
            }
        }
        if (!joined) bands[kept++] = b;
    }
    bands.resize(kept);
}

void ChangeTracker::track(const FrameInput& frame, std::vector<Rect>& changed) {
    changed.clear();
    const Screen& screen = *frame.screen;
    const bool text = screen.mode == DisplayMode::Text;
    const bool same = valid_ && screen.mode == mode_;
    // An equal generation is taken to mean equal contents, without comparing. Text also depends on
    // the blink and cursor phases, which can change while the generation stays the same.
    if (same && screen.generation == generation_ &&
        (!text || (frame.blinkVisible == blinkVisible_ && frame.cursorVisible == cursorVisible_))) {
        return;
    }
    if (!same) {
        // Has to come before the comparison below: after a change of mode the copy for the new
        // mode may be long out of date, and this makes it be refilled whole.
        valid_ = false;
        changed.push_back(text ? Rect{0, 0, kTextColumns * kTextCellWidth, kTextRows * kTextCellHeight}
                               : Rect{0, 0, kScreenWidth, kScreenHeight});
    }
    if (text) {
        trackText(frame, changed);
    } else {
        trackGraphics(screen.graphics, changed);
    }
    // The whole picture was pushed first, so it is the one rectangle kept.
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
    auto word = [](const std::uint8_t* p) {
        // memcpy reads eight bytes without demanding alignment. The words are only tested for a
        // difference, so byte order does not matter.
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // Each band of rows is looked at in tiles of kTileWidth columns; a
    // rectangle covers changed tiles, from the first to the last row changed.
    for (int band = 0; band < kScreenHeight; band += kBandRows) {
        std::uint32_t bandMask = 0;
        // Left uninitialised on purpose: an entry is read only when its bit in bandMask is set,
        // and setting that bit goes with filling both values.
        std::array<int, kTiles> top, bottom;
        for (int y = band; y < band + kBandRows; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
            const std::uint8_t* a = now + row;
            std::uint8_t* b = seen + row;
            // Most rows of most frames are as they were: the library's compare
            // of the whole row is quicker than the tiles' one word at a time.
            if (std::memcmp(a, b, kScreenWidth) == 0) continue;
            std::uint32_t mask = 0;
            for (int t = 0; t < kTiles; ++t) {
                const int x = t * kTileWidth;
                // Four words of 8 bytes cover the 32 columns of a tile; the result is nonzero if
                // at least one byte differs.
                const std::uint64_t diff = (word(a + x) ^ word(b + x)) | (word(a + x + 8) ^ word(b + x + 8)) |
                                           (word(a + x + 16) ^ word(b + x + 16)) |
                                           (word(a + x + 24) ^ word(b + x + 24));
                mask |= std::uint32_t{diff != 0} << t;
            }
            // For an empty mask the line below would give last = -1, and the copy length would be
            // meaningless.
            if (mask == 0) continue;
            const int first = std::countr_zero(mask), last = 31 - std::countl_zero(mask);
            // With tiles 3 and 7 changed, this copies 160 bytes from column 96. The tiles between
            // them are equal already, so copying them too does no harm and saves separate copies.
            std::memcpy(b + first * kTileWidth, a + first * kTileWidth,
                        static_cast<std::size_t>(last - first + 1) * kTileWidth);
            for (std::uint32_t m = mask; m != 0; m &= m - 1) {
                const auto t = static_cast<std::size_t>(std::countr_zero(m));
                // Rows come in ascending order, so the first one to touch a tile is its top, while
                // bottom is moved on each time to one past the latest.
                if (!(bandMask & (1u << t))) top[t] = y;
                bottom[t] = y + 1;
                bandMask |= 1u << t;
            }
        }
        // Runs of changed tiles with gaps of less than kJoinGap columns.
        int runFirst = -1, runLast = -1, runTop = 0, runBottom = 0;
        auto flush = [&] {
            if (runFirst >= 0) {
                changed.push_back(
                    Rect{runFirst * kTileWidth, runTop, (runLast - runFirst + 1) * kTileWidth, runBottom - runTop});
            }
        };
        for (int t = 0; t < kTiles; ++t) {
            if (!(bandMask & (1u << t))) continue;
            const auto i = static_cast<std::size_t>(t);
            // Tiles 2 and 4 leave a gap of 32 columns and share a run; tiles 2 and 5 leave 64 and
            // do not. A joined run takes the highest top and the lowest bottom of its tiles.
            if (runFirst >= 0 && (t - runLast - 1) * kTileWidth < kJoinGap) {
                runLast = t;
                runTop = std::min(runTop, top[i]);
                runBottom = std::max(runBottom, bottom[i]);
                continue;
            }
            flush();
            runFirst = runLast = t;
            runTop = top[i];
            runBottom = bottom[i];
        }
        // The last run has no later tile to push it out.
        flush();
    }
    joinBands(changed);
}

void ChangeTracker::trackText(const FrameInput& frame, std::vector<Rect>& changed) {
    const Screen& screen = *frame.screen;
    const bool cursorOnScreen = frame.cursorVisible && screen.cursorColumn >= 1 &&
                                screen.cursorColumn <= kTextColumns && screen.cursorRow >= 1 &&
                                screen.cursorRow <= kTextRows;
    // The cursor position counts from 1, the cells from 0: row 2, column 1 is index kTextColumns.
    // The -1 matches no cell. When the cursor moves, the packed values of both the old and the new
    // cell change, so both are presented again.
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
            // left and right span all changes in the row: cells 3 and 10 give left 3 and right 11,
            // a rectangle 8 cells wide that includes the unchanged ones between.
            left = std::min(left, column);
            right = column + 1;
        }
        // right is still -1 for a row without changes. While valid_ is false the loop above has
        // only refilled cells_.
        if (right > 0 && valid_) {
            changed.push_back(
                Rect{left * kTextCellWidth, row * kTextCellHeight, (right - left) * kTextCellWidth, kTextCellHeight});
        }
    }
    joinBands(changed);
}

}  // namespace plat::present
