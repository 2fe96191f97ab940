#pragma once
// Real time on the real backends (window and terminal): when a Delay ends,
// the delay-unit clock and Randomize's seed. Free of any host API, so the
// deadline rule can be driven by a simulated clock.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "platform/time/timing.h"

namespace plat {

// The clock the real backends pace delays, refreshes and blinking by.
using RealClock = std::chrono::steady_clock;

// The longest a real backend sleeps between looks at its input and the
// signals while nothing else is due, so that a signal is noticed promptly.
inline constexpr std::chrono::milliseconds kLongestSleep{250};

// Whole delay units of real time since `start`.
inline std::uint64_t unitsSince(RealClock::time_point start) {
    const auto elapsed = std::chrono::duration<double, std::micro>(RealClock::now() - start).count();
    return static_cast<std::uint64_t>(elapsed / kDelayUnitMicroseconds);
}

// The time of day, as Randomize's seed on a real host.
inline std::uint64_t timeOfDaySeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

class DelayDeadlines {
public:
    using Clock = RealClock;
    using Duration = std::chrono::nanoseconds;

    // A delay that starts within this long after the previous deadline
    // continues from that deadline, so chained short delays do not drift.
    static constexpr Duration kChainWindow = std::chrono::milliseconds(1);

    DelayDeadlines() = default;
    // At `speedPercent` of the normal pace: at 50 a unit lasts twice as long.
    explicit DelayDeadlines(int speedPercent) : speedPercent_(speedPercent) {}

    // Real time of `units` delay units at `speedPercent` of the normal pace.
    static Duration length(std::uint32_t units, int speedPercent = 100) {
        return Duration(std::llround(static_cast<double>(units) * kDelayUnitMicroseconds * 1000.0 * 100.0 /
                                     static_cast<double>(speedPercent)));
    }

    void setSpeed(int speedPercent) { speedPercent_ = speedPercent; }
    int speed() const { return speedPercent_; }

    // The deadline of a delay of `units` asked for at `now`: counted from the
    // previous deadline when that passed less than kChainWindow ago, else from
    // now, so after a key wait or a long drawing nothing runs fast to catch up.
    Clock::time_point deadlineFor(Clock::time_point now, std::uint32_t units) {
        Clock::time_point start = now;
        if (hasPrevious_ && now - previous_ < kChainWindow) start = previous_;
        previous_ = start + length(units, speedPercent_);
        hasPrevious_ = true;
        return previous_;
    }

    // The clock stood still for `away` (the player was away): the delay
    // running ends that much later, and the next one chains on from there.
    void postpone(Duration away) {
        if (hasPrevious_) previous_ += away;
    }

private:
    Clock::time_point previous_{};
    bool hasPrevious_ = false;
    int speedPercent_ = 100;
};

}  // namespace plat
