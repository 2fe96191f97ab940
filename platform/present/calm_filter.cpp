/*
 * Compares each new screen with the one last shown and copies over only the changes that may
 * appear now. Graphics are decided by pixel, text by whole cell, both in two passes: the first
 * measures how much would flash or recolour, the second copies or holds. Between the passes,
 * mayFlash and mayRecolour check the time since the last permitted event and record a new one.
 * Because the comparison is with shown_ and not with the program's previous screen, a held change
 * turns up again on the next call, and disappears if the program has undone it by then.
 */
#include "platform/present/calm_filter.h"

#include "platform/fonts/fonts.h"
#include "platform/screen/palette.h"

namespace plat::present {

namespace {
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
}  // namespace

CalmFilter::CalmFilter() {
    // All 256 pairs are classified beforehand, so the loops over pixels need only a table lookup.
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b) changeOf_[a][b] = classifyChange(kPalette[a], kPalette[b]);
}

// Whether a change that would be a flash transition (`large`) may show now;
// when it may, it is the last one from now on.
bool CalmFilter::mayFlash(bool large, std::uint64_t now) {
    if (!large) return true;
    // flashed_ keeps the very first flash from being measured against the initial time of 0. A
    // refusal leaves lastFlash_ alone, so asking again on every frame does not push the waiting
    // change further back.
    if (flashed_ && now < lastFlash_ + kFlashSpacingMicroseconds) return false;
    flashed_ = true;
    lastFlash_ = now;
    return true;
}

// Works as mayFlash does, with a clock of its own, so a permitted flash does not delay a
// recolouring.
bool CalmFilter::mayRecolour(bool any, std::uint64_t now) {
    if (!any) return true;
    if (recoloured_ && now < lastRecolour_ + kRecolourSpacingMicroseconds) return false;
    recoloured_ = true;
    lastRecolour_ = now;
    return true;
}

const Screen& CalmFilter::filter(const Screen& screen, std::uint64_t now) {
    if (!started_ || screen.mode != shown_.mode) {
        // A first picture or a change of mode shows whole; a change of mode
        // counts as a transition.
        if (started_) mayFlash(true, now);
        started_ = true;
        shown_ = screen;
        holding_ = false;
        return shown_;
    }
    // Cleared for each picture; the filter called next sets it again if it keeps back at least one
    // pixel or cell.
    holding_ = false;
    if (screen.mode == DisplayMode::Graphics) filterGraphics(screen, now);
    else filterText(screen, now);
    // The cursor position and the strings pass straight through, whatever is held in the picture.
    shown_.cursorColumn = screen.cursorColumn;
    shown_.cursorRow = screen.cursorRow;
    shown_.strings = screen.strings;
    shown_.generation = screen.generation;
    return shown_;
}

void CalmFilter::filterGraphics(const Screen& screen, std::uint64_t now) {
    // This refers to the very pixels that the last loop overwrites, so all measuring has to be
    // finished before that loop starts.
    const auto& from = shown_.graphics.pixels;
    const auto& to = screen.graphics.pixels;
    FieldCounter flashes(kScreenWidth, kScreenHeight);
    constexpr int tilesWide = kScreenWidth / kTileWidth, tilesHigh = kScreenHeight / kTileHeight;
    std::array<int, tilesWide * tilesHigh> recoloured{};
    std::array<bool, tilesWide * tilesHigh> reshaped{};
    std::array<std::array<int, 16>, 16> pairs{};  // flashing pixels by their colours before and after
    bits_.assign(from.size(), 0);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
            if (from[i] == to[i]) continue;
            // The mask keeps both indexes within the 16 by 16 table.
            const std::uint8_t bits = changeOf_[from[i] & 15][to[i] & 15];
            bits_[i] = bits;
            if (bits & kFlashBits) {
                flashes.add(x, y);
                ++pairs[from[i] & 15][to[i] & 15];
            }
            const auto tile = static_cast<std::size_t>((y / kTileHeight) * tilesWide + x / kTileWidth);
            if (bits & kRecolour) ++recoloured[tile];
            if (bits & kReshape) reshaped[tile] = true;
        }
    }
    std::array<bool, tilesWide * tilesHigh> recolourTile{};
    bool anyRecolour = false;
    for (std::size_t t = 0; t < recolourTile.size(); ++t) {
        // One reshaped pixel is enough to disqualify a tile, however many of its pixels were
        // recoloured.
        recolourTile[t] = recoloured[t] >= kRecolourPixels && !reshaped[t];
        anyRecolour |= recolourTile[t];
    }
    // Each question is asked once per picture, after the whole picture is measured: a yes restarts
    // the spacing, so asking per tile would let the first one through and refuse the others.
    const bool holdFlash = !mayFlash(flashes.coversQuarterField(), now);
    const bool holdRecolour = !mayRecolour(anyRecolour, now);

    // What a held flash holds back: the colour changes that make up the
    // flash, so that small things moving meanwhile (other colour changes,
    // each far from a flash's size) go on showing. When they too would add
    // up to a flash, every flashing change waits.
    std::array<std::array<bool, 16>, 16> held{};
    if (holdFlash) {
        // With a threshold of 8000, a colour pair is held from 1000 flashing pixels on. A small
        // moving shape of 200 pixels in other colours stays below that and is shown.
        const int large = flashes.threshold() / 8;
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b) held[a][b] = pairs[a][b] >= large;
        FieldCounter rest(kScreenWidth, kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
                if ((bits_[i] & kFlashBits) && !held[from[i] & 15][to[i] & 15]) rest.add(x, y);
            }
        }
        // Many pairs can each stay below the limit and still cover enough together, so what is
        // left over is measured again.
        if (rest.coversQuarterField())
            for (auto& row : held) row.fill(true);
    }
    auto& shown = shown_.graphics.pixels;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
            const std::uint8_t bits = bits_[i];
            if (bits == 0) continue;
            const auto tile = static_cast<std::size_t>((y / kTileHeight) * tilesWide + x / kTileWidth);
            // held is all false unless a flash is being held, so it needs no test of holdFlash.
            // shown[i] still has its old colour here, as each pixel is written only after its own
            // test, and so picks the same pair as in the first pass.
            const bool keep = ((bits & kFlashBits) && held[shown[i] & 15][to[i] & 15]) ||
                              (holdRecolour && recolourTile[tile] && (bits & kRecolour));
            if (keep) holding_ = true;
            else shown[i] = to[i];
        }
    }
}

void CalmFilter::filterText(const Screen& screen, std::uint64_t now) {
    FieldCounter flashes(kTextColumns * kCellWidth, kTextRows * kCellHeight);
    constexpr std::size_t kCells = kTextColumns * kTextRows;
    std::array<bool, kCells> flashCell{}, recolourCell{};
    bool anyRecolour = false;
    for (std::size_t c = 0; c < kCells; ++c) {
        const TextCell& from = shown_.text.cells[c];
        const TextCell& to = screen.text.cells[c];
        if (from == to) continue;
        // The cells differ but the character is the same, so its look changed in place. A single
        // such cell is enough to count as a recolouring of the screen.
        if (from.code == to.code) recolourCell[c] = anyRecolour = true;
        // Each pixel of the cell: the foreground of its glyph or the background.
        const std::uint8_t* oldGlyph = glyph8x16(from.code);
        const std::uint8_t* newGlyph = glyph8x16(to.code);
        const int column = static_cast<int>(c) % kTextColumns, row = static_cast<int>(c) / kTextColumns;
        for (int y = 0; y < kCellHeight; ++y) {
            int count = 0;
            for (int x = 0; x < kCellWidth; ++x) {
                // Bit 7 is the pixel at x = 0: a glyph row of 0x18 sets x = 3 and x = 4.
                const bool oldSet = oldGlyph[y] & (0x80 >> x), newSet = newGlyph[y] & (0x80 >> x);
                const std::uint8_t a = oldSet ? foregroundOf(from.attribute) : backgroundOf(from.attribute);
                const std::uint8_t b = newSet ? foregroundOf(to.attribute) : backgroundOf(to.attribute);
                if (changeOf_[a][b] & kFlashBits) ++count;
            }
            if (count > 0) {
                // Counts are passed on one pixel row at a time, so each row goes to the block it
                // lies in even where a cell spans several blocks.
                flashes.addBlockCount(column, (row * kCellHeight + y) / kBlockSize, count);
                flashCell[c] = true;
            }
        }
    }
    const bool holdFlash = !mayFlash(flashes.coversQuarterField(), now);
    const bool holdRecolour = !mayRecolour(anyRecolour, now);
    for (std::size_t c = 0; c < kCells; ++c) {
        // A held cell keeps its old character and attribute together, so no mixture of old and new
        // appears. Unlike graphics, every cell with a flashing pixel waits here, with no sorting
        // by colour pair.
        const bool held = (holdFlash && flashCell[c]) || (holdRecolour && recolourCell[c]);
        if (held) holding_ = true;
        else shown_.text.cells[c] = screen.text.cells[c];
    }
}

}  // namespace plat::present
