#include "platform/headless/headless_backend.h"

#include "platform/platform.h"

namespace plat {

namespace {
constexpr std::uint64_t kDefaultRunAfterLastKey = 10'000'000;

// Sums of script times stop at the clock's end instead of wrapping.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
}  // namespace

HeadlessBackend::HeadlessBackend(const ScriptedKeys& script, std::optional<std::uint64_t> limit) : limit_(limit) {
    for (const auto& k : script) add(k);
}

void HeadlessBackend::addKeys(const std::string& script) {
    KeyScript parsed = parseKeyScript(script);
    if (parsed.seed) seed_ = parsed.seed;
    for (auto k : parsed.keys) {
        k.arrival = saturatingAdd(k.arrival, clock_);
        add(k);
    }
}

void HeadlessBackend::addKey(Key key, std::uint64_t arrival) { add(ScriptedKey{arrival, key}); }

void HeadlessBackend::add(const ScriptedKey& k) {
    lastArrival_ = std::max(lastArrival_, k.arrival);
    (k.kind == ScriptedKey::Kind::Key ? script_ : breaks_).push_back(k);
}

std::optional<std::uint64_t> HeadlessBackend::nextArrival() const {
    std::optional<std::uint64_t> next;
    if (!script_.empty()) next = script_.front().arrival;
    if (!breaks_.empty() && (!next || breaks_.front().arrival < *next)) next = breaks_.front().arrival;
    return next;
}

std::uint64_t HeadlessBackend::randomSeed() {
    if (!seed_) return clock_;
    if (!firstSeedAt_) firstSeedAt_ = clock_;
    return *seed_ + (clock_ - *firstSeedAt_);  // wraps, as seeds may
}

std::uint64_t HeadlessBackend::limit() const {
    return limit_ ? *limit_ : saturatingAdd(lastArrival_, kDefaultRunAfterLastKey);
}

void HeadlessBackend::attach(const Screen& screen, InputSink& input) {
    screen_ = &screen;
    input_ = &input;
}

void HeadlessBackend::presentBy(std::uint64_t until) {
    if (!onFrame_ || !screen_) return;
    if (lastFrame_ && screen_->generation == framedGeneration_) return;
    const std::uint64_t due = lastFrame_ ? std::max(clock_, saturatingAdd(*lastFrame_, frameInterval_)) : clock_;
    if (due > until) return;
    lastFrame_ = due;
    framedGeneration_ = screen_->generation;
    onFrame_(due, *screen_);
}

void HeadlessBackend::admitArrived() {
    if (!input_) return;
    // A break takes no place in the buffer: it counts from its arrival on.
    // A close ends the program there and then.
    while (!breaks_.empty() && breaks_.front().arrival <= clock_) {
        const bool close = breaks_.front().kind == ScriptedKey::Kind::Close;
        breaks_.pop_front();
        if (close) throw ProgramEnd{kBreakExitCode};
        input_->breakRequested = true;
    }
    // Keys wait in the script until the buffer has room: none is ever dropped.
    while (!script_.empty() && script_.front().arrival <= clock_ && !input_->keys.full()) {
        input_->keys.push(script_.front().key);
        script_.pop_front();
    }
}

void HeadlessBackend::advanceTo(std::uint64_t time) {
    if (time > limit()) {
        clock_ = std::max(clock_, limit());
        admitArrived();
        throw ProgramEnd{kStopped};
    }
    clock_ = time;
    admitArrived();
}

void HeadlessBackend::delay(std::uint32_t units) {
    // A delay that would pass the limit (or the clock's end) stops the run there.
    const std::uint64_t end = limit();
    if (clock_ > end || units > end - clock_) {
        clock_ = std::max(clock_, end);
        admitArrived();
        throw ProgramEnd{kStopped};
    }
    presentBy(clock_ + units);
    advanceTo(clock_ + units);
}

void HeadlessBackend::pumpInput(Present /*present*/) { admitArrived(); }

void HeadlessBackend::waitForInput() {
    for (;;) {
        admitArrived();
        if (!input_ || !input_->keys.empty() || input_->breakRequested) return;
        const std::optional<std::uint64_t> next = nextArrival();
        if (!next) throw ProgramEnd{kStopped};  // nothing left to type
        presentBy(std::max(*next, clock_));
        advanceTo(std::max(*next, clock_));
    }
}

void HeadlessBackend::setSpeakerTone(std::uint16_t hz) {
    if (soundLog_) *soundLog_ << clock_ << ' ' << hz << '\n';
}

}  // namespace plat
