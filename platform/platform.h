#pragma once
// The platform layer: everything the programs ask of the graphics screen,
// the text console, the keyboard, the speaker, the delay clock, random numbers
// and program exit, by the names the programs use.
//
// Arguments are the 16-bit values the programs computed (wrap them with
// plat::wrap16 first). Ending the program (Halt, Ctrl-Break, a graphics error)
// throws ProgramEnd, which unwinds to runProgram(); library code never calls exit().
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/raster.h"
#include "platform/screen.h"
#include "platform/wrap.h"

namespace plat {

// Thrown to end the program with an exit code; caught by runProgram().
struct ProgramEnd {
    int exitCode;
};

class Platform {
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

    // Write and WriteLn take any number of texts, characters, 16- and 32-bit
    // integers and Booleans, as Pascal's do.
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

    // Reads one integer from the typed line (see LineReader in platform.cpp):
    // Read leaves the rest of the line for the next read, ReadLn discards it.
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
    void writeItem(std::uint8_t c) { writeChar(c); }
    void writeItem(bool b) { writeItem(std::string_view(b ? "TRUE" : "FALSE")); }
    void writeItem(std::int16_t v) { writeItem(static_cast<std::int32_t>(v)); }
    void writeItem(std::int32_t v);
    void writeChar(std::uint8_t c);  // one code with the console's control-code rules
    void putGlyph(std::uint8_t c);
    void newLine();
    void scrollUp();

    void checkBreak();        // takes in input first, without presenting
    void breakIfRequested();
    [[noreturn]] void doBreak();
    std::uint8_t takeKey();  // waits for and reads one code, breaking on Ctrl-Break

    // Line input. The typed line is kept until read to its end; Read takes
    // one number from it, ReadLn the number and then drops the rest.
    struct EchoPosition {
        int column, row;
        std::uint64_t scrolls;  // scroll count when echoed, to follow the text up
    };
    std::int32_t readInteger(bool discardRest);
    void typeLine(bool& typedDuringThisRead, std::vector<EchoPosition>& echoed);
    void eraseEcho(const std::vector<EchoPosition>& echoed, std::size_t from);  // blanks those cells
    void moveCursorTo(const EchoPosition& p);
    int echoRowNow(const EchoPosition& p) const;
    bool lineExhausted();  // skips blanks; true when nothing is left of the line

    Backend& backend_;
    InputSink input_;
    Screen screen_;

    bool graphicsOpen_ = false;
    DrawState draw_;
    std::uint8_t attribute_ = 0x07;

    std::string lineBuffer_;   // the typed line still to be read by Read
    std::size_t linePos_ = 0;
    bool lineValid_ = false;   // lineBuffer_ holds a line not yet consumed to its end
    std::uint64_t scrolls_ = 0;

    std::uint16_t soundingHz_ = 0;
    std::uint64_t randomState_ = 0;
};

// Runs one program on a backend and returns its exit code: the code given to
// Halt, 255 for Ctrl-Break, 1 for a graphics error, 0 when the body returns.
// The speaker is silenced however the program ends.
int runProgram(Backend& backend, const std::function<void(Platform&)>& body);
// The same on a platform made by the caller, who can look at it afterwards.
int runProgram(Platform& platform, const std::function<void(Platform&)>& body);

}  // namespace plat
