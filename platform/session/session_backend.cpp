#include "platform/session/session_backend.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/host/delay_clock.h"
#include "platform/platform.h"

namespace plat {

namespace {
// Catching up, the host gets a breath (its events; a page its event loop and
// a progress bar) once every so many calls.
constexpr std::uint64_t kCallsPerBreath = 2048;
// A watched wait passes in steps of at most 50 ms, each followed by a look
// at what the viewer asks.
constexpr std::uint64_t kWatchedStep = 25'000;
// Real time waited in a read, as it is stamped: whole milliseconds.
constexpr std::uint64_t kUnitsPerMs = 500;
// A script is over for a program that looks at its keyboard this often at
// its end without its clock moving.
constexpr std::uint64_t kLooksAtTheEnd = 100'000;

void discard(InputSink& input) {
    while (input.keys.pop()) {
    }
    input.breakRequested = false;
    input.takeOverRequested = false;
}
}  // namespace

SessionBackend::SessionBackend(Backend& host) : host_(host) {
    engine_.setLimit(std::numeric_limits<std::uint64_t>::max());  // a live session runs as long as it likes
}

SessionBackend::SessionBackend(Backend& host, const KeyScript& start, Phase how, std::optional<std::uint64_t> until)
    : host_(host), phase_(how == Phase::Watching ? Phase::Watching : Phase::CatchingUp) {
    engine_.setLimit(std::numeric_limits<std::uint64_t>::max());
    for (const auto& event : start.keys) {
        recorded_.push_back(event);
        engine_.add(event);
        breakRecorded_ = breakRecorded_ || event.kind == ScriptedKey::Kind::CtrlBreak;
    }
    seed_ = start.seed;
    engine_.setSeed(start.seed);
    // A script without a seed was seeded by its clock: so the rest of it is.
    seedFromClock_ = !start.seed;
    end_ = until ? *until : start.end;
}

void SessionBackend::attach(const Screen& screen, InputSink& input) {
    programInput_ = &input;
    engine_.attach(screen, input);
    host_.attach(screen, hostInput_);
    if (listener_) {
        for (const auto& event : recorded_) listener_->recorded(event);
        listener_->phaseChanged(phase_);
    }
}

bool SessionBackend::canShowGraphics() {
    const bool can = host_.canShowGraphics();
    graphicsRefused_ = graphicsRefused_ || !can;
    return can;
}

void SessionBackend::setPhase(Phase phase) {
    phase_ = phase;
    if (listener_) listener_->phaseChanged(phase);
}

// ---- Catching up and watching ----

bool SessionBackend::viewerTookOver() {
    if (hostInput_.takeOverRequested) return true;
    if (!hostInput_.keys.empty() || hostInput_.breakRequested) {
        if (viewerKeysEnd_) throw ProgramEnd{0};
        discard(hostInput_);
    }
    return false;
}

bool SessionBackend::passScripted(std::uint64_t units, std::uint64_t& passed) {
    passed = 0;
    if (phase_ == Phase::CatchingUp) {
        if (++callsSinceBreath_ >= kCallsPerBreath) {
            callsSinceBreath_ = 0;
            if (listener_) listener_->progress(engine_.now(), end_);
            host_.pumpInput(Present::Never);
            discard(hostInput_);  // what is typed meanwhile is not for the program
        }
        passed = units;
        return true;
    }
    while (units > passed) {
        const std::uint64_t step = std::min(units - passed, kWatchedStep);
        host_.delay(static_cast<std::uint32_t>(step));
        passed += step;
        if (viewerTookOver()) return false;
    }
    return !viewerTookOver();
}

void SessionBackend::scriptOver() {
    if (phase_ == Phase::CatchingUp) {
        goLive();
        return;
    }
    setPhase(Phase::Over);
    if (hostTone_ != 0) host_.setSpeakerTone(0);
    hostTone_ = 0;
    while (!viewerTookOver()) host_.waitForInput();
    goLive();
}

void SessionBackend::goLive() {
    if (phase_ == Phase::CatchingUp) {
        discard(hostInput_);  // typed while nothing showed
    } else {
        // What the script would still have typed is the viewer's to type now,
        // from what came with the take-over on.
        while (!recorded_.empty() && recorded_.back().arrival > engine_.now()) recorded_.pop_back();
        engine_.dropAfter(engine_.now());
        hostInput_.takeOverRequested = false;
    }
    setPhase(Phase::Live);
    // The program's tone sounds from here on.
    if (hostTone_ != tone_) host_.setSpeakerTone(tone_);
    hostTone_ = tone_;
}

void SessionBackend::delay(std::uint32_t units) {
    std::uint64_t passed = 0;
    if (scripted()) {
        // The script's part of the delay, up to its end.
        const std::uint64_t room = end_ > engine_.now() ? end_ - engine_.now() : 0;
        const auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(units, room));
        if (passScripted(part, passed)) {
            engine_.delay(part);
            lastLook_ = engine_.now();
            if (part == units) return;
            units -= part;
            passed = 0;
            scriptOver();
        } else {
            goLive();  // the whole delay goes on live, less the real time it has had
        }
    }
    liveDelay(units, passed);
}

void SessionBackend::pumpInput(Present present) {
    if (scripted()) {
        // A replay runs on past the end until a delay or a read would pass it;
        // a program that only looks at its keyboard there would never stop.
        const bool atEnd = engine_.pendingKeys() == 0 && engine_.now() >= end_;
        looksAtEnd_ = atEnd && lastLook_ == engine_.now() ? looksAtEnd_ + 1 : 0;
        if (looksAtEnd_ > kLooksAtTheEnd) {
            scriptOver();
        } else {
            std::uint64_t passed = 0;
            if (phase_ == Phase::Watching) host_.pumpInput(present);
            if (passScripted(0, passed)) {
                engine_.pumpInput(present);
                lastLook_ = engine_.now();
                return;
            }
            goLive();
        }
    }
    livePump(present);
}

void SessionBackend::waitForInput() {
    if (scripted()) {
        const bool keyReady = !programInput_->keys.empty() || programInput_->breakRequested;
        const std::optional<std::uint64_t> next = engine_.nextArrival();
        if (!keyReady && (!next || *next > end_)) {
            scriptOver();  // nothing more comes before the end
        } else {
            std::uint64_t passed = 0;
            // The time until the next scripted key passes first.
            const std::uint64_t wait = !keyReady && *next > engine_.now() ? *next - engine_.now() : 0;
            if (passScripted(wait, passed)) {
                engine_.waitForInput();
                lastLook_ = engine_.now();
                return;
            }
            goLive();
        }
    }
    liveWait();
}

// ---- Live ----

template <class Call>
bool SessionBackend::hostEnds(Call call) {
    if (hostEnded_) return false;
    try {
        call();
        return false;
    } catch (const ProgramEnd&) {
        hostEnded_ = true;
        return true;
    }
}

void SessionBackend::recordClose(std::uint64_t arrival) {
    takeHostInput(arrival);
    record(ScriptedKey{arrival, {}, ScriptedKey::Kind::Close});
}

std::uint64_t SessionBackend::arrivalNow() const {
    return lastLook_ == engine_.now() ? engine_.now() + 1 : engine_.now();
}

void SessionBackend::liveDelay(std::uint32_t units, std::uint64_t alreadyPassed) {
    // Keys typed during the delay arrive at its end.
    const std::uint64_t end = engine_.now() + units;
    const auto hostUnits = static_cast<std::uint32_t>(units - std::min<std::uint64_t>(units, alreadyPassed));
    if (hostEnds([&] { host_.delay(hostUnits); })) recordClose(end);
    takeHostInput(end);
    engine_.delay(units);
    lastLook_ = engine_.now();
}

void SessionBackend::livePump(Present present) {
    const std::uint64_t arrival = arrivalNow();
    if (hostEnds([&] { host_.pumpInput(present); })) recordClose(arrival);
    takeHostInput(arrival);
    engine_.pumpInput(present);
    lastLook_ = engine_.now();
    // A program that only polls, with no delay or read, would never reach a
    // close stamped after now; end it rather than leave it running blind.
    if (hostEnded_ && ++looksSinceHostEnded_ > 1'000'000) throw ProgramEnd{kBreakExitCode};
}

void SessionBackend::liveWait() {
    // Keys stamped later than now are shown first; only then is the host waited on.
    while (!hostEnded_ && engine_.pendingKeys() == 0) {
        const auto start = std::chrono::steady_clock::now();
        const bool ended = hostEnds([&] { host_.waitForInput(); });
        // A wait lasts at least a unit, so what it brings is new to the program;
        // its length is kept to the millisecond, which a recording (a shared
        // link) holds in fewer digits.
        const std::uint64_t waited = (unitsSince(start) + kUnitsPerMs - 1) / kUnitsPerMs * kUnitsPerMs;
        const std::uint64_t arrival = engine_.now() + std::max<std::uint64_t>(1, waited);
        if (ended) recordClose(arrival);
        takeHostInput(arrival);
    }
    engine_.waitForInput();
    lastLook_ = engine_.now();
}

void SessionBackend::takeHostInput(std::uint64_t arrival) {
    hostInput_.takeOverRequested = false;  // a live session has nothing to take over
    while (!hostInput_.keys.empty()) {
        Key key = Key::character(*hostInput_.keys.pop());
        if (key.code == 0 && hostInput_.keys.scanPending()) key = Key::scan(*hostInput_.keys.pop());
        // The program's buffer holds what it has not read plus what is on its
        // way; past that a key is lost, as on a PC, and never recorded.
        if (programInput_->keys.size() + static_cast<int>(engine_.keysNotInBuffer()) >= KeyboardBuffer::kCapacity) {
            host_.beep();
            if (listener_) listener_->dropped(key, arrival);
            continue;
        }
        record(ScriptedKey{arrival, key, ScriptedKey::Kind::Key});
    }
    if (hostInput_.breakRequested) {
        hostInput_.breakRequested = false;
        // A break, once it reaches the program, ends it: one is enough.
        if (!breakRecorded_) {
            breakRecorded_ = true;
            record(ScriptedKey{arrival, {}, ScriptedKey::Kind::CtrlBreak});
        }
    }
}

void SessionBackend::record(ScriptedKey event) {
    // Arrivals never go back (a zero delay after a key stamped a unit ahead):
    // stamping later only moves where both this run and a replay show it.
    if (!recorded_.empty()) event.arrival = std::max(event.arrival, recorded_.back().arrival);
    recorded_.push_back(event);
    engine_.add(event);
    if (listener_) listener_->recorded(event);
}

// ---- Seed, sound, end ----

std::uint64_t SessionBackend::randomSeed() {
    // The first seed is the host's; later ones follow from it as a replay's do.
    if (!seed_ && !seedFromClock_) {
        seed_ = host_.randomSeed();
        engine_.setSeed(seed_);
    }
    return engine_.randomSeed();
}

void SessionBackend::setSpeakerTone(std::uint16_t hz) {
    tone_ = hz;
    if (phase_ == Phase::Live) {
        if (hostEnds([&] { host_.setSpeakerTone(hz); })) recordClose(arrivalNow());
        hostTone_ = hz;
    } else if (phase_ == Phase::Watching) {
        host_.setSpeakerTone(hz);
        hostTone_ = hz;
    }
    engine_.setSpeakerTone(hz);
}

void SessionBackend::beep() {
    if (phase_ == Phase::Live) {
        if (hostEnds([&] { host_.beep(); })) recordClose(arrivalNow());
    } else if (phase_ == Phase::Watching) {
        host_.beep();
    }
    engine_.beep();
}

void SessionBackend::endProgram(int exitCode) {
    engine_.endProgram(exitCode);
    host_.endProgram(exitCode);
}

// ---- The recording ----

std::string SessionBackend::script() const { return scriptUpTo({}); }

std::string SessionBackend::scriptToNow() const { return scriptUpTo(engine_.now()); }

std::string SessionBackend::scriptUpTo(std::optional<std::uint64_t> end) const {
    std::string out;
    if (seed_) out += "{seed " + std::to_string(*seed_) + "}\n";
    // While a script is still being played, only the keys given so far.
    const std::uint64_t cut = phase_ == Phase::Live ? std::numeric_limits<std::uint64_t>::max() : engine_.now();
    // One line for the keys of each arrival time, its wait first.
    std::uint64_t time = 0;
    bool lineOpen = false;
    for (const auto& event : recorded_) {
        if (event.arrival > cut) break;
        if (event.arrival != time || !lineOpen) {
            if (lineOpen) out += '\n';
            if (event.arrival != time) out += "{wait " + std::to_string(event.arrival - time) + "}";
            time = event.arrival;
            lineOpen = true;
        }
        switch (event.kind) {
            case ScriptedKey::Kind::Key:
                out += keyToken(event.key);
                break;
            case ScriptedKey::Kind::CtrlBreak:
                out += "{ctrl-break}";
                break;
            case ScriptedKey::Kind::Close:
                out += "{close}";
                break;
        }
    }
    if (lineOpen) out += '\n';
    if (end && *end > time) out += "{wait " + std::to_string(*end - time) + "}\n";
    return out;
}

KeyScript withoutEnding(KeyScript script) {
    while (!script.keys.empty() && script.keys.back().kind != ScriptedKey::Kind::Key) script.keys.pop_back();
    return script;
}

}  // namespace plat
