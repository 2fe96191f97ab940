#pragma once
// The seam between the platform and the host it runs on.
//
// The platform keeps all state the programs see (screen, keyboard buffer,
// speaker tone); a backend only moves time forward, brings keys in, shows the
// screen and makes sound. Backends: headless (virtual clock, scripted keys),
// SDL (a real window), terminal (text programs in a terminal), web (a page
// in a browser, in the WebAssembly build only) and session (a live, watched
// or resumed run on one of the real ones, recorded as a key script).
#include <cstdint>

#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"

namespace plat {

// Where a backend delivers input.
struct InputSink {
    KeyboardBuffer keys;
    bool breakRequested = false;  // Ctrl-Break seen; the next console read or write breaks
    // The viewer asked a watched run to go on live (F11); only a session
    // backend that watches a script takes it, the program never sees it.
    bool takeOverRequested = false;
};

// Whether a pump of input may also present the screen.
enum class Present {
    IfDue,  // show the screen if it changed and a frame is due (KeyPressed)
    Never,  // only take in input: console output checks for Ctrl-Break this way,
            // and a screen half written must not show
};

class Backend {
public:
    virtual ~Backend() = default;

    // Called once by the platform before anything else: the screen to show and
    // the input to fill. Both outlive the backend's use of them.
    virtual void attach(const Screen& screen, InputSink& input) = 0;

    // Whether graphics mode can be shown (false without a display). InitGraph
    // fails when this is false.
    virtual bool canShowGraphics() = 0;

    // Waits `units` delay units, taking in keys meanwhile and presenting the
    // screen. May end the program (throw ProgramEnd), e.g. on a closed window
    // or when a scripted run reaches its time limit.
    virtual void delay(std::uint32_t units) = 0;

    // Takes in whatever input has arrived, without waiting, and presents the
    // screen when `present` allows it.
    virtual void pumpInput(Present present) = 0;

    // Blocks until the keyboard buffer holds a key or a break is requested,
    // presenting the screen first. May end the program (throw ProgramEnd).
    virtual void waitForInput() = 0;

    // The seed Randomize takes: the time of day on real hosts; headless runs
    // take their virtual clock, so a scripted run repeats exactly.
    virtual std::uint64_t randomSeed() = 0;

    // Sets the speaker to a tone of `hz` (the argument of Sound, > 18) or to
    // silence for 0. Called only when the tone changes.
    virtual void setSpeakerTone(std::uint16_t hz) = 0;

    // Sounds a short beep (console bell, keyboard buffer overflow).
    virtual void beep() = 0;

    // Ends the program with this exit code: silences the speaker (however the
    // program ended) and shows the final screen if the host keeps one.
    virtual void endProgram(int exitCode) = 0;

    // Whether Ctrl-Break writes "^C" and a line break on the console before
    // the program ends, as on a PC. A terminal leaves it out: there the
    // shell's prompt follows the program's last screen.
    virtual bool writesBreakMark() { return true; }
};

}  // namespace plat
