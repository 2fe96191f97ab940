/*
 * Gives the screen as UTF-8 lines, converting cell codes through CP437 in text mode and taking the
 * strings from visibleStrings in graphics mode.
 */
#include "platform/console/screen_text.h"

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"
#include "platform/screen/drawn_strings.h"

namespace plat {

std::string glyphUtf8(std::uint8_t code) {
    const char32_t cp = cp437ToUnicode(code);
    return cp == 0 ? std::string(" ") : utf8(cp);
}

std::string textRowUtf8(const TextScreen& text, int row) {
    std::string line;
    std::size_t kept = 0;  // the length up to the last character that is not blank
    for (int column = 1; column <= kTextColumns; ++column) {
        const std::uint8_t code = text.at(column, row).code;
        line += glyphUtf8(code);
        // Measured in bytes, not columns, since a glyph may need several: "é" followed by spaces
        // keeps 2, and the cut never splits a character.
        if (code != ' ' && code != 0) kept = line.size();
    }
    line.resize(kept);
    return line;
}

std::vector<std::string> readableLines(const Screen& screen) {
    std::vector<std::string> lines;
    if (screen.mode == DisplayMode::Text) {
        for (int row = 1; row <= kTextRows; ++row) lines.push_back(textRowUtf8(screen.text, row));
    } else {
        for (auto& s : visibleStrings(screen)) lines.push_back(std::move(s.text));
    }
    return lines;
}

}  // namespace plat
