#pragma once
// Small programs for the end-to-end tests of the real backends. The test
// binary runs one of them through runMain when SUITE_HOST_PROBE names it (see
// probe_main.cpp); tests run the same bodies on the headless backend for the
// expected picture.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace probes {

// Called with the name of a stage once its picture is complete, before the
// probe waits for a key.
using StageReached = std::function<void(const char* stage)>;

// Text in all colours, a blinking word and the cursor left at (1, 10); after a
// key, graphics with bars, lines, a circle and text; after another key, exit 0.
inline void picture(
    plat::Platform& p, const StageReached& reached = [](const char*) {}) {
    p.ClrScr();
    for (std::uint8_t c = 0; c < 16; ++c) {
        p.TextColor(c);
        p.Write("colour ", static_cast<std::int16_t>(c), " ");
    }
    p.GotoXY(30, 5);
    p.TextColor(14 + 128);
    p.Write("blinking");
    p.TextColor(15);
    p.GotoXY(1, 8);
    p.Write("box drawing: ", static_cast<char>(0xC9), static_cast<char>(0xCD), static_cast<char>(0xBB));
    p.GotoXY(1, 10);
    reached("text");
    p.ReadKey();
    std::int16_t driver = 0, mode = 0;
    p.InitGraph(driver, mode, "");
    p.SetFillStyle(1, 4);
    p.Bar(10, 10, 200, 100);
    p.SetColor(14);
    p.Line(0, 479, 639, 0);
    p.Circle(320, 240, 100);
    p.SetColor(11);
    p.OutTextXY(250, 400, "window test");
    for (int x = 0; x < 640; x += 2) p.PutPixel(static_cast<std::int16_t>(x), 470, static_cast<std::uint16_t>(x / 40));
    reached("graphics");
    p.ReadKey();
    p.Halt(0);
}

// Waits `delayUnits` first (keys typed meanwhile must wait in the buffer),
// then records every code ReadKey returns, until a plain Esc; then exit 0.
inline void keys(plat::Platform& p, std::vector<int>& codes, std::uint32_t delayUnits = 0) {
    p.ClrScr();
    p.Write("keys");
    for (; delayUnits > 0; delayUnits -= std::min<std::uint32_t>(delayUnits, 50000)) {
        p.Delay(static_cast<std::uint16_t>(std::min<std::uint32_t>(delayUnits, 50000)));
    }
    bool extended = false;
    for (;;) {
        const int code = p.ReadKey();
        codes.push_back(code);
        if (code == 27 && !extended) p.Halt(0);
        extended = code == 0 && !extended;
    }
}

// Sound(440) for `tenths` tenths of a second, silence for 0.3 s, exit 0;
// with `keyFirst`, only once a key has been read.
inline void tone(plat::Platform& p, int tenths = 10, bool keyFirst = false) {
    if (keyFirst) p.ReadKey();
    p.Sound(440);
    for (int i = 0; i < tenths; ++i) p.Delay(50000);
    p.NoSound();
    for (int i = 0; i < 3; ++i) p.Delay(50000);
    p.Halt(0);
}

// Opens graphics as the graphics programs do, and draws: where graphics
// cannot open, the drawing ends with the graphics error, exit 1.
inline void drawWithoutGraphics(plat::Platform& p) {
    p.WriteLn("before drawing");
    std::int16_t driver = 0, mode = 0;
    p.InitGraph(driver, mode, "");
    p.Line(0, 0, 10, 10);
}

// Writes CALM in yellow, then over it in red and in green a tenth of a
// second apart, and waits for a key; exit 0 once one comes.
inline void recolour(plat::Platform& p) {
    for (const int colour : {14, 12, 10}) {
        p.TextColor(static_cast<std::uint8_t>(colour));
        p.GotoXY(1, 1);
        p.Write("CALM");
        p.Delay(50000);
    }
    p.ReadKey();
    p.Halt(0);
}

}  // namespace probes
