#include "replay/recording_backend.h"

#include <chrono>
#include <limits>

#include "platform/host/delay_clock.h"
#include "platform/platform.h"

namespace replay {

using plat::ScriptedKey;

RecordingBackend::RecordingBackend(plat::Backend& host) : host_(host) {
    engine_.setLimit(std::numeric_limits<std::uint64_t>::max());  // a live session runs as long as it likes
}

void RecordingBackend::attach(const plat::Screen& screen, plat::InputSink& input) {
    programInput_ = &input;
    engine_.attach(screen, input);
    host_.attach(screen, hostInput_);
}

bool RecordingBackend::canShowGraphics() {
    const bool can = host_.canShowGraphics();
    graphicsRefused_ = graphicsRefused_ || !can;
    return can;
}

template <class Call>
bool RecordingBackend::hostEnds(Call call) {
    if (hostEnded_) return false;
    try {
        call();
        return false;
    } catch (const plat::ProgramEnd&) {
        hostEnded_ = true;
        return true;
    }
}

void RecordingBackend::recordClose(std::uint64_t arrival) {
    takeHostInput(arrival);
    record(ScriptedKey{arrival, {}, ScriptedKey::Kind::Close});
}

std::uint64_t RecordingBackend::arrivalNow() const {
    return lastLook_ == engine_.now() ? engine_.now() + 1 : engine_.now();
}

void RecordingBackend::delay(std::uint32_t units) {
    // Keys typed during the delay arrive at its end.
    const std::uint64_t end = engine_.now() + units;
    if (hostEnds([&] { host_.delay(units); })) recordClose(end);
    takeHostInput(end);
    engine_.delay(units);
    lastLook_ = engine_.now();
}

void RecordingBackend::pumpInput(plat::Present present) {
    const std::uint64_t arrival = arrivalNow();
    if (hostEnds([&] { host_.pumpInput(present); })) recordClose(arrival);
    takeHostInput(arrival);
    engine_.pumpInput(present);
    lastLook_ = engine_.now();
    // A program that only polls, with no delay or read, would never reach a
    // close stamped after now; end it rather than leave it running blind.
    if (hostEnded_ && ++looksSinceHostEnded_ > 1'000'000) throw plat::ProgramEnd{plat::kBreakExitCode};
}

void RecordingBackend::waitForInput() {
    // Keys stamped later than now are shown first; only then is the host waited on.
    while (!hostEnded_ && engine_.pendingKeys() == 0) {
        const auto start = std::chrono::steady_clock::now();
        const bool ended = hostEnds([&] { host_.waitForInput(); });
        // A wait lasts at least a unit, so what it brings is new to the program.
        const std::uint64_t arrival = engine_.now() + std::max<std::uint64_t>(1, plat::unitsSince(start));
        if (ended) recordClose(arrival);
        takeHostInput(arrival);
    }
    engine_.waitForInput();
    lastLook_ = engine_.now();
}

void RecordingBackend::takeHostInput(std::uint64_t arrival) {
    while (!hostInput_.keys.empty()) {
        plat::Key key = plat::Key::character(*hostInput_.keys.pop());
        if (key.code == 0 && hostInput_.keys.scanPending()) key = plat::Key::scan(*hostInput_.keys.pop());
        // The program's buffer holds what it has not read plus what is on its
        // way; past that a key is lost, as on a PC, and never recorded.
        if (programInput_->keys.size() + static_cast<int>(engine_.keysNotInBuffer()) >=
            plat::KeyboardBuffer::kCapacity) {
            host_.beep();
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

void RecordingBackend::record(ScriptedKey event) {
    // Arrivals never go back (a zero delay after a key stamped a unit ahead):
    // stamping later only moves where both this run and a replay show it.
    if (!recorded_.empty()) event.arrival = std::max(event.arrival, recorded_.back().arrival);
    recorded_.push_back(event);
    engine_.add(event);
}

std::uint64_t RecordingBackend::randomSeed() {
    // The first seed is the host's; later ones follow from it as a replay's do.
    if (!seed_) {
        seed_ = host_.randomSeed();
        engine_.setSeed(seed_);
    }
    return engine_.randomSeed();
}

void RecordingBackend::setSpeakerTone(std::uint16_t hz) {
    if (hostEnds([&] { host_.setSpeakerTone(hz); })) recordClose(arrivalNow());
    engine_.setSpeakerTone(hz);
}

void RecordingBackend::beep() {
    if (hostEnds([&] { host_.beep(); })) recordClose(arrivalNow());
    engine_.beep();
}

void RecordingBackend::endProgram(int exitCode) {
    engine_.endProgram(exitCode);
    host_.endProgram(exitCode);
}

std::string RecordingBackend::script() const {
    std::string out;
    if (seed_) out += "{seed " + std::to_string(*seed_) + "}\n";
    // One line for the keys of each arrival time, its wait first.
    std::uint64_t time = 0;
    bool lineOpen = false;
    for (const auto& event : recorded_) {
        if (event.arrival != time || !lineOpen) {
            if (lineOpen) out += '\n';
            if (event.arrival != time) out += "{wait " + std::to_string(event.arrival - time) + "}";
            time = event.arrival;
            lineOpen = true;
        }
        switch (event.kind) {
            case ScriptedKey::Kind::Key:
                out += plat::keyToken(event.key);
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
    return out;
}

}  // namespace replay
