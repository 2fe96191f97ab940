#pragma once
// The line editor of Read and ReadLn: types a line on the console with its
// echo (Backspace takes back one character, Esc the whole line, Enter ends
// it), keeps the typed line until it is read to its end and takes numbers
// from it one at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// What the line editor needs of the console it types on.
class LineConsole {
public:
    // Waits for and takes one code; may end the program (Ctrl-Break).
    virtual std::uint8_t takeKey() = 0;
    // The code just taken was an extended key's 0; its scan code comes next.
    virtual bool scanCodeNext() const = 0;
    // Shows one typed character at the cursor and moves the cursor on.
    virtual void echo(std::uint8_t code) = 0;
    // Carriage return and line feed, as the typed Enter shows.
    virtual void newLine() = 0;
    virtual int cursorColumn() const = 0;
    virtual int cursorRow() const = 0;
    // How often the console has scrolled up, to follow echoed text up the screen.
    virtual std::uint64_t scrolls() const = 0;
    // Blanks one cell (column, row) in the text colour.
    virtual void blank(int column, int row) = 0;
    virtual void moveCursor(int column, int row) = 0;
    virtual void beep() = 0;

protected:
    ~LineConsole() = default;
};

class LineEditor {
public:
    // A typed line holds at most this many characters; more are not taken.
    static constexpr std::size_t kMaxLineLength = 126;

    explicit LineEditor(LineConsole& console) : console_(console) {}

    // Takes one number from the typed line, typing a new line whenever
    // nothing is left of it. A token that is no number is refused with a beep:
    // it and the rest of its line are dropped, this read's echo is taken back
    // and a new line is typed. discardRest: the rest of the line is dropped
    // after the number (ReadLn); otherwise it stays for the next read (Read).
    std::int32_t readNumber(bool discardRest);

    // Drops the rest of the typed line, or types a line and drops it when
    // none is pending.
    void skipLine();

    // A number as typed: decimal with an optional sign, or '$' and up to
    // eight hex digits, in the signed 32-bit range; nothing for anything else.
    static std::optional<std::int32_t> parseNumber(std::string_view token);

private:
    struct EchoPosition {
        int column, row;
        std::uint64_t scrolls;  // scroll count when echoed
    };

    void typeLine(std::vector<EchoPosition>& echoed);
    void eraseEcho(const std::vector<EchoPosition>& echoed, std::size_t from);
    void moveCursorTo(const EchoPosition& p);
    int echoRowNow(const EchoPosition& p) const;
    EchoPosition cursorNow() const;
    bool lineExhausted();  // skips blanks; true when nothing is left of the line

    LineConsole& console_;
    std::string line_;  // the typed line still to be read
    std::size_t position_ = 0;
    bool linePending_ = false;  // line_ holds a line not yet read to its end
};

}  // namespace plat
