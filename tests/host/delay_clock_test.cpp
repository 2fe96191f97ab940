// When a Delay on the real clock ends: chained delays do not drift, and
// after a long gap nothing runs fast to catch up.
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

}  // namespace
