// The text console: clearing, colours, the cursor and Write with its control
// codes; the keyboard reads; Ctrl-Break, which every console read and write
// looks for; and the console as the line editor of Read and ReadLn sees it.
#include "platform/platform.h"

namespace plat {

// The break check runs first, so a waiting Ctrl-Break ends the program before any cell is changed.
// The cleared cells take the current attribute, background included.
void Platform::ClrScr() {
    checkBreak();
    for (auto& cell : screen_.text.cells) cell = TextCell{' ', attribute_};
    screen_.cursorColumn = 1;
    screen_.cursorRow = 1;
    // While graphics is open the console's clear blanks the graphics screen too.
    if (graphicsOpen_) screen_.graphics.fill(0);
    screen_.touch();
}

void Platform::TextColor(std::uint8_t color) {
    // A colour of 16 or more asks for blinking, which has its own attribute bit. The background
    // bits are carried over unchanged.
    const std::uint8_t blink = color >= 16 ? kBlinkBit : 0;
    attribute_ = static_cast<std::uint8_t>((attribute_ & kBackgroundBits) | foregroundOf(color) | blink);
}

void Platform::GotoXY(std::uint8_t column, std::uint8_t row) {
    // A position off the screen is ignored, not clamped: GotoXY(1, 26) on the 25-row console
    // leaves the cursor where it was.
    if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
    screen_.cursorColumn = column;
    screen_.cursorRow = row;
    screen_.touch();
}

void Platform::writeItem(std::string_view s) {
    for (char c : s) writeChar(static_cast<std::uint8_t>(c));
}

void Platform::writeChar(std::uint8_t c) {
    switch (c) {
        case 7:
            backend_.beep();
            return;
        case 8:
            // Backspace only moves the cursor: it erases nothing and stops at column 1 instead of
            // going back a row.
            if (screen_.cursorColumn > 1) --screen_.cursorColumn;
            break;
        case 10:
            lineFeed();
            break;
        case 13:
            screen_.cursorColumn = 1;
            break;
        default:
            putGlyph(c);
            break;
    }
    screen_.touch();
}

void Platform::putGlyph(std::uint8_t c) {
    screen_.text.at(screen_.cursorColumn, screen_.cursorRow) = TextCell{c, attribute_};
    // The wrap happens as soon as the last column is filled, so the cursor always rests on a real
    // cell. Filling the last cell of the bottom row therefore scrolls at once.
    if (++screen_.cursorColumn > kTextColumns) {
        screen_.cursorColumn = 1;
        lineFeed();
    }
}

void Platform::lineFeed() {
    if (screen_.cursorRow < kTextRows) {
        ++screen_.cursorRow;
    } else {
        scrollUp();
    }
}

void Platform::scrollUp() {
    auto& cells = screen_.text.cells;
    // Copying from the top down is safe for the overlap, as each cell is read one row ahead of
    // where it is written.
    for (std::size_t i = 0; i + kTextColumns < cells.size(); ++i) cells[i] = cells[i + kTextColumns];
    for (std::size_t i = cells.size() - kTextColumns; i < cells.size(); ++i) cells[i] = TextCell{' ', attribute_};
    // The line editor compares this count with the one it noted at echo time to find text that has
    // moved up.
    ++scrolls_;
}

// ---------------------------------------------------------- Ctrl-Break, keys

void Platform::checkBreak() {
    // Console output looks at the keyboard too, as a PC's does for Ctrl-Break.
    backend_.pumpInput(Present::Never);
    breakIfRequested();
}

void Platform::breakIfRequested() {
    if (input_.breakRequested) doBreak();
}

void Platform::doBreak() {
    // The request is used up before the throw, so it cannot break a second time. The mark goes
    // through writeChar, which does not check for a break itself.
    input_.breakRequested = false;
    if (backend_.writesBreakMark()) {
        writeChar('^');
        writeChar('C');
        writeChar('\r');
        writeChar('\n');
    }
    throw ProgramEnd{kBreakExitCode};
}

bool Platform::KeyPressed() {
    // Takes no key out of the buffer. The pump may also show the screen, so a program that only
    // polls still gets its output displayed.
    backend_.pumpInput(Present::IfDue);
    breakIfRequested();
    return !input_.keys.empty();
}

std::uint8_t Platform::takeKey() {
    // A break is looked for before the buffer, so it wins over keys already waiting. waitForInput
    // may also return for a break with no key, hence another round instead of a direct pop.
    for (;;) {
        backend_.pumpInput(Present::IfDue);
        breakIfRequested();
        if (const auto code = input_.keys.pop()) return *code;
        backend_.waitForInput();
    }
}

std::uint8_t Platform::ReadKey() { return takeKey(); }

// ------------------------------------------------------------- line input

void Platform::echo(std::uint8_t code) {
    // putGlyph draws every code as a glyph, where writeChar would act on control codes. It does
    // not mark the screen changed, so that is done here.
    putGlyph(code);
    screen_.touch();
}

void Platform::newLine() {
    writeChar('\r');
    writeChar('\n');
}

void Platform::blank(int column, int row) {
    screen_.text.at(column, row) = TextCell{' ', attribute_};
    screen_.touch();
}

void Platform::moveCursor(int column, int row) {
    screen_.cursorColumn = column;
    screen_.cursorRow = row;
    screen_.touch();
}

void Platform::Read(std::int16_t& value) {
    checkBreak();
    // A typed 40000 does not fit 16 bits and is stored as -25536. Passing false keeps the rest of
    // the line for the next read.
    value = wrap16(lineEditor_.readNumber(false));
}

void Platform::Read(std::int32_t& value) {
    checkBreak();
    value = lineEditor_.readNumber(false);
}

void Platform::ReadLn(std::int16_t& value) {
    checkBreak();
    value = wrap16(lineEditor_.readNumber(true));
}

void Platform::ReadLn(std::int32_t& value) {
    checkBreak();
    value = lineEditor_.readNumber(true);
}

void Platform::ReadLn() {
    checkBreak();
    lineEditor_.skipLine();
}

}  // namespace plat
