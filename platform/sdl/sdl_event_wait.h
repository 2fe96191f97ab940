#pragma once
// Sleeping until the window has input, a signal arrives, or a deadline.
//
// On X11 this waits on the X connection itself rather than in
// SDL_WaitEventTimeout: while SDL waits, every event it takes in makes it
// send a wake-up event to the window over a second X connection, and one
// sent just before the window is destroyed fails with BadWindow once the
// server gets to it, and Xlib's default error handler then ends the process
// with exit code 1. Without SDL's wait, SDL never sends one.
#include <chrono>

struct SDL_Window;

namespace plat {

class SdlEventWait {
public:
    using Clock = std::chrono::steady_clock;

    // Waits for the events of `window`; a wait also ends when `wakeFd` (if
    // not -1) becomes readable.
    SdlEventWait(SDL_Window* window, int wakeFd);

    // Returns at `deadline`, or earlier once events may have arrived, the
    // wake descriptor is readable, or a signal interrupts the wait.
    void until(Clock::time_point deadline);

    // Has SDL take in the window's events, unless the X connection has
    // certainly brought none since the last time (then it costs one poll
    // rather than SDL's many reads, and nothing within kLookInterval of a
    // look that found it quiet); at least every kPumpInterval it does.
    // Returns whether SDL took them in.
    bool pump();

private:
    static constexpr auto kPumpInterval = std::chrono::milliseconds(50);
    static constexpr auto kLookInterval = std::chrono::milliseconds(1);
    Clock::time_point lastFullPump_{};
    Clock::time_point quietAt_{};     // when the connection was last seen with nothing to read
    unsigned long quietRequest_ = 0;  // the next request's number then, by the library's last read (0: none)

    void* display_ = nullptr;  // the X connection when the window is on X11
    int connectionFd_ = -1;
    int wakeFd_ = -1;
};

}  // namespace plat
