// Recording live sessions: a scripted stand-in for the window delivers keys,
// breaks and closes at chosen backend calls; the recording, replayed on the
// headless backend, must give the live run's screens, sound and exit code.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "babble/babble.h"
#include "platform/headless/key_script.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "replay/recording_backend.h"
#include "replay/replay_core.h"
#include "skylaro/game.h"

namespace {

using Kind = plat::ScriptedKey::Kind;

// Looks at its keyboard several times between delays, waits in reads,
// reseeds on a key, so a key seen one call early or late shows.
class Poller : public plat::ProgramBase {
public:
    explicit Poller(plat::Platform& p) : ProgramBase(p) {}
    void run() override {
        Randomize();
        for (int round = 0; round < 60; ++round) {
            Write(static_cast<std::int32_t>(Random(100)), ' ');
            if (KeyPressed()) {
                const std::uint8_t c = ReadKey();
                Write('[', static_cast<std::int32_t>(c), ']');
                if (c == 'q') Halt(7);
                if (c == 'r') Randomize();
            }
            if (KeyPressed()) Write('+');
            Sound(static_cast<u16>(100 + round));
            if (round % 7 == 6) {
                Write('?');
                Write('<', static_cast<std::int32_t>(ReadKey()), '>');
            }
            Delay(static_cast<u16>(round % 3 * 50));
        }
        NoSound();
    }
};

// The window as a script of its own: at chosen calls it types keys, breaks or
// is closed; a read it is asked to wait in gets the next key at once.
class ScriptedHost : public plat::Backend {
public:
    ScriptedHost(std::uint32_t seed, std::string keys, int closeAt)
        : rng_(seed), keys_(std::move(keys)), closeAt_(closeAt) {}

    void attach(const plat::Screen&, plat::InputSink& input) override { input_ = &input; }
    bool canShowGraphics() override { return true; }
    void delay(std::uint32_t) override { act(); }
    void pumpInput(plat::Present) override { act(); }
    void waitForInput() override {
        act();
        if (input_->keys.empty() && !input_->breakRequested) type();
    }
    std::uint64_t randomSeed() override { return 0x123456789ABCDEFull + calls_; }
    void setSpeakerTone(std::uint16_t) override {}
    void beep() override { ++beeps; }
    void endProgram(int) override {}

    int beeps = 0;

private:
    void type() {
        std::uniform_int_distribution<std::size_t> pick(0, keys_.size() - 1);
        const char c = keys_[pick(rng_)];
        // '^' stands for an arrow, so extended keys are typed too.
        input_->keys.push(c == '^' ? plat::Key::scan(72) : plat::Key::character(static_cast<std::uint8_t>(c)));
    }
    void act() {
        if (++calls_ >= closeAt_) throw plat::ProgramEnd{255};
        std::uniform_int_distribution<int> roll(0, 9999);
        const int r = roll(rng_);
        if (r < 600) type();
        if (r < 30)
            for (int i = 0; i < 20; ++i) type();  // a burst past the buffer's end
        if (r == 9999) input_->breakRequested = true;
    }

    std::mt19937 rng_;
    std::string keys_;
    int closeAt_;
    int calls_ = 0;
    plat::InputSink* input_ = nullptr;
};

template <class Program>
replay::ProgramFactory factoryOf() {
    return [](plat::Platform& p) -> std::unique_ptr<plat::ProgramBase> { return std::make_unique<Program>(p); };
}

TEST(Recording, ReplaysAsTheLiveRunRanWhereverKeysBreaksAndClosesFall) {
    struct Case {
        const char* name;
        replay::ProgramFactory factory;
        std::string keys;  // what the stand-in types
        int closeAt;       // the call at which the window closes
    };
    const Case cases[] = {
        {"poller", factoryOf<Poller>(), "abcr^^xyz", 400},
        {"poller", factoryOf<Poller>(), "abcrq", 100000},
        {"skylaro", factoryOf<skylaro::Skylaro>(), "s^^^^  \r\r\rpcp", 6000},
        {"babble", factoryOf<babble::Babble>(), "ggggg o5\r", 3000},
    };
    int recordedKeys = 0, closes = 0, breaks = 0, ownEnds = 0, dropped = 0;
    for (const auto& c : cases) {
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            ScriptedHost host(seed, c.keys, c.closeAt);
            replay::RecordingBackend recorder(host);
            std::ostringstream liveSound;
            recorder.setSoundLog(&liveSound);
            const replay::Run live = replay::runOnBackend(recorder, c.factory);

            const std::string script = plat::scriptFromFileText(recorder.script());
            const replay::Run again = replay::runFactory(c.factory, script);
            ASSERT_EQ(again.status, live.status) << script;
            EXPECT_EQ(again.text, live.text);
            EXPECT_EQ(again.attributes, live.attributes);
            EXPECT_EQ(again.pixels, live.pixels);
            EXPECT_EQ(again.sound, liveSound.str());
            EXPECT_EQ(again.clock, recorder.now());

            for (const auto& k : recorder.keys()) {
                recordedKeys += k.kind == Kind::Key;
                closes += k.kind == Kind::Close;
                breaks += k.kind == Kind::CtrlBreak;
            }
            ownEnds += live.status != 255;
            dropped += host.beeps > 0;
        }
    }
    // The cases reach every way a session ends, and bursts overflowing the buffer.
    EXPECT_GT(recordedKeys, 500);
    EXPECT_GT(closes, 5);
    EXPECT_GT(breaks, 0);
    EXPECT_GT(ownEnds, 3);
    EXPECT_GT(dropped, 0);
}

TEST(Recording, StampsKeysByDelaysAndWaitsAndWritesTheSeedFirst) {
    // A host that types one key during the program's first delay and one in its read.
    struct Host : plat::Backend {
        void attach(const plat::Screen&, plat::InputSink& in) override { input = &in; }
        bool canShowGraphics() override { return true; }
        void delay(std::uint32_t) override { input->keys.push(plat::Key::scan(59)); }
        void pumpInput(plat::Present) override {}
        void waitForInput() override { input->keys.push(plat::Key::character('#')); }
        std::uint64_t randomSeed() override { return 987654321; }
        void setSpeakerTone(std::uint16_t) override {}
        void beep() override {}
        void endProgram(int) override {}
        plat::InputSink* input = nullptr;
    } host;
    struct Program : plat::ProgramBase {
        using ProgramBase::ProgramBase;
        void run() override {
            Delay(300);
            Randomize();
            ReadKey();
            ReadKey();
            ReadKey();
        }
    };
    replay::RecordingBackend recorder(host);
    EXPECT_EQ(replay::runOnBackend(recorder, factoryOf<Program>()).status, 0);
    // The F1 arrives at the delay's end; the '#' a unit into the read (it was instant).
    EXPECT_EQ(recorder.script(), "{seed 987654321}\n{wait 300}{f1}\n{wait 1}{code 35}\n");
    EXPECT_EQ(plat::parseKeyScript(plat::scriptFromFileText(recorder.script())).keys.size(), 2u);
}

}  // namespace
