#pragma once
// The seam between the platform and the host it runs on.
//
// The platform keeps all state the programs see (screen, keyboard buffer,
// speaker tone); a backend only moves time forward, brings keys in, shows the
// screen and makes sound. Backends: headless (virtual clock, scripted keys),
// SDL (a real window) and terminal (text programs in a terminal).
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace plat {

// Where a backend delivers input.
struct InputSink {
    KeyboardBuffer keys;
    bool breakRequested = false;  // Ctrl-Break seen; the next console read or write breaks
};

class Backend {
public:
    virtual ~Backend() = default;

    // Called once by the platform before anything else: the screen to show and
    // the input to fill. Both outlive the backend's use of them.
    virtual void attach(const Screen& screen, InputSink& input) = 0;

    // Whether graphics mode can be shown (false without a display). InitGraph
    // fails when this is false.
    virtual bool graphicsAvailable() = 0;

    // Waits `units` delay units, taking in keys meanwhile and presenting the
    // screen. May end the program (throw ProgramEnd), e.g. on a closed window
    // or when a scripted run reaches its time limit.
    virtual void delay(std::uint32_t units) = 0;

    // Takes in whatever input has arrived and presents the screen if due,
    // without waiting (KeyPressed).
    virtual void poll() = 0;

    // Takes in whatever input has arrived, without presenting: console output
    // checks for Ctrl-Break this way, and a screen half written must not show.
    virtual void pollInput() = 0;

    // Blocks until the keyboard buffer holds a key or a break is requested,
    // presenting the screen first. May end the program (throw ProgramEnd).
    virtual void waitForInput() = 0;

    // The clock, in delay units since the program's start.
    virtual std::uint64_t now() = 0;

    // The seed Randomize takes: the time of day on real hosts; headless runs
    // keep the default (their virtual clock), so a scripted run repeats exactly.
    virtual std::uint64_t seedClock() { return now(); }

    // The speaker: tone of `hz` (the argument of Sound, > 18) or 0 for silence.
    // Called only when the tone changes.
    virtual void speaker(std::uint16_t hz) = 0;

    // A short beep (console bell, keyboard buffer overflow).
    virtual void beep() = 0;

    // The program has ended with this exit code: silence the speaker (however
    // the program ended) and show the final screen if the host keeps one.
    virtual void finished(int exitCode) = 0;
};

}  // namespace plat
