#include "platform/terminal/terminal_painter.h"

#include "platform/console/screen_text.h"

namespace plat {
namespace {

// Colour numbers in the PC's order (blue first) onto ANSI's (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgrOf(std::uint8_t attribute) {
    const int foreground = foregroundOf(attribute);
    const int background = backgroundOf(attribute);
    std::string s = "\x1b[0;";
    s += std::to_string(foreground >= 8 ? 90 + kAnsiColour[foreground - 8] : 30 + kAnsiColour[foreground]);
    s += ';';
    s += std::to_string(40 + kAnsiColour[background]);
    if (blinks(attribute)) s += ";5";
    s += 'm';
    return s;
}

std::string moveTo(int column, int row) { return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H'; }

}  // namespace

std::string TerminalPainter::paint(const TextScreen& text, int cursorColumn, int cursorRow, std::uint64_t now) {
    std::string out;
    const bool fresh = !known_;
    if (!known_) {
        out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
        // The terminal's own colours may not be the console's: every cell is drawn.
        shown_.fill(TextCell{0, 0xFF});  // matches no real cell
        known_ = true;
        cursorColumn_ = cursorRow_ = 0;
    }
    // Calm: colour-only changes wait while the last ones are too recent.
    bool holdRecolours = false;
    if (calm_ && !fresh) {
        bool recolours = false;
        for (std::size_t i = 0; i < shown_.size() && !recolours; ++i)
            recolours = text.cells[i].code == shown_[i].code && text.cells[i].attribute != shown_[i].attribute;
        if (recolours) {
            holdRecolours = recoloured_ && now < lastRecolour_ + kCalmRecolourSpacingMicroseconds;
            if (!holdRecolours) {
                recoloured_ = true;
                lastRecolour_ = now;
            }
        }
    }
    holding_ = false;
    int attribute = -1;   // the colours set so far in this paint (-1: the terminal's own)
    int nextColumn = -1;  // where the terminal's cursor is after the last cell written
    int nextRow = -1;
    for (int row = 1; row <= kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            const auto index = static_cast<std::size_t>((row - 1) * kTextColumns + column - 1);
            const TextCell& cell = text.cells[index];
            if (cell == shown_[index]) continue;
            if (holdRecolours && cell.code == shown_[index].code) {
                holding_ = true;
                continue;
            }
            if (column != nextColumn || row != nextRow) out += moveTo(column, row);
            if (cell.attribute != attribute) {
                out += sgrOf(cell.attribute);
                attribute = cell.attribute;
            }
            out += glyphUtf8(cell.code);
            shown_[index] = cell;
            nextColumn = column + 1;
            nextRow = row;
        }
    }
    if (attribute != -1) out += "\x1b[0m";
    // The cursor goes back where the program has it, only if it is not there.
    const bool wrote = nextRow != -1;
    if (wrote || cursorColumn != cursorColumn_ || cursorRow != cursorRow_) {
        if (!wrote || nextColumn != cursorColumn || nextRow != cursorRow || nextColumn > kTextColumns)
            out += moveTo(cursorColumn, cursorRow);
        cursorColumn_ = cursorColumn;
        cursorRow_ = cursorRow;
    }
    return out;
}

std::string TerminalPainter::sizeMessage(int columns, int rows) {
    std::string line = "This needs a terminal of " + std::to_string(kTextColumns) + "x" + std::to_string(kTextRows) +
                       " or larger (now " + std::to_string(columns) + "x" + std::to_string(rows) + ")";
    if (columns > 0 && line.size() > static_cast<std::size_t>(columns)) line.resize(static_cast<std::size_t>(columns));
    known_ = false;
    return "\x1b[0m\x1b[H\x1b[2J" + line;
}

}  // namespace plat
