/*
 * Calls that take time or read input go first to the window, which shows the run and collects the
 * watcher's keys, then to the headless engine, which supplies the script's keys and clock. A
 * watcher's key therefore ends the program before the engine advances. script() turns the engine's
 * stop into a wait.
 */
#include "replay/watching_backend.h"

#include <algorithm>
#include <limits>

#include "platform/platform.h"

namespace replay {

WatchingBackend::WatchingBackend(plat::Backend& window, const plat::KeyScript& script,
                                 std::optional<std::uint64_t> until)
    : window_(window), engine_(script.keys, until) {
    engine_.setSeed(script.seed);
}

void WatchingBackend::attach(const plat::Screen& screen, plat::InputSink& input) {
    engine_.attach(screen, input);
    // The window gets its own sink, so the watcher's keys stay out of the program's input.
    window_.attach(screen, watcherInput_);
}

void WatchingBackend::endIfWatcherPressed() {
    if (!watcherInput_.keys.empty() || watcherInput_.breakRequested) throw plat::ProgramEnd{0};
}

void WatchingBackend::pass(std::uint64_t units) {
    constexpr std::uint64_t kLongest = std::numeric_limits<std::uint32_t>::max();
    while (units > 0) {
        // The window's delay takes 32 bits, so 5000000000 units pass as 4294967295 and then
        // 705032705.
        const std::uint64_t step = std::min(units, kLongest);
        window_.delay(static_cast<std::uint32_t>(step));
        endIfWatcherPressed();
        units -= step;
    }
}

template <class Call>
void WatchingBackend::script(Call call) {
    try {
        call();
    } catch (const plat::ProgramEnd& end) {
        if (end.exitCode != plat::HeadlessBackend::kStopped) throw;  // a scripted close
        // A tone left on would sound for as long as the picture is held.
        window_.setSpeakerTone(0);
        for (;;) {
            window_.waitForInput();
            endIfWatcherPressed();
        }
    }
}

void WatchingBackend::delay(std::uint32_t units) {
    // Up to the limit, where the replay stops.
    const std::uint64_t limit = engine_.limit();
    const std::uint64_t now = engine_.now();
    // At now 90 with limit 100, a delay of 25 waits 10 in the window.
    pass(now >= limit ? 0 : std::min<std::uint64_t>(units, limit - now));
    script([&] { engine_.delay(units); });
}

void WatchingBackend::pumpInput(plat::Present present) {
    window_.pumpInput(present);
    endIfWatcherPressed();
    script([&] { engine_.pumpInput(present); });
}

void WatchingBackend::waitForInput() {
    // The time until the next scripted key passes for real first.
    if (const auto next = engine_.nextArrival(); next && *next > engine_.now()) {
        // With the clock past the limit, max() keeps the difference at 0 instead of wrapping.
        pass(std::min(*next, std::max(engine_.limit(), engine_.now())) - engine_.now());
    }
    script([&] { engine_.waitForInput(); });
}

void WatchingBackend::setSpeakerTone(std::uint16_t hz) {
    window_.setSpeakerTone(hz);
    engine_.setSpeakerTone(hz);
}

void WatchingBackend::beep() {
    window_.beep();
    engine_.beep();
}

void WatchingBackend::endProgram(int exitCode) {
    engine_.endProgram(exitCode);
    window_.endProgram(exitCode);
}

}  // namespace replay
