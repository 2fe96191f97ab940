#pragma once
// The replay tool's own small program: a text prompt, a number read with
// Read, a picture drawn with it and a tone, then Esc ends it.
#include "platform/program.h"

namespace replay {

using namespace plat::key_codes;
using namespace plat::colours;

class DemoProgram : public plat::ProgramBase {
public:
    explicit DemoProgram(plat::Platform& platform) : ProgramBase(platform) {}

    void run() override {
        TextColor(kYellow);
        WriteLn("replay demo");
        TextColor(kLightGray);
        Write("radius: ");
        Read(radius);
        InitGraph(driver, mode, "");
        SetColor(kLightGreen);
        OutTextXY(8, 8, "demo");
        SetFillStyle(kSolidFill, kRed);
        Bar(100, 100, 200, 150);
        Circle(320, 240, static_cast<u16>(radius));
        Sound(440);
        Delay(1000);
        NoSound();
        for (;;) {
            if (ReadKey() == kEsc) Halt(0);
        }
    }

    i16 radius = 0;
    i16 driver = 0;
    i16 mode = 0;
};

}  // namespace replay
