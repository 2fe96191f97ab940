#pragma once
// The headless backend: a virtual clock, keys from a script, no picture and
// no sound but an optional log of speaker changes. Delays cost no real time,
// so a scripted run is fast and repeats exactly.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/key_script.h"

namespace plat {

class HeadlessBackend : public Backend {
public:
    // A run stops (ProgramEnd with kStopped) when a read waits with no key left,
    // or when the clock would pass the limit (without one: the last key's
    // arrival plus 10,000,000 units).
    static constexpr int kStopped = 124;

    HeadlessBackend() = default;
    explicit HeadlessBackend(const ScriptedKeys& script, std::optional<std::uint64_t> limit = {});

    // Adds keys to the script (for tests that feed keys as they go).
    // Keys arrive at `now()` plus the waits in the script.
    void addKeys(const std::string& script);
    void addKey(Key key, std::uint64_t arrival);
    // Adds a key, break or close at its arrival (not before the last one added).
    void add(const ScriptedKey& event);
    void setLimit(std::optional<std::uint64_t> limit) { limit_ = limit; }
    // Whether graphics may open (false models a host without a display).
    void setGraphicsAvailable(bool available) { graphicsAvailable_ = available; }
    // Randomize's seed from a script's {seed N}; without one it takes the clock.
    void setSeed(std::optional<std::uint64_t> seed) { seed_ = seed; }
    // Where speaker changes go as "TIME HZ" lines; nullptr for none.
    void setSoundLog(std::ostream* log) { soundLog_ = log; }

    // Calls `onFrame(time)` where a window would present the screen: when it
    // has changed since the last call and `intervalUnits` have passed since
    // then, at each delay and wait (`time` may lie inside the delay).
    using FrameHook = std::function<void(std::uint64_t time, const Screen& screen)>;
    void setFrameHook(FrameHook onFrame, std::uint64_t intervalUnits) {
        onFrame_ = std::move(onFrame);
        frameInterval_ = intervalUnits;
    }

    // The virtual clock, in delay units since the program's start.
    std::uint64_t now() const { return clock_; }

    // Keys, breaks and closes still to come.
    std::size_t pendingKeys() const { return script_.size() + breaks_.size(); }
    // Keys only: arrived or not, still waiting to enter the buffer.
    std::size_t keysNotInBuffer() const { return script_.size(); }
    // When the next key, break or close arrives; nothing when none is left.
    std::optional<std::uint64_t> nextArrival() const;
    int beeps() const { return beeps_; }

    void attach(const Screen& screen, InputSink& input) override;
    bool canShowGraphics() override { return graphicsAvailable_; }
    void delay(std::uint32_t units) override;
    void pumpInput(Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override { ++beeps_; }
    // Nothing sounds here; the log holds only the program's own speaker calls.
    // The frame hook gets the final screen.
    void endProgram(int /*exitCode*/) override { presentBy(UINT64_MAX); }

    // The time limit in force: the one set, or the last key's arrival plus
    // 10,000,000 units.
    std::uint64_t limit() const;

private:
    void presentBy(std::uint64_t until);  // a frame for the hook, if one is due by `until`
    void admitArrived();                  // moves arrived keys into the buffer while it has room
    void advanceTo(std::uint64_t time);   // ends the run past the limit

    ScriptedKeys script_;
    ScriptedKeys breaks_;  // and closes: they take no place in the buffer
    std::uint64_t lastArrival_ = 0;
    std::optional<std::uint64_t> limit_;
    std::uint64_t clock_ = 0;
    InputSink* input_ = nullptr;
    const Screen* screen_ = nullptr;
    FrameHook onFrame_;
    std::uint64_t frameInterval_ = 0;
    std::optional<std::uint64_t> lastFrame_;  // when the hook was last called
    std::uint64_t framedGeneration_ = 0;      // the screen's generation then
    std::ostream* soundLog_ = nullptr;
    std::optional<std::uint64_t> seed_;
    std::optional<std::uint64_t> firstSeedAt_;  // the clock at the first Randomize with a seed
    bool graphicsAvailable_ = true;
    int beeps_ = 0;
};

}  // namespace plat
