/*
 * Keeps a record of strings drawn on the graphics screen and reports those still in view.
 * noteDrawnString copies the pixels of a string's box right after drawing; inView later compares
 * that copy with the framebuffer, so other drawing code need not report what it covers.
 * visibleStrings filters the records this way, then trims and sorts them, and visibleStringsDump
 * prints the result. The records live in screen.strings, oldest first.
 */
#include "platform/screen/drawn_strings.h"

#include <algorithm>
#include <cstdint>

#include "platform/console/screen_text.h"
#include "platform/fonts/fonts.h"

namespace plat {

namespace {

// More strings than any screen of the programs shows at once; past it the
// strings out of view are dropped, then the oldest.
constexpr std::size_t kMostKept = 64;
constexpr int kGlyphSize = 8;

bool inView(const DrawnString& s, const Framebuffer& fb) {
    if (!s.readable) return false;
    // boxPixels is read row by row from the top left, the order in which noteDrawnString filled
    // it.
    std::size_t i = 0;
    for (int y = s.top; y < s.bottom; ++y) {
        for (int x = s.left; x < s.right; ++x)
            if (fb.at(x, y) != s.boxPixels[i++]) return false;
    }
    return true;
}

// The pixel must lie within the text's own box, or the index into text or the glyph row runs out
// of range; the clamped box in noteDrawnString ensures this. With fromX = 100, x = 117 gives index
// 2 and mask 0x40.
bool isGlyphPixel(std::string_view text, int fromX, int fromY, int x, int y) {
    const int index = (x - fromX) / kGlyphSize;
    const std::uint8_t row = glyph8x8(static_cast<std::uint8_t>(text[static_cast<std::size_t>(index)]))[y - fromY];
    return (row & (0x80 >> ((x - fromX) % kGlyphSize))) != 0;
}

// The string without the spaces at either end, in UTF-8; `leading` is how
// many spaces went from its start.
std::string trimmedUtf8(std::string_view text, std::size_t& leading) {
    const auto first = text.find_first_not_of(' ');
    // A text of nothing but spaces leaves leading unset; the caller starts it at 0 and drops the
    // empty result.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    leading = first;
    std::string out;
    for (char c : text.substr(first, last - first + 1)) out += glyphUtf8(static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace

void noteDrawnString(Screen& screen, int x, int y, std::string_view text, std::uint8_t colour) {
    const Framebuffer& fb = screen.graphics;
    DrawnString s;
    s.x = x;
    s.y = y;
    s.text = std::string(text);
    s.colour = colour;
    // Widened: a string may start far off the screen.
    const long long width = static_cast<long long>(text.size()) * kGlyphSize;
    s.left = static_cast<int>(std::clamp<long long>(x, 0, kScreenWidth));
    s.right = static_cast<int>(std::clamp<long long>(x + width, 0, kScreenWidth));
    s.top = std::clamp(y, 0, kScreenHeight);
    s.bottom = static_cast<int>(std::clamp<long long>(static_cast<long long>(y) + kGlyphSize, 0, kScreenHeight));
    if (s.left >= s.right || s.top >= s.bottom) return;  // nothing of it on the screen
    s.boxPixels.reserve(static_cast<std::size_t>((s.right - s.left) * (s.bottom - s.top)));
    bool glyphPixel = false, otherPixel = false;
    for (int py = s.top; py < s.bottom; ++py) {
        for (int px = s.left; px < s.right; ++px) {
            const std::uint8_t c = fb.at(px, py);
            s.boxPixels.push_back(c);
            if (isGlyphPixel(text, x, y, px, py)) glyphPixel = true;
            else if (c != colour) otherPixel = true;
        }
    }
    // Spaces alone have no glyph pixel, and text in its background's colour has no other pixel of
    // a different colour, so neither counts as readable.
    s.readable = glyphPixel && otherPixel;

    auto& strings = screen.strings;
    // Runs even when the new string is unreadable, so drawing text again in the background's
    // colour also removes the old record.
    std::erase_if(strings, [&](const DrawnString& old) { return old.x == x && old.y == y; });
    // The costly pixel comparison waits until the list is full; if all the strings are still in
    // view, the front entry, the oldest, makes room.
    if (strings.size() >= kMostKept) std::erase_if(strings, [&](const DrawnString& old) { return !inView(old, fb); });
    if (strings.size() >= kMostKept) strings.erase(strings.begin());
    strings.push_back(std::move(s));
}

void forgetDrawnStrings(Screen& screen) { screen.strings.clear(); }

std::vector<VisibleString> visibleStrings(const Screen& screen) {
    std::vector<VisibleString> out;
    if (screen.mode != DisplayMode::Graphics) return out;
    for (const auto& s : screen.strings) {
        if (!inView(s, screen.graphics)) continue;
        // Only the characters whose cells are on the screen, at least in part.
        const long long firstCell =
            std::max<long long>(0, (-static_cast<long long>(s.x) + kGlyphSize - 1) / kGlyphSize);
        // Counts cells up to the right edge, a cut one included: at x = 636 on a 640-pixel line, 3
        // / 8 + 1 = 1 cell.
        const long long cellsOn = (kScreenWidth - 1 - static_cast<long long>(s.x)) / kGlyphSize + 1;
        const long long lastCell = std::min<long long>(static_cast<long long>(s.text.size()), cellsOn);
        if (firstCell >= lastCell) continue;
        std::size_t leading = 0;
        std::string text = trimmedUtf8(std::string_view(s.text).substr(static_cast<std::size_t>(firstCell),
                                                                       static_cast<std::size_t>(lastCell - firstCell)),
                                       leading);
        // Placed where its first character shows.
        const int x = static_cast<int>(s.x + (firstCell + static_cast<long long>(leading)) * kGlyphSize);
        if (!text.empty()) out.push_back({x, s.y, s.colour, std::move(text)});
    }
    // Trimming can give two strings the same position; the stable sort then keeps them in drawing
    // order.
    std::stable_sort(out.begin(), out.end(),
                     [](const VisibleString& a, const VisibleString& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return out;
}

std::string visibleStringsDump(const Screen& screen) {
    std::string out;
    for (const auto& s : visibleStrings(screen))
        out += std::to_string(s.x) + ' ' + std::to_string(s.y) + ' ' + std::to_string(s.colour) + ' ' + s.text + '\n';
    return out;
}

}  // namespace plat
