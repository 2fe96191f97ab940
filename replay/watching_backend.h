#pragma once
// Watching a key script: the program runs as a replay runs it (keys, clock
// and seed of a headless backend), while a real window shows it at real speed
// with sound. A key the watcher presses ends the watching with status 0;
// when the script is over (a read with no keys left, or the time limit) the
// last picture stays until then.
#include <cstdint>
#include <optional>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"

namespace replay {

class WatchingBackend : public plat::Backend {
public:
    // `window` shows the run and must outlive this backend; `until` as for a replay.
    WatchingBackend(plat::Backend& window, const plat::KeyScript& script, std::optional<std::uint64_t> until);

    std::uint64_t now() const { return engine_.now(); }

    void attach(const plat::Screen& screen, plat::InputSink& input) override;
    bool canShowGraphics() override { return engine_.canShowGraphics(); }
    void delay(std::uint32_t units) override;
    void pumpInput(plat::Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override { return engine_.randomSeed(); }
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

private:
    // Lets `units` of real time pass in the window; ends on a watcher's key.
    void pass(std::uint64_t units);
    void endIfWatcherPressed();
    // Runs an engine call; when the script is over, holds the picture until
    // the watcher presses a key and ends with 0.
    template <class Call>
    void script(Call call);

    plat::Backend& window_;
    plat::InputSink watcherInput_;  // the keys the watcher presses
    plat::HeadlessBackend engine_;
};

}  // namespace replay
