#pragma once
// The platform layer: everything the programs ask of the graphics screen,
// the text console, the keyboard, the speaker, the delay clock, random numbers
// and program exit, by the names the programs use.
//
// Arguments are the 16-bit values the programs computed (wrap them with
// plat::wrap16 first). Ending the program (Halt, Ctrl-Break, a graphics error)
// throws ProgramEnd, which unwinds to runProgram(); library code never calls exit().
#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/backend.h"
#include "platform/console/line_editor.h"
#include "platform/screen/raster.h"
#include "platform/screen/screen.h"
#include "platform/wrap.h"

namespace plat {

// Thrown to end the program with an exit code; caught by runProgram().
struct ProgramEnd {
    int exitCode;
};

// The exit codes every program shares, whatever ends it:
// Ctrl-Break, a closed window, SIGTERM or SIGHUP end a program with this one,
inline constexpr int kBreakExitCode = 255;
// drawing without graphics (the graphics error) with this one,
inline constexpr int kGraphicsErrorExitCode = 1;
// and an error of the host (an exception other than ProgramEnd) with this
// one, as the program executables report it.
inline constexpr int kHostErrorExitCode = 1;

// A value Write shows as a number: any integer type but bool and char. An
// 8-bit integer is a number too; only char is a character.
template <class T>
concept WrittenAsNumber =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

class Platform : private LineConsole {
public:
    explicit Platform(Backend& backend);
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // ---- Graphics surface ----
    // Opens 640x480 16-colour graphics (driver 0 = detect) and stores the chosen
    // driver and mode back. On failure graphics stays closed; nothing is reported.
    void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
    // Back to an empty text screen, cursor at (1,1). Does nothing without graphics.
    void CloseGraph();
    void ClearDevice();
    void SetColor(std::uint16_t color);
    void SetFillStyle(std::uint16_t pattern, std::uint16_t color);
    void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
    void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
    void Circle(std::int16_t x, std::int16_t y, std::uint16_t radius);
    void Ellipse(std::int16_t x, std::int16_t y, std::int16_t startDeg, std::int16_t endDeg, std::uint16_t rx,
                 std::uint16_t ry);
    void FillEllipse(std::int16_t x, std::int16_t y, std::uint16_t rx, std::uint16_t ry);
    void PutPixel(std::int16_t x, std::int16_t y, std::uint16_t color);
    void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text);
    bool graphicsOpen() const { return graphicsOpen_; }

    // ---- Text console ----
    void ClrScr();
    // Foreground c mod 16, blinking when c >= 16; the background stays.
    void TextColor(std::uint8_t color);
    // Cursor to (column, row); an off-screen cell leaves it where it is.
    void GotoXY(std::uint8_t column, std::uint8_t row);

    // Write and WriteLn show any number of items one after the other at the
    // cursor: texts as they are, a char as one character, an integer of any
    // width in decimal with a minus sign when negative, a bool as TRUE or
    // FALSE. Control codes act on the cursor (see writeChar). WriteLn then
    // ends the line.
    template <class... Args>
    void Write(const Args&... args) {
        checkBreak();
        (writeItem(args), ...);
    }
    template <class... Args>
    void WriteLn(const Args&... args) {
        Write(args...);
        writeChar('\r');
        writeChar('\n');
    }

    // Reads one integer from the typed line (see LineEditor): Read leaves the
    // rest of the line for the next read, ReadLn discards it.
    void Read(std::int16_t& value);
    void Read(std::int32_t& value);
    void ReadLn(std::int16_t& value);
    void ReadLn(std::int32_t& value);
    void ReadLn();  // waits for a line and discards it

    // ---- Keyboard ----
    bool KeyPressed();
    std::uint8_t ReadKey();

    // ---- Time, speaker, random numbers, exit ----
    void Delay(std::uint16_t units);
    void Sound(std::uint16_t hz);
    void NoSound();
    std::uint16_t Random(std::uint16_t bound);
    void Randomize();
    [[noreturn]] void Halt(int exitCode);

    // ---- For backends, tools and tests ----
    const Screen& screen() const { return screen_; }
    const DrawState& drawState() const { return draw_; }
    std::uint8_t textAttribute() const { return attribute_; }
    std::uint16_t soundingHz() const { return soundingHz_; }
    // Seeds the random generator directly (Randomize seeds from the clock).
    void seedRandom(std::uint64_t seed) { randomState_ = seed; }
    // Tells the backend the program ended (it silences the speaker).
    void finish(int exitCode);

private:
    void requireGraphics();
    void graphicsChanged() { screen_.touch(); }

    void writeItem(std::string_view s);
    void writeItem(const std::string& s) { writeItem(std::string_view(s)); }
    void writeItem(const char* s) { writeItem(std::string_view(s)); }
    void writeItem(char c) { writeChar(static_cast<std::uint8_t>(c)); }
    void writeItem(bool b) { writeItem(std::string_view(b ? "TRUE" : "FALSE")); }
    template <WrittenAsNumber T>
    void writeItem(T v) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, v);
        writeItem(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }
    // One code with the console's control-code rules: 7 beeps, 8 steps back,
    // 10 goes down a line (scrolling at the bottom), 13 back to column 1;
    // every other code is a glyph.
    void writeChar(std::uint8_t c);
    void putGlyph(std::uint8_t c);
    void lineFeed();
    void scrollUp();

    void checkBreak();  // takes in input first, without presenting
    void breakIfRequested();
    [[noreturn]] void doBreak();

    // The console as the line editor types on it.
    std::uint8_t takeKey() override;  // waits for and reads one code, breaking on Ctrl-Break
    bool scanCodeNext() const override { return input_.keys.scanPending(); }
    void echo(std::uint8_t code) override;
    void newLine() override;
    int cursorColumn() const override { return screen_.cursorColumn; }
    int cursorRow() const override { return screen_.cursorRow; }
    std::uint64_t scrolls() const override { return scrolls_; }
    void blank(int column, int row) override;
    void moveCursor(int column, int row) override;
    void beep() override { backend_.beep(); }

    Backend& backend_;
    InputSink input_;
    Screen screen_;

    bool graphicsOpen_ = false;
    DrawState draw_;
    std::uint8_t attribute_ = kDefaultAttribute;
    std::uint64_t scrolls_ = 0;
    LineEditor lineEditor_{*this};

    std::uint16_t soundingHz_ = 0;
    std::uint64_t randomState_ = 0;
};

// Runs one program on a backend and returns its exit code: the code given to
// Halt, 255 for Ctrl-Break, 1 for a graphics error, 0 when the body returns.
// However the program ends, the same ending runs (the speaker silenced, the
// backend told); any other exception then goes on to the caller.
int runProgram(Backend& backend, const std::function<void(Platform&)>& body);
// The same on a platform made by the caller, who can look at it afterwards.
int runProgram(Platform& platform, const std::function<void(Platform&)>& body);

}  // namespace plat
