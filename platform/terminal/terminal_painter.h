#pragma once
// The terminal's screen painter: from the console's 80x25 cells and cursor to
// the bytes that bring an ANSI terminal from what it shows to them. It holds
// what the terminal shows and nothing of the host: the backend writes what it
// returns. Only cells that differ are written (a run of neighbours with one
// cursor move, a colour change only where the colour changes) and a paint
// that changes nothing writes nothing, so a screen reader hears only what
// the program changed and an idle program is silent.
//
// Calm, a cell whose character stays and only its colours change is painted
// at most 3 times a second: a banner that cycles its colours would otherwise
// be read out again at each step. New characters and the cursor go out at
// once; a held colour shows at the first paint once it may.
#include <array>
#include <cstdint>
#include <string>

#include "platform/screen/screen.h"
#include "platform/time/timing.h"

namespace plat {

class TerminalPainter {
public:
    // The bytes that show `text` with the cursor at (column, row), 1-based,
    // at `nowMicroseconds` (a steady clock's, for calm painting).
    // The first paint, and the first after forget(), clears the terminal
    // and draws every cell.
    std::string paint(const TextScreen& text, int cursorColumn, int cursorRow, std::uint64_t nowMicroseconds = 0);

    void setCalm(bool calm) { calm_ = calm; }
    // Whether the last paint held back a colour change, and when it may show.
    bool holding() const { return holding_; }
    std::uint64_t heldUntil() const { return lastRecolour_ + kCalmRecolourSpacingMicroseconds; }

    // What the terminal shows is not known any more (after a stop, a resize
    // or something else written there): the next paint draws it all.
    void forget() { known_ = false; }

    // The one line that says the size needed, for a terminal of `columns`
    // by `rows` (cut to its width); what it shows is then not known.
    std::string sizeMessage(int columns, int rows);

    // Whether the terminal shows the screen as of the last paint.
    bool known() const { return known_; }
    // Where the last paint left the cursor.
    int cursorColumn() const { return cursorColumn_; }
    int cursorRow() const { return cursorRow_; }

private:
    std::array<TextCell, kTextColumns * kTextRows> shown_{};
    bool known_ = false;
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
    bool calm_ = false;
    bool holding_ = false;
    bool recoloured_ = false;  // a colour-only change was painted, at lastRecolour_
    std::uint64_t lastRecolour_ = 0;
};

}  // namespace plat
