// Sound made before the audio device is open: what plays once it is.
#include "platform/host/sound_backlog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using plat::SoundBacklog;
using Change = SoundBacklog::Change;
using Kind = Change::Kind;
using namespace std::chrono_literals;

// A fixed origin: the tests pass in every time themselves, so nothing sleeps or depends on the
// real clock.
const SoundBacklog::Clock::time_point t0{};

// Offsets count from the start of the playback, not from t0. A tone of 0 Hz is silence.
Change tone(SoundBacklog::Clock::duration after, double hz) { return {after, Kind::Tone, hz}; }
Change beep(SoundBacklog::Clock::duration after) { return {after, Kind::Beep, 0}; }

// The first change, at 40 ms, becomes offset 0, so the one at 70 ms lands at 30 ms. The beep and
// the tone at 80 ms share offset 40 ms and keep the order they were made in.
TEST(SoundBacklog, RecentChangesPlayInOrderWithTheirGapsFromTheFirst) {
    SoundBacklog backlog;
    backlog.tone(t0 + 40ms, 440);
    backlog.tone(t0 + 70ms, 880);
    backlog.beep(t0 + 80ms);
    backlog.tone(t0 + 80ms, 220);
    backlog.tone(t0 + 100ms, 0);
    const std::vector<Change> expected{tone(0ms, 440), tone(30ms, 880), beep(40ms), tone(40ms, 220), tone(60ms, 0)};
    EXPECT_EQ(backlog.playback(t0 + 120ms), expected);
}

// A tone lasts until the next change, so the 660 Hz set at 100 ms is still sounding at 750 ms and
// opens the playback at offset 0. The 880 Hz follows at 900 - 750 = 150 ms.
TEST(SoundBacklog, OlderChangesLeaveOnlyTheToneTheyEndedOn) {
    SoundBacklog backlog;
    backlog.tone(t0, 440);
    backlog.tone(t0 + 100ms, 660);
    backlog.beep(t0 + 150ms);  // long over when the device opens
    backlog.tone(t0 + 900ms, 880);
    // The device opens at 1 s: the last 250 ms play, from 750 ms on.
    const std::vector<Change> expected{tone(0ms, 660), tone(150ms, 880)};
    EXPECT_EQ(backlog.playback(t0 + 1000ms), expected);
}

// In the row where an old tone ended, the 250 ms window opens in silence at 750 ms. The 880 Hz
// made at 900 ms therefore starts at offset 0 and not at 150 ms.
TEST(SoundBacklog, SilenceBeforeTheFirstChangeWorthHearingIsLeftOut) {
    struct Case {
        const char* what;
        std::vector<std::pair<SoundBacklog::Clock::duration, double>> tones;  // time, Hz
        std::vector<Change> expected;
    };
    const std::vector<Case> cases{
        {"nothing made", {}, {}},
        {"only silence, long ago", {{10ms, 0}, {20ms, 0}}, {}},
        {"an old tone ended", {{0ms, 440}, {10ms, 0}, {900ms, 880}}, {tone(0ms, 880)}},
        {"an old tone ended, nothing since", {{0ms, 440}, {10ms, 0}}, {}},
        {"an old tone still sounds", {{0ms, 440}}, {tone(0ms, 440)}},
    };
    for (const auto& c : cases) {
        SoundBacklog backlog;
        for (const auto& [when, hz] : c.tones) backlog.tone(t0 + when, hz);
        EXPECT_EQ(backlog.playback(t0 + 1000ms), c.expected) << c.what;
    }
}

// Change i is made at i microseconds with i + 1 Hz, so a pitch tells which change it was. All of
// them fall well inside the 250 ms window, which leaves the count as the only limit at work.
TEST(SoundBacklog, KeepsTheNewestChangesAndTheToneBeforeThem) {
    SoundBacklog backlog;
    const std::size_t made = SoundBacklog::kMostChanges + 10;
    for (std::size_t i = 0; i < made; ++i) backlog.tone(t0 + std::chrono::microseconds(i), static_cast<double>(i + 1));
    const auto playback = backlog.playback(t0 + 100ms);
    // The oldest changes went; the last of them is where the playback starts.
    ASSERT_EQ(playback.size(), SoundBacklog::kMostChanges + 1);
    // Ten changes are dropped, the last of them 10 Hz at 9 microseconds. It opens the playback at
    // offset 0, and the oldest one kept, 11 Hz at 10 microseconds, follows 1 microsecond later.
    const std::size_t firstKept = made - SoundBacklog::kMostChanges;
    EXPECT_EQ(playback.front(), tone(0us, static_cast<double>(firstKept)));
    EXPECT_EQ(playback[1], tone(1us, static_cast<double>(firstKept + 1)));
    EXPECT_EQ(playback.back(), tone(std::chrono::microseconds(SoundBacklog::kMostChanges), static_cast<double>(made)));
}

// The change stamped 40 ms counts as made at 50 ms, so both get offset 0 and stay in call order.
TEST(SoundBacklog, ATimeGoingBackIsTakenAsTheTimeBefore) {
    SoundBacklog backlog;
    backlog.tone(t0 + 50ms, 440);
    backlog.tone(t0 + 40ms, 880);
    const std::vector<Change> expected{tone(0ms, 440), tone(0ms, 880)};
    EXPECT_EQ(backlog.playback(t0 + 100ms), expected);
}

}  // namespace
