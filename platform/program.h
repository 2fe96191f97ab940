#pragma once
// Base of every program object: the platform calls as members, so a program's
// body calls `Line(...)`, `ClrScr()`, `ReadKey()` by their own names. A program
// keeps its state in its own fields; a test makes a fresh object per case.
// Programs name keys and colours through key_codes.h and colours.h.
#include <cstdint>
#include <string_view>

#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/screen/colours.h"
#include "platform/wrap.h"

namespace plat {

class ProgramBase {
public:
    explicit ProgramBase(Platform& platform) : platform_(platform) {}
    virtual ~ProgramBase() = default;

    // The program's entry: start-up and main loop. Ends through Halt.
    virtual void run() = 0;

protected:
    using i16 = std::int16_t;
    using u16 = std::uint16_t;
    using i32 = std::int32_t;
    using u8 = std::uint8_t;

    void InitGraph(i16& driver, i16& mode, std::string_view path) { platform_.InitGraph(driver, mode, path); }
    void CloseGraph() { platform_.CloseGraph(); }
    void ClearDevice() { platform_.ClearDevice(); }
    void SetColor(u16 c) { platform_.SetColor(c); }
    void SetFillStyle(u16 pattern, u16 c) { platform_.SetFillStyle(pattern, c); }
    void Bar(i16 x1, i16 y1, i16 x2, i16 y2) { platform_.Bar(x1, y1, x2, y2); }
    void Line(i16 x1, i16 y1, i16 x2, i16 y2) { platform_.Line(x1, y1, x2, y2); }
    void Circle(i16 x, i16 y, u16 r) { platform_.Circle(x, y, r); }
    void Ellipse(i16 x, i16 y, i16 start, i16 end, u16 rx, u16 ry) { platform_.Ellipse(x, y, start, end, rx, ry); }
    void FillEllipse(i16 x, i16 y, u16 rx, u16 ry) { platform_.FillEllipse(x, y, rx, ry); }
    void PutPixel(i16 x, i16 y, u16 c) { platform_.PutPixel(x, y, c); }
    void OutTextXY(i16 x, i16 y, std::string_view s) { platform_.OutTextXY(x, y, s); }

    void ClrScr() { platform_.ClrScr(); }
    void TextColor(u8 c) { platform_.TextColor(c); }
    void GotoXY(u8 x, u8 y) { platform_.GotoXY(x, y); }
    template <class... Args>
    void Write(const Args&... args) {
        platform_.Write(args...);
    }
    template <class... Args>
    void WriteLn(const Args&... args) {
        platform_.WriteLn(args...);
    }
    void Read(i16& v) { platform_.Read(v); }
    void Read(i32& v) { platform_.Read(v); }
    void ReadLn(i16& v) { platform_.ReadLn(v); }
    void ReadLn(i32& v) { platform_.ReadLn(v); }
    void ReadLn() { platform_.ReadLn(); }
    bool KeyPressed() { return platform_.KeyPressed(); }
    u8 ReadKey() { return platform_.ReadKey(); }

    void Delay(u16 n) { platform_.Delay(n); }
    void Sound(u16 hz) { platform_.Sound(hz); }
    void NoSound() { platform_.NoSound(); }
    u16 Random(u16 n) { return platform_.Random(n); }
    void Randomize() { platform_.Randomize(); }
    [[noreturn]] void Halt(int code) { platform_.Halt(code); }

private:
    Platform& platform_;
};

}  // namespace plat
