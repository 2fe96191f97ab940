// Recording live sessions: a scripted stand-in for the window delivers keys,
// breaks and closes at chosen backend calls; the recording, replayed on the
// headless backend, must give the live run's screens, sound and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "babble/babble.h"
#include "platform/headless/key_script.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "platform/session/session_backend.h"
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
// is closed (or asks to take over a watched run); a read it is asked to wait
// in gets the next key at once.
class ScriptedHost : public plat::Backend {
public:
    ScriptedHost(std::uint32_t seed, std::string keys, int closeAt, int takeOverAt = -1)
        : rng_(seed), keys_(std::move(keys)), closeAt_(closeAt), takeOverAt_(takeOverAt) {}

    void attach(const plat::Screen& screen, plat::InputSink& input) override {
        screen_ = &screen;
        input_ = &input;
    }
    bool canShowGraphics() override { return true; }
    void delay(std::uint32_t) override {
        ++shown;
        act();
    }
    void pumpInput(plat::Present present) override {
        shown += present == plat::Present::IfDue;
        act();
    }
    void waitForInput() override {
        ++shown;
        act();
        if (input_->keys.empty() && !input_->breakRequested && !input_->takeOverRequested) type();
    }
    std::uint64_t randomSeed() override { return 0x123456789ABCDEFull + calls_; }
    void setSpeakerTone(std::uint16_t) override { ++sounded; }
    void beep() override {
        ++beeps;
        ++sounded;
    }
    void endProgram(int) override {}

    const plat::Screen& screen() const { return *screen_; }
    int beeps = 0;
    int shown = 0;    // calls that show the screen or pace the program
    int sounded = 0;  // calls that sound

private:
    void type() {
        std::uniform_int_distribution<std::size_t> pick(0, keys_.size() - 1);
        const char c = keys_[pick(rng_)];
        // '^' stands for an arrow, so extended keys are typed too.
        input_->keys.push(c == '^' ? plat::Key::scan(72) : plat::Key::character(static_cast<std::uint8_t>(c)));
    }
    void act() {
        if (++calls_ >= closeAt_) throw plat::ProgramEnd{255};
        if (calls_ == takeOverAt_) input_->takeOverRequested = true;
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
    int takeOverAt_;
    int calls_ = 0;
    const plat::Screen* screen_ = nullptr;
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
            plat::SessionBackend recorder(host);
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
    plat::SessionBackend recorder(host);
    EXPECT_EQ(replay::runOnBackend(recorder, factoryOf<Program>()).status, 0);
    // The F1 arrives at the delay's end; the '#' a unit into the read (it was instant).
    EXPECT_EQ(recorder.script(), "{seed 987654321}\n{wait 300}{f1}\n{wait 1}{code 35}\n");
    EXPECT_EQ(plat::parseKeyScript(plat::scriptFromFileText(recorder.script())).keys.size(), 2u);
}

// What a resumed or watched session looked like when it went on live.
struct WentLive : plat::SessionBackend::Listener {
    WentLive(const ScriptedHost& h, const plat::SessionBackend& s) : host(h), session(s) {}
    void phaseChanged(plat::SessionBackend::Phase phase) override {
        if (phase != plat::SessionBackend::Phase::Live || live) return;
        live = true;
        text = replay::textDump(host.screen());
        pixels.assign(host.screen().graphics.pixels.begin(), host.screen().graphics.pixels.end());
        clock = session.now();
        shownBefore = host.shown;
        soundedBefore = host.sounded;
    }
    const ScriptedHost& host;
    const plat::SessionBackend& session;
    bool live = false;
    std::string text;
    std::vector<std::uint8_t> pixels;
    std::uint64_t clock = 0;
    int shownBefore = 0, soundedBefore = 0;
};

// The replay of a script as `replay --until UNTIL` runs it.
replay::Run replayTo(const replay::ProgramFactory& factory, const plat::KeyScript& script, std::uint64_t until) {
    plat::HeadlessBackend backend(script.keys, until);
    backend.setSeed(script.seed);
    return replay::runOnBackend(backend, factory);
}

// A live session recorded on a scripted host, ended by its close (or by the program).
plat::KeyScript recordSession(const replay::ProgramFactory& factory, std::uint32_t seed, const std::string& keys,
                              int closeAt) {
    ScriptedHost host(seed, keys, closeAt);
    plat::SessionBackend recorder(host);
    replay::runOnBackend(recorder, factory);
    return plat::parseKeyScript(plat::scriptFromFileText(recorder.script()));
}

struct SessionCase {
    const char* name;
    replay::ProgramFactory factory;
    std::string keys;
    int closeAt;
};

const SessionCase kSessionCases[] = {
    {"poller", factoryOf<Poller>(), "abcr^^xyz", 400},
    {"skylaro", factoryOf<skylaro::Skylaro>(), "s^^^^  \r\r\rpcp", 6000},
    {"babble", factoryOf<babble::Babble>(), "ggggg o5\r", 3000},
};

// The keys of `script` that arrive by `time`.
std::vector<plat::ScriptedKey> keysBy(const plat::KeyScript& script, std::uint64_t time) {
    std::vector<plat::ScriptedKey> out;
    for (const auto& k : script.keys)
        if (k.arrival <= time) out.push_back(k);
    return out;
}

bool sameKeys(const std::vector<plat::ScriptedKey>& a, const std::vector<plat::ScriptedKey>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.arrival == y.arrival && x.key == y.key && x.kind == y.kind;
    });
}

// Whether `b` is the first keys of `a`, arrivals and kinds alike.
bool startsWith(const plat::ScriptedKeys& a, const plat::ScriptedKeys& b) {
    if (b.size() > a.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const plat::ScriptedKey x = a[i], y = b[i];
        if (x.arrival != y.arrival || !(x.key == y.key) || x.kind != y.kind) return false;
    }
    return true;
}

TEST(Session, AResumedRecordingCatchesUpUnseenWhereItsReplayStopsThenGoesOnLive) {
    int wentLive = 0;
    for (const auto& c : kSessionCases) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            const plat::KeyScript stored = plat::withoutEnding(recordSession(c.factory, seed, c.keys, c.closeAt));

            ScriptedHost host(seed + 50, c.keys, c.closeAt);
            plat::SessionBackend resumed(host, stored, plat::SessionBackend::Phase::CatchingUp);
            WentLive watch(host, resumed);
            resumed.setListener(&watch);
            std::ostringstream sound;
            resumed.setSoundLog(&sound);
            const replay::Run live = replay::runOnBackend(resumed, c.factory);

            const replay::Run stop = replayTo(c.factory, stored, stored.end);
            if (!watch.live) {
                // The program ended by itself within the recording, as its replay does.
                EXPECT_EQ(live.status, stop.status);
                EXPECT_EQ(live.text, stop.text);
                continue;
            }
            ++wentLive;
            EXPECT_EQ(watch.shownBefore, 0);
            EXPECT_EQ(watch.soundedBefore, 0);
            EXPECT_EQ(watch.text, stop.text);
            EXPECT_EQ(watch.pixels, stop.pixels);

            // The new recording is the old one and what came after it, and replays the whole.
            const std::string script = plat::scriptFromFileText(resumed.script());
            const plat::KeyScript extended = plat::parseKeyScript(script);
            EXPECT_EQ(extended.seed, stored.seed);
            ASSERT_GE(extended.keys.size(), stored.keys.size());
            EXPECT_TRUE(startsWith(extended.keys, stored.keys));
            const replay::Run again = replay::runFactory(c.factory, script);
            EXPECT_EQ(again.status, live.status);
            EXPECT_EQ(again.text, live.text);
            EXPECT_EQ(again.pixels, live.pixels);
            EXPECT_EQ(again.sound, sound.str());
        }
    }
    EXPECT_GT(wentLive, 10);
}

TEST(Session, AWatchedRunTakenOverKeepsTheWatchedKeysAndReplaysWhole) {
    int takenOver = 0;
    for (const auto& c : kSessionCases) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            const plat::KeyScript shared = plat::withoutEnding(recordSession(c.factory, seed, c.keys, c.closeAt));
            // The viewer types all along (ignored while watching) and takes over a while in.
            const int takeOverAt = 20 + static_cast<int>(seed) * c.closeAt / 10;
            ScriptedHost viewer(seed + 50, c.keys, takeOverAt + c.closeAt, takeOverAt);
            plat::SessionBackend watched(viewer, shared, plat::SessionBackend::Phase::Watching);
            WentLive watch(viewer, watched);
            watched.setListener(&watch);
            std::ostringstream sound;
            watched.setSoundLog(&sound);
            const replay::Run live = replay::runOnBackend(watched, c.factory);
            if (!watch.live) continue;  // the program ended within the watched part
            ++takenOver;

            const std::string script = plat::scriptFromFileText(watched.script());
            const plat::KeyScript recorded = plat::parseKeyScript(script);
            EXPECT_EQ(recorded.seed, shared.seed);
            EXPECT_TRUE(sameKeys(keysBy(recorded, watch.clock), keysBy(shared, watch.clock)));
            const replay::Run again = replay::runFactory(c.factory, script);
            EXPECT_EQ(again.status, live.status);
            EXPECT_EQ(again.text, live.text);
            EXPECT_EQ(again.pixels, live.pixels);
            EXPECT_EQ(again.sound, sound.str());
        }
    }
    EXPECT_GT(takenOver, 10);
}

TEST(Session, AScriptSavedWhileRunningEndsAtItsClock) {
    // A host that types 'g' in babble's reads and is saved mid-phrase.
    ScriptedHost host(3, "g", 2000);
    plat::SessionBackend session(host);
    struct Saver : plat::SessionBackend::Listener {
        explicit Saver(const plat::SessionBackend& s) : session(s) {}
        void recorded(const plat::ScriptedKey&) override {
            if (++keys == 3) {
                saved = session.scriptToNow();
                at = session.now();
            }
        }
        const plat::SessionBackend& session;
        int keys = 0;
        std::string saved;
        std::uint64_t at = 0;
    } saver(session);
    session.setListener(&saver);
    replay::runOnBackend(session, factoryOf<babble::Babble>());
    ASSERT_FALSE(saver.saved.empty());
    const plat::KeyScript parsed = plat::parseKeyScript(plat::scriptFromFileText(saver.saved));
    EXPECT_EQ(parsed.keys.size(), 3u);
    EXPECT_EQ(parsed.end, std::max(saver.at, parsed.keys.back().arrival));
}

}  // namespace
