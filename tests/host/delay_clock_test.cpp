// When a Delay on the real clock ends: chained delays do not drift, after a
// long gap nothing runs fast to catch up, a unit lasts as long as the speed
// asked for says, and time away from the window does not count.
#include "platform/host/delay_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using plat::DelayDeadlines;
using Clock = DelayDeadlines::Clock;

TEST(DelayDeadlines, OneUnitIsTwoMicroseconds) {
    EXPECT_EQ(DelayDeadlines::length(10000), 20ms);  // a game frame
    EXPECT_EQ(DelayDeadlines::length(1), 2us);
    EXPECT_EQ(DelayDeadlines::length(65535), 131070us);
}

TEST(DelayDeadlines, ShortDelaysWithWorkBetweenAddUpWithoutDrift) {
    // 100 delays of 1 ms, each woken 50 us late and followed by 300 us of
    // work: the deadlines stay on a 1 ms grid.
    DelayDeadlines deadlines;
    const Clock::time_point start{};
    Clock::time_point now = start;
    Clock::time_point deadline{};
    for (int i = 0; i < 100; ++i) {
        deadline = deadlines.deadlineFor(now, 500);
        now = deadline + 50us + 300us;
    }
    EXPECT_EQ(deadline - start, 100ms);
}

TEST(DelayDeadlines, AfterALongGapADelayStartsFromNow) {
    DelayDeadlines deadlines;
    const Clock::time_point start{};
    const auto first = deadlines.deadlineFor(start, 5000);  // 10 ms
    const auto later = first + 50ms;                        // e.g. a wait for a key
    EXPECT_EQ(deadlines.deadlineFor(later, 5000), later + 10ms);
}

TEST(DelayDeadlines, ChainsOnlyWithinOneMillisecondOfTheLastDeadline) {
    struct Case {
        std::chrono::microseconds lateBy;
        bool chained;
    };
    for (const Case c : {Case{0us, true}, Case{999us, true}, Case{1000us, false}, Case{5000us, false}}) {
        SCOPED_TRACE(c.lateBy.count());
        DelayDeadlines deadlines;
        const auto first = deadlines.deadlineFor(Clock::time_point{}, 500);
        const auto asked = first + c.lateBy;
        const auto expected = (c.chained ? first : asked) + 1ms;
        EXPECT_EQ(deadlines.deadlineFor(asked, 500), expected);
    }
}

TEST(DelayDeadlines, TheSpeedSetsHowLongAUnitLastsInRealTime) {
    // A game's frames (a delay each, some work between that takes real
    // time whatever the speed) from the same start: the whole run takes the
    // real time of its units at the speed asked, and the work is absorbed.
    struct Case {
        int speed;
        std::chrono::microseconds frame;
    };
    for (const Case c : {Case{100, 20000us}, Case{50, 40000us}, Case{10, 200000us}, Case{400, 5000us}}) {
        SCOPED_TRACE(c.speed);
        DelayDeadlines deadlines(c.speed);
        const Clock::time_point start{};
        Clock::time_point now = start;
        Clock::time_point deadline{};
        for (int frame = 0; frame < 500; ++frame) {
            deadline = deadlines.deadlineFor(now, 10000);
            now = deadline + 200us;  // woken a little late, then drawing
        }
        EXPECT_EQ(deadline - start, 500 * c.frame);
        EXPECT_EQ(DelayDeadlines::length(10000, c.speed), c.frame);
    }
}

TEST(DelayDeadlines, ASpeedChangedMidRunActsFromTheNextDelay) {
    DelayDeadlines deadlines;
    const auto first = deadlines.deadlineFor(Clock::time_point{}, 5000);  // 10 ms
    deadlines.setSpeed(50);
    EXPECT_EQ(deadlines.deadlineFor(first, 5000), first + 20ms);
}

TEST(DelayDeadlines, TimeAwayMovesTheDeadlineAndTheChainOn) {
    // A run of delays held for 3 s in the middle of one ends 3 s later, and
    // the delays after it chain on from there rather than start from now.
    DelayDeadlines deadlines;
    const Clock::time_point start{};
    auto deadline = deadlines.deadlineFor(start, 5000);
    deadlines.postpone(3s);
    deadline += 3s;
    const auto next = deadlines.deadlineFor(deadline + 200us, 5000);
    EXPECT_EQ(next, start + 3s + 20ms);
}

}  // namespace
