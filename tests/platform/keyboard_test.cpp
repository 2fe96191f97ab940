// The keyboard buffer, ReadKey/KeyPressed, Ctrl-Break and Halt.
#include "platform/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console_fixture.h"

namespace {

// Feeds scripted keys to a key ring and to a console platform on a headless backend, then checks
// which codes come out, at what clock time, and how the program ends. An extended key is read as
// two values, 0 and then its scan code, so most reading checks follow that pairing. Time is the
// backend's own count: Delay and a waiting ReadKey move it on, and now() tells how far. Calls that
// may end the program go through run or runProgram, which turn the ending into an exit code to
// compare.
TEST(KeyboardBuffer, ExtendedKeysGiveZeroThenTheirScanCodeAndTakeOnePlace) {
    plat::KeyboardBuffer buffer;
    ASSERT_TRUE(buffer.push(plat::Key::character('a')));
    ASSERT_TRUE(buffer.push(plat::Key::scan(72)));
    ASSERT_TRUE(buffer.push(plat::Key::character('b')));
    EXPECT_EQ(buffer.size(), 3);
    EXPECT_EQ(buffer.pop(), 'a');
    EXPECT_EQ(buffer.pop(), 0);
    EXPECT_EQ(buffer.size(), 2);  // the scan code still holds its place
    EXPECT_EQ(buffer.pop(), 72);
    EXPECT_EQ(buffer.pop(), 'b');
    EXPECT_TRUE(buffer.empty());
}

TEST(KeyboardBuffer, HoldsFifteenKeysAndRefusesTheSixteenth) {
    plat::KeyboardBuffer buffer;
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(buffer.push(plat::Key::character(static_cast<std::uint8_t>('a' + i))));
    EXPECT_TRUE(buffer.full());
    EXPECT_FALSE(buffer.push(plat::Key::character('z')));
    EXPECT_EQ(buffer.pop(), 'a');
    // The pop of 'a' freed one place, and an extended key needs only one although it is read as
    // two values, so the ring is full again with 'b' to 'o' ahead of the 0 and 80.
    EXPECT_TRUE(buffer.push(plat::Key::scan(80)));  // wraps around the ring
    for (int i = 1; i < 15; ++i) EXPECT_EQ(buffer.pop(), 'a' + i);
    EXPECT_EQ(buffer.pop(), 0);
    EXPECT_EQ(buffer.pop(), 80);
    EXPECT_TRUE(buffer.empty());
}

TEST(KeyboardBuffer, TakingFromAnEmptyBufferGivesNothingAndKeepsItsCount) {
    plat::KeyboardBuffer buffer;
    // An empty ring gives nullopt, not 0, because 0 is a real value here: the first half of an
    // extended key.
    EXPECT_EQ(buffer.pop(), std::nullopt);
    EXPECT_EQ(buffer.size(), 0);
    // Still fifteen places, no more: a miscounted take would make room for a sixteenth.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(buffer.push(plat::Key::character(static_cast<std::uint8_t>('a' + i))));
    EXPECT_FALSE(buffer.push(plat::Key::character('z')));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer.pop(), 'a' + i);
    EXPECT_EQ(buffer.pop(), std::nullopt);
    EXPECT_TRUE(buffer.empty());
}

using Keys = ConsoleFixture;

TEST_F(Keys, KeysWaitThroughDelaysUntilRead) {
    // 'a' and 'b' are there from time 0 and the arrow from time 100, so the two delays of 50 fall
    // on either side of its absence.
    backend.addKeys("ab{wait 100}{up}");
    EXPECT_TRUE(platform.KeyPressed());
    platform.Delay(50);
    EXPECT_EQ(platform.ReadKey(), 'a');
    EXPECT_EQ(platform.ReadKey(), 'b');
    EXPECT_FALSE(platform.KeyPressed());  // the arrow comes at 100
    platform.Delay(50);
    EXPECT_TRUE(platform.KeyPressed());  // KeyPressed takes none
    EXPECT_EQ(platform.ReadKey(), 0);
    EXPECT_EQ(platform.ReadKey(), 72);
    // Only the two delays moved the clock: 50 + 50. Reading keys that have already arrived takes
    // no time.
    EXPECT_EQ(backend.now(), 100u);
}

TEST_F(Keys, AWaitingReadJumpsToTheNextArrival) {
    backend.addKeys("{wait 5000}x");
    EXPECT_EQ(platform.ReadKey(), 'x');
    EXPECT_EQ(backend.now(), 5000u);
}

TEST_F(Keys, AReadWithNothingLeftToTypeStopsTheRun) {
    // With an empty script this read could never be satisfied, so the run is ended with kStopped
    // instead of hanging the test.
    EXPECT_EQ(run([&] { platform.ReadKey(); }), plat::HeadlessBackend::kStopped);
}

TEST_F(Keys, ScriptedKeysBeyondTheBufferAreNeverLost) {
    std::string script(40, 'k');
    backend.addKeys(script);
    int read = 0;
    // Forty keys are far more than the ring's fifteen places, so the loop reaches 40 only if the
    // rest of the script moves in as reads make room.
    while (platform.KeyPressed()) {
        EXPECT_EQ(platform.ReadKey(), 'k');
        ++read;
    }
    EXPECT_EQ(read, 40);
    EXPECT_EQ(backend.beeps(), 0);
}

TEST_F(Keys, CtrlBreakWritesCaretCAndEndsWith255) {
    struct Case {
        const char* name;
        std::function<void(plat::Platform&)> call;
    };
    const std::vector<Case> cases = {
        {"ReadKey", [](plat::Platform& p) { p.ReadKey(); }},
        {"KeyPressed", [](plat::Platform& p) { p.KeyPressed(); }},
        {"Write", [](plat::Platform& p) { p.Write("x"); }},
        {"WriteLn", [](plat::Platform& p) { p.WriteLn(); }},
        {"Read",
         [](plat::Platform& p) {
             std::int16_t v;
             p.Read(v);
         }},
        {"ReadLn",
         [](plat::Platform& p) {
             std::int32_t v;
             p.ReadLn(v);
         }},
    };
    for (const auto& c : cases) {
        // Each case needs its own backend and platform, since the break ends the program and the
        // checks below read the screen from its first cell.
        plat::HeadlessBackend b;
        b.addKeys("{ctrl-break}");
        plat::Platform p(b);
        EXPECT_EQ(plat::runProgram(p, c.call), 255) << c.name;
        // The caret in the first cell also shows that the break comes before the call's own
        // output: for Write("x") an 'x' would otherwise stand here.
        EXPECT_EQ(p.screen().text.at(1, 1).code, '^') << c.name;
        EXPECT_EQ(p.screen().text.at(2, 1).code, 'C') << c.name;
        EXPECT_EQ(p.screen().cursorRow, 2) << c.name;
    }
}

TEST_F(Keys, AWaitingReadBreaksAtTheBreaksArrivalAheadOfQueuedKeys) {
    backend.addKeys("{wait 300}{ctrl-break}a");
    EXPECT_EQ(run([&] { platform.ReadKey(); }), 255);
    // The clock stops at 300, when the break arrives, and 255 shows that the 'a' behind it did not
    // satisfy the read.
    EXPECT_EQ(backend.now(), 300u);
}

TEST_F(Keys, DelayAloneDoesNotBreak) {
    backend.addKeys("{ctrl-break}");
    platform.Delay(10);
    // Exit code 0 means the body returned normally with the break still pending; the Write below
    // is the first call to act on it.
    EXPECT_EQ(run([&] { platform.Delay(10); }), 0);
    EXPECT_EQ(run([&] { platform.Write("x"); }), 255);
}

TEST_F(Keys, HaltEndsWithItsCodeAndSilencesTheSpeaker) {
    std::ostringstream log;
    backend.setSoundLog(&log);
    EXPECT_EQ(run([&] {
                  platform.Sound(440);
                  platform.Delay(7);
                  platform.Halt(42);
              }),
              42);
    // The body never calls NoSound, so the silence comes from the ending. Were that logged too,
    // the log would have a second line at time 7.
    EXPECT_EQ(platform.soundingHz(), 0);
    EXPECT_EQ(log.str(), "0 440\n");  // the log holds the program's own calls only
}

// Whatever ends a program, the platform forgets its tone and the backend is
// told once, with the exit code; an exception that is not the program's end
// then goes on to the caller.
TEST(ProgramEnding, EveryWayOutRunsTheSameEnding) {
    struct RecordingBackend : plat::HeadlessBackend {
        // Keeps every code in order, so that an ending told twice or not at all shows as clearly
        // as a wrong code.
        std::vector<int> endings;
        void endProgram(int exitCode) override { endings.push_back(exitCode); }
    };
    struct Case {
        const char* name;
        std::function<void(plat::Platform&)> then;
        // The code endProgram must receive; it is also what runProgram returns, unless the
        // exception goes on to the caller.
        int ending;
        bool rethrown;
    };
    const std::vector<Case> cases = {
        {"returns", [](plat::Platform&) {}, 0, false},
        {"Halt", [](plat::Platform& p) { p.Halt(42); }, 42, false},
        {"Ctrl-Break", [](plat::Platform& p) { p.ReadKey(); }, 255, false},
        {"graphics error", [](plat::Platform& p) { p.Bar(0, 0, 1, 1); }, 1, false},
        {"std::exception", [](plat::Platform&) { throw std::runtime_error("out of memory"); }, 1, true},
        {"anything else", [](plat::Platform&) { throw 7; }, 1, true},
    };
    for (const auto& c : cases) {
        RecordingBackend backend;
        backend.setGraphicsAvailable(false);
        // The break is queued for every case, but only the one that calls ReadKey ends with 255.
        // Bar ends with 1 because graphics were made unavailable above.
        backend.addKeys("{ctrl-break}");
        plat::Platform platform(backend);
        const auto body = [&](plat::Platform& p) {
            // Starts a tone first, so that the silence checked at the end is something the ending
            // had to bring about.
            p.Sound(440);
            c.then(p);
        };
        bool thrown = false;
        // No case expects -1, so a code that was never assigned cannot pass for a real ending.
        int code = -1;
        // The catch-all is needed because one case throws a plain int, which no std::exception
        // handler would take.
        try {
            code = plat::runProgram(platform, body);
        } catch (...) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.rethrown) << c.name;
        if (!c.rethrown) {
            EXPECT_EQ(code, c.ending) << c.name;
        }
        EXPECT_EQ(backend.endings, std::vector<int>{c.ending}) << c.name;
        EXPECT_EQ(platform.soundingHz(), 0) << c.name;
    }
}

TEST_F(Keys, SoundLogsOnlyCallsThatChangeTheSpeaker) {
    std::ostringstream log;
    backend.setSoundLog(&log);
    platform.NoSound();  // already silent
    platform.Sound(18);  // below the speaker's floor
    platform.Sound(100);
    platform.Sound(100);  // already sounding
    platform.Delay(5);
    platform.Sound(101);
    // Below the floor counts as silence, so this call gives the log's "5 0" line and the two
    // NoSound calls after it change nothing.
    platform.Sound(4);
    platform.NoSound();
    platform.NoSound();
    EXPECT_EQ(log.str(), "0 100\n5 101\n5 0\n");
}

TEST_F(Keys, TheRunStopsAtItsTimeLimitEvenInsideADelay) {
    backend.setLimit(25000);
    EXPECT_EQ(run([&] {
                  // The clock goes 10000, 20000, and the third delay would reach 30000, so the
                  // limit of 25000 falls inside it.
                  for (;;) platform.Delay(10000);
              }),
              plat::HeadlessBackend::kStopped);
    EXPECT_EQ(backend.now(), 25000u);
}

}  // namespace
