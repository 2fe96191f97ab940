#include "platform/sdl/sdl_event_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <thread>

namespace plat {

using namespace std::chrono_literals;

SdlEventWait::SdlEventWait(SDL_Window* window, int wakeFd) : wakeFd_(wakeFd) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        display_ = info.info.x11.display;
        connectionFd_ = ConnectionNumber(info.info.x11.display);
    }
}

void SdlEventWait::until(Clock::time_point deadline) {
    const auto remaining = deadline - Clock::now();
    if (remaining <= 0ns) return;
    if (!display_) {
        // Other video drivers wake their own wait without addressing a window.
        if (remaining > 2ms) {
            // SDL counts whole milliseconds; the last one is slept precisely below.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining - 1ms).count();
            SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
            return;
        }
        std::this_thread::sleep_until(deadline);
        return;
    }
    // Events already in: SDL's queue, and Xlib's (a reply being waited for
    // brings them in), which a poll on the connection would not see; the
    // caller's next pump takes them. (No pump here: every caller has just
    // pumped, and these two looks see what came in since.)
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    auto* display = static_cast<Display*>(display_);
    if (XEventsQueued(display, QueuedAlready) > 0) return;
    // The library reads the connection ahead only while it waits for a
    // reply or takes in events, that is after a request (a present, a size
    // asked for) or in SDL's pump: with neither since the connection was
    // last found empty, nothing can wait unread, and nothing is left to
    // flush. Otherwise one more look, which reads and flushes.
    if (XNextRequest(display) != quietRequest_ || quietRequest_ == 0) {
        if (XEventsQueued(display, QueuedAfterFlush) > 0) return;
        quietRequest_ = XNextRequest(display);
    }
    pollfd fds[2] = {{connectionFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // A wait that ran out found the connection quiet until its end, which
    // counts as the next pump's look; anything else (input, a signal) is
    // looked at again.
    if (ppoll(fds, wakeFd_ >= 0 ? 2 : 1, &timeout, nullptr) == 0) {
        quietAt_ = Clock::now();
    } else {
        quietAt_ = {};
    }
}

bool SdlEventWait::pump() {
    // Events the connection's library read while waiting for a reply may
    // wait unseen by this look; until() takes them in before any sleep, and
    // the full pump at least every kPumpInterval in a loop that never sleeps.
    // A look at the connection found quiet less than kLookInterval ago stands
    // for this one: a burst of pumps (a screenful of console output, a
    // frame's delay and key check) costs one system call, not one each.
    if (display_) {
        auto* display = static_cast<Display*>(display_);
        const auto now = Clock::now();
        if (now - lastFullPump_ < kPumpInterval && XEventsQueued(display, QueuedAlready) == 0) {
            if (now - quietAt_ < kLookInterval) return false;
            pollfd fd{connectionFd_, POLLIN, 0};
            if (poll(&fd, 1, 0) == 0) {
                quietAt_ = now;
                return false;
            }
        }
        lastFullPump_ = now;
        quietAt_ = {};
        quietRequest_ = 0;
    }
    SDL_PumpEvents();
    return true;
}

}  // namespace plat
