#pragma once
// Recording a live session: a backend that runs the program on a real one
// (window or terminal) and notes every key as a key script that replays the
// session on the headless backend exactly.
//
// The program does not see the real backend's keys directly. They come in
// through a keyboard of the recorder's own, are stamped with a virtual time
// (the delay units run so far plus, in a read, the real time waited) and
// enter the program's buffer through a headless backend fed with them, the
// same one a replay runs on. The program therefore sees each key at the call
// where the replay will show it, by construction. A key that comes in during
// a call at a time the program has already looked at its keyboard (several
// KeyPressed or console writes between two delays) arrives one unit later, at
// the next delay or read, since the replay would otherwise show it earlier.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"

namespace replay {

class RecordingBackend : public plat::Backend {
public:
    // `host` runs the program for real; it must outlive this backend.
    explicit RecordingBackend(plat::Backend& host);

    // Where speaker changes go as "TIME HZ" lines, as a replay writes them.
    void setSoundLog(std::ostream* log) { engine_.setSoundLog(log); }

    // The session so far as a key script: the seed, then the keys with their waits.
    std::string script() const;
    const std::vector<plat::ScriptedKey>& keys() const { return recorded_; }
    std::optional<std::uint64_t> seed() const { return seed_; }
    // The virtual clock, in delay units.
    std::uint64_t now() const { return engine_.now(); }
    // Whether the program was refused graphics (a host without a display);
    // a replay always has graphics, so it would not show the same.
    bool graphicsRefused() const { return graphicsRefused_; }

    void attach(const plat::Screen& screen, plat::InputSink& input) override;
    bool canShowGraphics() override;
    void delay(std::uint32_t units) override;
    void pumpInput(plat::Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

private:
    // Calls the host unless it has ended the program; true when the call
    // ended it (a closed window, a signal), which is then noted.
    template <class Call>
    bool hostEnds(Call call);
    // Records the host's end as a close arriving at `arrival`.
    void recordClose(std::uint64_t arrival);
    // Moves what the host brought in to the engine, arriving at `arrival`.
    void takeHostInput(std::uint64_t arrival);
    void record(plat::ScriptedKey event);
    // The arrival of input noticed now, without the clock moving.
    std::uint64_t arrivalNow() const;

    plat::Backend& host_;
    plat::InputSink hostInput_;  // where the host delivers keys
    plat::HeadlessBackend engine_;
    plat::InputSink* programInput_ = nullptr;
    std::vector<plat::ScriptedKey> recorded_;
    std::optional<std::uint64_t> seed_;
    std::optional<std::uint64_t> lastLook_;  // the clock when the engine last admitted keys
    bool hostEnded_ = false;
    std::uint64_t looksSinceHostEnded_ = 0;
    bool breakRecorded_ = false;
    bool graphicsRefused_ = false;
};

}  // namespace replay
