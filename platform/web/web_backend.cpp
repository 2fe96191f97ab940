#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/timing.h"

namespace plat::web {
namespace {

using namespace std::chrono_literals;

// A VGA text screen toggles blinking characters every 16 frames and the
// cursor every 8 (at 70 frames a second).
constexpr auto kBlinkHalfPeriod = std::chrono::microseconds(228571);
constexpr auto kCursorHalfPeriod = std::chrono::microseconds(114286);
// A browser frame; presents come no closer together than this.
constexpr auto kRefreshInterval = std::chrono::microseconds(16667);
// A program that computes or polls without waiting still lets the page
// breathe this often: keys come in, the picture shows.
constexpr auto kYieldWhilePolling = 16ms;
constexpr auto kYieldWhileWriting = 50ms;

WebBackend* gRunning = nullptr;

// clang-format off
EM_JS(void, page_present, (const void* rgba, int width, int height), {
    Module.webHost.present(rgba, width, height);
});
EM_ASYNC_JS(void, page_suspend, (double ms, int wakeOnKey, int wantFrame, int pictureCurrent, double programClock), {
    await Module.webHost.suspend(ms, wakeOnKey, wantFrame, pictureCurrent, programClock);
});
EM_JS(void, page_test_key, (double clock, int code, int extended, int stored), {
    Module.webHost.testKey(clock, code, extended, stored);
});
EM_JS(void, page_test_break, (double clock), {
    Module.webHost.testBreak(clock);
});
// clang-format on

}  // namespace

WebBackend::WebBackend(SoundOutput& sound, Options options) : sound_(sound), options_(options) { gRunning = this; }

WebBackend::~WebBackend() {
    if (gRunning == this) gRunning = nullptr;
}

WebBackend* WebBackend::running() { return gRunning; }

void WebBackend::attach(const Screen& screen, InputSink& input) {
    screen_ = &screen;
    input_ = &input;
    presentNow();  // the first picture, before the program has done anything
}

// ---- Time ----

std::uint64_t WebBackend::randomSeed() { return options_.testClock ? delayedUnits_ : timeOfDaySeed(); }

void WebBackend::delay(std::uint32_t units) {
    programClock_ = delayedUnits_;
    delayedUnits_ += units;
    const auto deadline = deadlines_.deadlineFor(Clock::now(), units);
    for (;;) {
        const auto t = Clock::now();
        presentIfDue(t, false);
        if (t >= deadline) break;
        const auto wake = std::min(deadline, nextWake(t));
        suspend(wake - t, false, wake < deadline && needsPresent(t));
    }
    programClock_ = delayedUnits_;
    yieldIfLong(kYieldWhilePolling);  // a run of delays too short to have waited
}

void WebBackend::pumpInput(Present present) {
    if (present == Present::IfDue) {
        presentIfDue(Clock::now(), false);
        yieldIfLong(kYieldWhilePolling);
    } else {
        yieldIfLong(kYieldWhileWriting);
    }
}

void WebBackend::waitForInput() {
    presentIfDue(Clock::now(), true);
    while (input_->keys.empty() && !input_->breakRequested) {
        const auto t = Clock::now();
        presentIfDue(t, true);
        suspend(nextWake(t) - t, true, false);
    }
}

void WebBackend::yieldIfLong(Clock::duration sinceLastYield) {
    if (Clock::now() - lastYield_ >= sinceLastYield) suspend(0ms, false, false);
}

void WebBackend::suspend(Clock::duration wait, bool wakeOnKey, bool wantFrame) {
    const double ms = std::max(0.0, std::chrono::duration<double, std::milli>(wait).count());
    page_suspend(ms, wakeOnKey, wantFrame, pictureCurrent(), static_cast<double>(programClock_));
    lastYield_ = Clock::now();
}

// ---- Input ----

int WebBackend::keyDown(const KeyPress& press, bool repeat) {
    using Kind = keymap::KeyAction::Kind;
    int result = press.keepFromBrowser ? kKeyKeepFromBrowser : 0;
    switch (press.action.kind) {
        case Kind::Deliver:
            pushKey(press.action.key);
            break;
        case Kind::FromText:
            for (std::uint8_t c : press.text) pushKey(Key::character(c));
            break;
        case Kind::Break:
            if (input_) input_->breakRequested = true;
            if (options_.testClock) page_test_break(static_cast<double>(delayedUnits_));
            break;
        case Kind::ToggleFullscreen:
            if (!repeat) result |= kKeyToggleFullscreen;
            break;
        case Kind::Screenshot:
        case Kind::None:
            break;
    }
    return result;
}

void WebBackend::pushKey(Key key) {
    if (!input_) return;
    const bool stored = input_->keys.push(key);
    if (!stored) beep();  // a full buffer drops the key, as a PC does
    if (options_.testClock) page_test_key(static_cast<double>(delayedUnits_), key.code, key.extended, stored);
}

// ---- Sound ----

void WebBackend::setSpeakerTone(std::uint16_t hz) { sound_.setTone(hz == 0 ? 0.0 : speakerFrequencyHz(hz)); }

void WebBackend::beep() { sound_.beep(); }

void WebBackend::endProgram(int /*exitCode*/) {
    sound_.setTone(0);
    if (screen_) presentIfDue(Clock::now(), true);
}

// ---- Presenting ----

bool WebBackend::blinkVisible(Clock::time_point t) const {
    return options_.steadyDisplay || (t - start_) / kBlinkHalfPeriod % 2 == 0;
}

bool WebBackend::cursorVisible(Clock::time_point t) const {
    return !options_.steadyDisplay && (t - start_) / kCursorHalfPeriod % 2 == 0;
}

bool WebBackend::pictureCurrent() const {
    return screen_ && screen_->generation == presentedGeneration_ && screen_->mode == presentedMode_;
}

bool WebBackend::needsPresent(Clock::time_point t) const {
    if (!pictureCurrent()) return true;
    if (screen_->mode != DisplayMode::Text) return false;
    return cursorVisible(t) != presentedCursor_ || (screenHasBlink_ && blinkVisible(t) != presentedBlink_);
}

void WebBackend::presentIfDue(Clock::time_point t, bool ignoreRateLimit) {
    if (screen_->generation != blinkScannedGeneration_) {
        blinkScannedGeneration_ = screen_->generation;
        screenHasBlink_ = std::any_of(screen_->text.cells.begin(), screen_->text.cells.end(),
                                      [](const TextCell& c) { return (c.attribute & 0x80) != 0; });
    }
    if (!needsPresent(t)) return;
    if (!ignoreRateLimit && t - lastPresent_ < kRefreshInterval) return;
    presentNow();
}

WebBackend::Clock::time_point WebBackend::nextWake(Clock::time_point t) const {
    auto wake = t + kLongestSleep;
    if (needsPresent(t)) wake = std::min(wake, lastPresent_ + kRefreshInterval);
    if (screen_->mode == DisplayMode::Text && !options_.steadyDisplay) {
        const auto sinceStart = t - start_;
        wake = std::min(wake, start_ + (sinceStart / kCursorHalfPeriod + 1) * kCursorHalfPeriod);
        if (screenHasBlink_) wake = std::min(wake, start_ + (sinceStart / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod);
    }
    return wake;
}

void WebBackend::drawCursor(std::uint32_t* pixels, int width) {
    // An underline in the cell's foreground colour on the cell's two lowest lines.
    const auto& cell = screen_->text.at(screen_->cursorColumn, screen_->cursorRow);
    const std::uint32_t colour = colourToRgb(cell.attribute & 0x0F);
    const int x0 = (screen_->cursorColumn - 1) * 8;
    const int y0 = (screen_->cursorRow - 1) * 16;
    for (int y = y0 + 14; y < y0 + 16; ++y) std::fill_n(pixels + y * width + x0, 8, colour);
}

void WebBackend::presentNow() {
    const auto t = Clock::now();
    const bool blink = blinkVisible(t);
    const bool cursor = cursorVisible(t);
    const bool text = screen_->mode == DisplayMode::Text;
    const int width = text ? kTextPixelWidth : kScreenWidth;
    const int height = text ? kTextPixelHeight : kScreenHeight;
    pixels_.resize(static_cast<std::size_t>(width * height));
    if (text) {
        renderText(screen_->text, blink, pixels_.data());
        if (cursor) drawCursor(pixels_.data(), width);
    } else {
        renderGraphics(screen_->graphics, pixels_.data());
    }
    // 0x00RRGGBB to the canvas's bytes R, G, B, A.
    for (auto& p : pixels_) p = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    page_present(pixels_.data(), width, height);

    lastPresent_ = t;
    presentedGeneration_ = screen_->generation;
    presentedMode_ = screen_->mode;
    presentedBlink_ = blink;
    presentedCursor_ = cursor;
}

}  // namespace plat::web
