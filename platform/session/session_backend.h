#pragma once
// A session on a real backend (window, terminal, web page): the program runs
// on the keys, clock and seed of a headless backend inside, so that what it
// does is recorded as a key script that replays the session exactly on the
// headless backend, whatever the session was made of:
//
// - Live: the host's keys are stamped with a virtual time (the delay units
//   run so far plus, in a read, the real time waited, to the millisecond)
//   and enter the
//   program's buffer through the headless backend, the same one a replay
//   runs on. The program therefore sees each key at the call where the
//   replay will show it, by construction. A key that comes in during a call
//   at a time the program has already looked at its keyboard (several
//   KeyPressed or console writes between two delays) arrives one unit later,
//   at the next delay or read, since the replay would otherwise show it
//   earlier.
// - Catching up: a session begun from a recording runs through its keys on
//   the virtual clock, calling the host for nothing but a breath now and
//   then (nothing shows, nothing sounds), and goes on live where the
//   recording ends.
// - Watching: the recording's keys drive the program while the host paces
//   and shows it at real speed with sound. A take-over (the host's
//   InputSink::takeOverRequested, F11 in a window) goes on live from that
//   point; the recording keeps the
//   watched keys up to it. When the script is over the last picture stays.
//
// In each case the recording is the keys the program has been given, the
// watched or caught-up ones first.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"

namespace plat {

class SessionBackend : public Backend {
public:
    enum class Phase {
        Live,        // the host's keys, recorded
        CatchingUp,  // a recording's keys, as fast as the program runs, nothing shown
        Watching,    // a recording's keys, shown by the host at real speed
        Over,        // a watched recording is over: its last picture stays
    };

    // What the session tells whoever runs it (a page saves the recording as it goes).
    class Listener {
    public:
        virtual ~Listener() = default;
        // A key, break or close the program has been given: the recording grew.
        virtual void recorded(const ScriptedKey& /*event*/) {}
        // A key typed into a full keyboard: lost, as on a PC, and not recorded.
        virtual void dropped(Key /*key*/, std::uint64_t /*arrival*/) {}
        virtual void phaseChanged(Phase /*phase*/) {}
        // While catching up, every so often: the clock and where the recording ends.
        virtual void progress(std::uint64_t /*now*/, std::uint64_t /*end*/) {}
    };

    // A live session, recorded from the start; `host` must outlive this backend.
    explicit SessionBackend(Backend& host);
    // A session that begins with `start`'s keys and seed, caught up or watched
    // (`how`), up to `until` (default: where the script ends).
    SessionBackend(Backend& host, const KeyScript& start, Phase how, std::optional<std::uint64_t> until = {});

    void setListener(Listener* listener) { listener_ = listener; }
    // Where speaker changes go as "TIME HZ" lines, as a replay writes them.
    void setSoundLog(std::ostream* log) { engine_.setSoundLog(log); }
    // Randomize takes the virtual clock, as a replay without {seed N} does,
    // rather than the host's seed (a session begun from such a script does).
    void seedFromClock() { seedFromClock_ = true; }
    // Watching: a key the viewer types (not the take-over) ends the session
    // with 0; otherwise it is ignored.
    void setViewerKeysEnd(bool end) { viewerKeysEnd_ = end; }

    Phase phase() const { return phase_; }
    // The session so far as a key script: the seed, then the keys with their waits.
    std::string script() const;
    // The same, ending with a wait to the clock now: a session saved or
    // shared while it runs, which a replay reaches the same point of.
    std::string scriptToNow() const;
    const std::vector<ScriptedKey>& keys() const { return recorded_; }
    std::optional<std::uint64_t> seed() const { return seed_; }
    // The virtual clock, in delay units.
    std::uint64_t now() const { return engine_.now(); }
    // Where a caught-up or watched script ends.
    std::uint64_t scriptEnd() const { return end_; }
    // Whether the program was refused graphics (a host without a display);
    // a replay always has graphics, so it would not show the same.
    bool graphicsRefused() const { return graphicsRefused_; }

    void attach(const Screen& screen, InputSink& input) override;
    bool canShowGraphics() override;
    void delay(std::uint32_t units) override;
    void pumpInput(Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

private:
    bool scripted() const { return phase_ == Phase::CatchingUp || phase_ == Phase::Watching; }
    // Lets `units` of the script pass: for real while watching, with a
    // breath for the host now and then while catching up. False when the
    // viewer took over meanwhile, after `passed` units of real time.
    bool passScripted(std::uint64_t units, std::uint64_t& passed);
    // Watching: what the viewer typed; true when a take-over was asked.
    bool viewerTookOver();
    // The script is over: catching up goes on live, watching holds the
    // picture until the viewer takes over (or ends it).
    void scriptOver();
    void goLive();
    void setPhase(Phase phase);

    // A delay of which the host has already had `alreadyPassed` units.
    void liveDelay(std::uint32_t units, std::uint64_t alreadyPassed = 0);
    void livePump(Present present);
    void liveWait();

    // Calls the host unless it has ended the program; true when the call
    // ended it (a closed window, a signal), which is then noted.
    template <class Call>
    bool hostEnds(Call call);
    // Records the host's end as a close arriving at `arrival`.
    void recordClose(std::uint64_t arrival);
    // Moves what the host brought in to the engine, arriving at `arrival`.
    void takeHostInput(std::uint64_t arrival);
    void record(ScriptedKey event);
    // The arrival of input noticed now, without the clock moving.
    std::uint64_t arrivalNow() const;
    std::string scriptUpTo(std::optional<std::uint64_t> end) const;

    Backend& host_;
    InputSink hostInput_;  // where the host delivers keys
    HeadlessBackend engine_;
    InputSink* programInput_ = nullptr;
    Listener* listener_ = nullptr;
    Phase phase_ = Phase::Live;
    std::uint64_t end_ = 0;  // where a caught-up or watched script ends
    std::vector<ScriptedKey> recorded_;
    std::optional<std::uint64_t> seed_;
    bool seedFromClock_ = false;
    bool viewerKeysEnd_ = false;
    std::uint16_t tone_ = 0;                 // the program's speaker
    std::uint16_t hostTone_ = 0;             // what the host sounds (silent while catching up or over)
    std::uint64_t callsSinceBreath_ = 0;     // catching up
    std::uint64_t looksAtEnd_ = 0;           // keyboard looks at the script's end, the clock standing
    std::optional<std::uint64_t> lastLook_;  // the clock when the engine last admitted keys
    bool hostEnded_ = false;
    std::uint64_t looksSinceHostEnded_ = 0;
    bool breakRecorded_ = false;
    bool graphicsRefused_ = false;
};

// A recording to go on from: without its ending (the close, or the
// Ctrl-Break, after its last key), which ended the session and not the program.
KeyScript withoutEnding(KeyScript script);

}  // namespace plat
