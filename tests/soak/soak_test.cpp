// Long runs of whole programs on the headless backend: ten million frames of
// skylaro games, a melody at the largest note and replay counts, babble's
// longest phrases. Each must run to the end the test expects, having done
// all of its work. Minutes, not seconds: these carry the ctest label "soak"
// and run only when asked for (ctest -L soak).
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/headless/headless_backend.h"
#include "replay/replay_core.h"

namespace {

// The headless backend, counting the program's delays and speaker calls, and
// stopping the run (as its time limit does) after a given number of delays
// of one length.
class CountingBackend : public plat::HeadlessBackend {
public:
    CountingBackend() { setLimit(std::numeric_limits<std::uint64_t>::max() / 2); }

    void stopAfter(std::uint32_t units, std::uint64_t count) {
        stopUnits_ = units;
        stopCount_ = count;
    }

    void delay(std::uint32_t units) override {
        ++delays;
        if (units == stopUnits_ && ++stopped_ >= stopCount_) throw plat::ProgramEnd{kStopped};
        HeadlessBackend::delay(units);
    }
    void setSpeakerTone(std::uint16_t hz) override {
        ++(hz == 0 ? silences : tones);
        if (hz == 138) ++explosions;  // the first step of every explosion
        if (hz == 200) ++minigunShots;
    }

    // How many delays of the stopping length ran.
    std::uint64_t stopped() const { return stopped_; }

    std::uint64_t delays = 0, tones = 0, silences = 0, explosions = 0, minigunShots = 0;

private:
    std::uint32_t stopUnits_ = 0;
    std::uint64_t stopCount_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t stopped_ = 0;
};

replay::Run run(const char* program, CountingBackend& backend) {
    const replay::ProgramFactory* factory = replay::findProgram(program);
    if (!factory) throw std::invalid_argument(program);
    return replay::runOnBackend(backend, *factory);
}

std::string row(const replay::Run& run, int r) {
    std::size_t start = 0;
    for (int i = 1; i < r; ++i) start = run.text.find('\n', start) + 1;
    return run.text.substr(start, run.text.find('\n', start) - start);
}

// Keys for skylaro as a player might type them, made as the clock goes on:
// steering, rocket and minigun, the pause (and the next 'p' ends it), and
// the keys that lead from the score screen ('c', 'p') through the menu ('s')
// into the next game; never Esc. One every 0 to 40 frames.
class SkylaroPlayer : public CountingBackend {
public:
    void delay(std::uint32_t units) override {
        typeAhead();
        CountingBackend::delay(units);
    }
    void waitForInput() override {
        typeAhead();
        CountingBackend::waitForInput();
    }

private:
    void typeAhead() {
        static constexpr plat::Key kKeys[] = {
            plat::Key::character('H'), plat::Key::character('P'), plat::Key::scan(72),       plat::Key::scan(80),
            plat::Key::character(' '), plat::Key::character(13),  plat::Key::character('c'), plat::Key::character('s'),
            plat::Key::character('p'), plat::Key::character('s'),
        };
        while (next_ < now() + 10'000'000) {
            addKey(kKeys[rng_() % std::size(kKeys)], next_);
            next_ += rng_() % 400'000;
        }
    }

    std::mt19937_64 rng_{17};
    std::uint64_t next_ = 0;
};

TEST(Soak, TenMillionSkylaroFramesOfGameAfterGame) {
    constexpr std::uint64_t kFrames = 10'000'000;
    SkylaroPlayer backend;
    backend.stopAfter(10000, kFrames);  // a frame's delay

    const replay::Run result = run("skylaro", backend);
    // Stopped by the count, not ended or stuck on the way.
    EXPECT_EQ(result.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(backend.stopped(), kFrames);
    // Games with kills and minigun fire in them.
    EXPECT_GT(backend.explosions, kFrames / 100);
    EXPECT_GT(backend.minigunShots, kFrames / 100);
}

TEST(Soak, AMelodyOfTheLargestNoteAndReplayCounts) {
    // 32767 notes, 32767 replays, every pitch and shift range at its widest,
    // notes of 10000 to 65534 units; Esc at the play-again screen.
    CountingBackend backend;
    backend.addKeys("n65535{enter}32767{enter}32767{enter}65535{enter}-32768{enter}0{enter}32767{enter}{enter}p");
    backend.addKey(plat::Key::character(27), std::numeric_limits<std::uint64_t>::max() / 4);

    const replay::Run result = run("melody", backend);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(row(result, 1), "[P]lay again");  // played to the end, not cancelled
    constexpr std::uint64_t kNotes = 32767ull * 32767ull;
    // A delay for every note (all at least 10000 long) and a few for the menu.
    EXPECT_GE(backend.delays, kNotes);
    EXPECT_LT(backend.delays, kNotes + 100);
    // Every tone that sounded was ended; the pitches and shifts are wide
    // enough that a good share of the notes are rests.
    EXPECT_EQ(backend.silences, backend.tones);
    EXPECT_GT(backend.tones, kNotes / 10);
    EXPECT_LT(backend.tones, kNotes);
    EXPECT_GE(backend.now(), kNotes * 10000);
}

TEST(Soak, BabblesLongestPhrasesAgainAndAgain) {
    // 32767 parts a phrase, a thousand phrases; the last one stays on the
    // screen, waiting for a key.
    CountingBackend backend;
    std::string keys = "o32767{enter}";
    for (int i = 0; i < 1000; ++i) keys += "g";
    backend.addKeys(keys);

    const replay::Run result = run("babble", backend);
    EXPECT_EQ(result.status, plat::HeadlessBackend::kStopped);
    // A phrase that long has scrolled its start away and fills the screen.
    EXPECT_NE(row(result, 1).rfind("BRED: ", 0), 0u) << row(result, 1);
    for (int r = 1; r <= 23; ++r) EXPECT_GE(row(result, r).size(), 70u) << "row " << r << ": " << row(result, r);
}

}  // namespace
