#include "platform/output/render.h"

#include "platform/fonts/fonts.h"
#include "platform/screen/palette.h"

namespace plat {

void renderGraphics(const Framebuffer& fb, std::uint32_t* out) {
    // Byte-wide lookups, so the high bits need no masking in the loop; the
    // output never overlaps the framebuffer, which lets the loop run wide.
    std::uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = kPalette[static_cast<std::size_t>(i & 0x0F)];
    const std::uint8_t* __restrict src = fb.pixels.data();
    std::uint32_t* __restrict dst = out;
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) dst[i] = table[src[i]];
}

void renderText(const TextScreen& text, bool blinkVisible, std::uint32_t* out) {
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell& cell = text.cells[static_cast<std::size_t>(row * kTextColumns + column)];
            const std::uint32_t fg = kPalette[foregroundOf(cell.attribute)];
            const std::uint32_t bg = kPalette[backgroundOf(cell.attribute)];
            const bool hidden = blinks(cell.attribute) && !blinkVisible;
            const std::uint8_t* glyph = glyph8x16(cell.code);
            const bool ninth = repeatsEighthDot(cell.code);
            std::uint32_t* cellOut =
                out + static_cast<std::size_t>(row * kTextCellHeight) * kTextPixelWidth + column * kTextCellWidth;
            for (int r = 0; r < kTextCellHeight; ++r) {
                const unsigned bits = hidden ? 0u : glyph[r];
                std::uint32_t* p = cellOut + static_cast<std::size_t>(r) * kTextPixelWidth;
                for (int c = 0; c < 8; ++c) p[c] = (bits & (0x80u >> c)) ? fg : bg;
                p[8] = ninth ? p[7] : bg;
            }
        }
    }
}

void renderCursor(const Screen& screen, std::uint32_t* out) {
    if (screen.cursorColumn < 1 || screen.cursorColumn > kTextColumns || screen.cursorRow < 1 ||
        screen.cursorRow > kTextRows) {
        return;
    }
    const TextCell& cell = screen.text.at(screen.cursorColumn, screen.cursorRow);
    const std::uint32_t colour = kPalette[cell.attribute & 0x0F];
    const int x0 = (screen.cursorColumn - 1) * kTextCellWidth, y0 = (screen.cursorRow - 1) * kTextCellHeight;
    for (int y = y0 + 14; y < y0 + kTextCellHeight; ++y) {
        for (int x = x0; x < x0 + kTextCellWidth; ++x) out[static_cast<std::size_t>(y) * kTextPixelWidth + x] = colour;
    }
}

void renderScreen(const Screen& screen, bool blinkVisible, std::vector<std::uint32_t>& out, int& width, int& height) {
    if (screen.mode == DisplayMode::Graphics) {
        width = kScreenWidth;
        height = kScreenHeight;
        out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        renderGraphics(screen.graphics, out.data());
    } else {
        width = kTextPixelWidth;
        height = kTextPixelHeight;
        out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        renderText(screen.text, blinkVisible, out.data());
    }
}

}  // namespace plat
