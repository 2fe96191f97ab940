/*
 * Turns the screen state into unpadded rows of 0x00RRGGBB pixels, top row first. renderScreen
 * chooses by display mode, sizes the vector and fills it through renderGraphics or renderText,
 * which leave the row work to the kernels. It does not draw the cursor: renderCursor goes over a
 * finished text picture, since a later renderText would paint it out. The functions taking a bare
 * pointer rely on the caller for a large enough buffer.
 */
#include "platform/output/render.h"

#include "platform/present/kernels.h"
#include "platform/present/nine_dots.h"
#include "platform/screen/palette.h"

namespace plat {

void renderGraphics(const Framebuffer& fb, std::uint32_t* out) {
    const present::Kernels& k = present::bestKernels();
    for (int y = 0; y < kScreenHeight; ++y) {
        k.indexRow(fb.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth, kScreenWidth, 1,
                   out + static_cast<std::ptrdiff_t>(y) * kScreenWidth);
    }
}

void renderText(const TextScreen& text, bool blinkVisible, std::uint32_t* out) {
    const present::Kernels& k = present::bestKernels();
    for (int row = 0; row < kTextRows; ++row) {
        // The font's eight dots of the row's 16 lines by the kernel, then each line's ninth.
        std::uint32_t eight[kTextColumns * 8 * kTextCellHeight];
        const TextCell* cells = text.cells.data() + row * kTextColumns;
        k.textLines(cells, kTextColumns, 0, kTextCellHeight, blinkVisible, -1, 1, eight, kTextColumns * 8);
        for (int line = 0; line < kTextCellHeight; ++line) {
            present::widenToNineDots(eight + line * kTextColumns * 8, cells, kTextColumns, line, -1, 1,
                                     out + static_cast<std::ptrdiff_t>(row * kTextCellHeight + line) * kTextPixelWidth);
        }
    }
}

void renderCursor(const Screen& screen, std::uint32_t* out) {
    // Cursor positions count from 1; one off the screen draws nothing, as its pixels could fall
    // outside the picture.
    if (screen.cursorColumn < 1 || screen.cursorColumn > kTextColumns || screen.cursorRow < 1 ||
        screen.cursorRow > kTextRows) {
        return;
    }
    const TextCell& cell = screen.text.at(screen.cursorColumn, screen.cursorRow);
    const std::uint32_t colour = kPalette[foregroundOf(cell.attribute)];
    // Column 80, row 25 gives x0 = 79 * 9 = 711 and y0 = 24 * 16 = 384.
    const int x0 = (screen.cursorColumn - 1) * kTextCellWidth, y0 = (screen.cursorRow - 1) * kTextCellHeight;
    for (int y = y0 + present::kCursorFirstLine; y < y0 + kTextCellHeight; ++y) {
        for (int x = x0; x < x0 + kTextCellWidth; ++x) out[static_cast<std::size_t>(y) * kTextPixelWidth + x] = colour;
    }
}

void renderScreen(const Screen& screen, bool blinkVisible, std::vector<std::uint32_t>& out, int& width, int& height) {
    if (screen.mode == DisplayMode::Graphics) {
        width = kScreenWidth;
        height = kScreenHeight;
        // Resized before data() is taken, because growing may move the storage.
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
