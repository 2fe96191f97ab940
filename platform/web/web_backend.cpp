#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/console/screen_text.h"
#include "platform/output/render.h"
#include "platform/platform.h"
#include "platform/present/rgba_kernels.h"
#include "platform/screen/palette.h"
#include "platform/screen/screen.h"
#include "platform/time/timing.h"

namespace plat::web {
namespace {

using namespace std::chrono_literals;

// A browser frame; presents come this far apart, on a grid that keeps
// their rate.
constexpr auto kRefreshInterval = std::chrono::microseconds(16667);
// The page's timers keep whole milliseconds and may end as much early. This
// little before a deadline counts as the deadline: waiting it out would mean yielding to the
// page again and again, each time unwinding and rewinding the program's
// stack, which took the spiral's page more CPU than its drawing. A delay
// ending that much early costs the program's pace nothing, since the next
// delay continues from the deadline (DelayDeadlines::kChainWindow).
constexpr auto kTimerGrain = 1ms;
// A program that computes or polls without waiting still lets the page
// breathe this often: keys come in, the picture shows.
constexpr auto kYieldWhilePolling = 16ms;
constexpr auto kYieldWhileWriting = 50ms;
// A program waiting for a key sleeps until one comes (the page wakes it for
// a key or Ctrl-Break), or until the picture needs to change; this only
// bounds the timer the page sets.
constexpr auto kLongestKeyWait = std::chrono::hours(1);

// clang-format off
EM_JS(void, page_present, (const void* rgba, int width, int height, const int* rects, int count), {
    Module.webHost.present(rgba, width, height, rects, count);
});
EM_JS(void, page_cursor, (int shown, int column, int row, int rgb), {
    Module.webHost.cursor(shown, column, row, rgb);
});
// Returns the milliseconds the page held the program (its player away).
EM_ASYNC_JS(double, page_suspend, (double ms, int wakeOnKey, int wantFrame, int pictureCurrent, double programClock), {
    return await Module.webHost.suspend(ms, wakeOnKey, wantFrame, pictureCurrent, programClock);
});
// The pace the player set on the page, in percent of the normal one.
EM_JS(int, page_speed, (), {
    return Module.webHost.speedPercent();
});
EM_JS(void, page_screen_text, (const char* lines, int graphics, int column, int row), {
    Module.webHost.screenText(UTF8ToString(lines), graphics, column, row);
});
// clang-format on

}  // namespace

WebBackend::WebBackend(SoundOutput& sound, Options options) : sound_(sound), options_(options) {
    setCalm(options.calm);
}

void WebBackend::setCalm(bool calm) {
    if (calm == (calm_ != nullptr)) return;
    calm_ = calm ? std::make_unique<present::CalmFilter>() : nullptr;
    presentedGeneration_ = ~std::uint64_t{0};  // the next present shows the screen anew
}

const Screen& WebBackend::screenToShow(Clock::time_point t) {
    if (!calm_) return *screen_;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t - start_).count();
    return calm_->filter(*screen_, static_cast<std::uint64_t>(micros));
}

void WebBackend::attach(const Screen& screen, InputSink& input) {
    screen_ = &screen;
    input_ = &input;
    presentedCursor_ = {true, -1, -1, 0};  // whatever the page shows of an earlier run goes
    presentNow();                          // the first picture, before the program has done anything
}

// ---- Time ----

std::uint64_t WebBackend::randomSeed() { return timeOfDaySeed(); }

void WebBackend::requestTakeOver() {
    if (input_) input_->takeOverRequested = true;
}

void WebBackend::requestStop() { stopRequested_ = true; }

void WebBackend::delay(std::uint32_t units) {
    if (stopRequested_) throw ProgramEnd{kBreakExitCode};
    deadlines_.setSpeed(page_speed());
    auto deadline = deadlines_.deadlineFor(Clock::now(), units);
    for (;;) {
        const auto t = Clock::now();
        presentIfDue(t, false);
        if (deadline - t <= kTimerGrain) break;
        const auto wake = std::min(deadline, nextWake(t));
        deadline += suspend(wake - t, false, wake < deadline && needsPresent(t));  // time held does not count
    }
    yieldIfLong(kYieldWhilePolling);  // a run of delays too short to have waited
    admitTyped();
}

void WebBackend::pumpInput(Present present) {
    if (stopRequested_) throw ProgramEnd{kBreakExitCode};
    if (present == Present::IfDue) {
        presentIfDue(Clock::now(), false);
        yieldIfLong(kYieldWhilePolling);
    } else {
        yieldIfLong(kYieldWhileWriting);
    }
    admitTyped();
}

void WebBackend::waitForInput() {
    if (stopRequested_) throw ProgramEnd{kBreakExitCode};
    presentIfDue(Clock::now(), true);
    admitTyped();
    while (input_->keys.empty() && !input_->breakRequested && !input_->takeOverRequested) {
        const auto t = Clock::now();
        presentIfDue(t, true);
        suspend(nextWake(t, kLongestKeyWait) - t, true, false);
        admitTyped();
    }
}

void WebBackend::yieldIfLong(Clock::duration sinceLastYield) {
    if (Clock::now() - lastYield_ >= sinceLastYield) suspend(0ms, false, false);
}

WebBackend::Clock::duration WebBackend::suspend(Clock::duration wait, bool wakeOnKey, bool wantFrame) {
    const double ms = std::max(0.0, std::chrono::duration<double, std::milli>(wait).count());
    const double heldMs =
        page_suspend(ms, wakeOnKey, wantFrame, pictureCurrent(), clock_ ? static_cast<double>(clock_()) : 0.0);
    lastYield_ = Clock::now();
    if (stopRequested_) throw ProgramEnd{kBreakExitCode};
    const auto held = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(heldMs));
    deadlines_.postpone(held);
    return held;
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
            break;
        case Kind::ToggleFullscreen:
            if (!repeat) result |= kKeyToggleFullscreen;
            break;
        case Kind::Screenshot:
        case Kind::TakeOver:
        case Kind::None:
            break;
    }
    return result;
}

void WebBackend::pushKey(Key key) {
    if (!input_) return;
    // Past a few buffers' worth a key is lost at once (the program is stuck).
    constexpr std::size_t kMostTyped = 64;
    if (typed_.size() >= kMostTyped) {
        beep();
        return;
    }
    typed_.push_back(key);
    admitTyped();
}

void WebBackend::admitTyped() {
    while (!typed_.empty() && input_->keys.push(typed_.front())) typed_.pop_front();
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
    return options_.steadyDisplay || (t - start_) / kTextBlinkHalfPeriod % 2 == 0;
}

bool WebBackend::pictureCurrent() const {
    return screen_ && screen_->generation == presentedGeneration_ && screen_->mode == presentedMode_;
}

WebBackend::CursorState WebBackend::cursorState() const {
    // The cursor shows in text mode, as an underline in its cell's colour;
    // the replay's pictures have none.
    if (screen_->mode != DisplayMode::Text || options_.steadyDisplay) return {};
    const auto& cell = screen_->text.at(screen_->cursorColumn, screen_->cursorRow);
    return {true, screen_->cursorColumn, screen_->cursorRow, colourToRgb(foregroundOf(cell.attribute))};
}

bool WebBackend::needsPresent(Clock::time_point t) const {
    if (!pictureCurrent() || cursorState() != presentedCursor_) return true;
    if (calm_ && calm_->holding()) return true;  // a held change may show by now
    return screen_->mode == DisplayMode::Text && screenHasBlink_ && blinkVisible(t) != presentedBlink_;
}

void WebBackend::presentIfDue(Clock::time_point t, bool ignoreRateLimit) {
    if (screen_->generation != blinkScannedGeneration_) {
        blinkScannedGeneration_ = screen_->generation;
        screenHasBlink_ = std::any_of(screen_->text.cells.begin(), screen_->text.cells.end(),
                                      [](const TextCell& c) { return blinks(c.attribute); });
    }
    if (!needsPresent(t)) return;
    if (!ignoreRateLimit && t < presentDue_ - kTimerGrain) return;
    presentNow();
}

WebBackend::Clock::time_point WebBackend::nextWake(Clock::time_point t, Clock::duration longest) const {
    auto wake = t + longest;
    if (needsPresent(t)) wake = std::min(wake, presentDue_);
    if (screen_->mode == DisplayMode::Text && screenHasBlink_ && !options_.steadyDisplay) {
        wake = std::min(wake, start_ + ((t - start_) / kTextBlinkHalfPeriod + 1) * kTextBlinkHalfPeriod);
    }
    return wake;
}

void WebBackend::presentNow() {
    const auto t = Clock::now();
    const bool blink = blinkVisible(t);
    const bool held = calm_ && calm_->holding();
    if (!pictureCurrent() || blink != presentedBlink_ || held) {
        // Only what changed on the screen is converted, straight into the
        // canvas's byte order, and only that goes to the page.
        const Screen& shown = screenToShow(t);
        tracker_.track(present::FrameInput{&shown, blink, false}, changed_);
        const bool text = screen_->mode == DisplayMode::Text;
        const int height = text ? kTextPixelHeight : kScreenHeight;
        const int width = text ? kTextPixelWidth : kScreenWidth;
        pictureWidth_ = width;
        picture_.resize(static_cast<std::size_t>(kTextPixelWidth) * kScreenHeight);
        rects_.clear();
        for (const present::Rect& r : changed_) {
            convert(shown, r, blink);
            rects_.insert(rects_.end(), {r.x, r.y, r.w, r.h});
        }
        if (!changed_.empty()) {
            page_present(picture_.data(), width, height, rects_.data(), static_cast<int>(changed_.size()));
        }
    }
    const CursorState cursor = cursorState();
    if (cursor != presentedCursor_) {
        page_cursor(cursor.shown, cursor.column, cursor.row, static_cast<int>(cursor.rgb));
    }

    describeIfChanged();

    // Presents within a timer's grain of their due time keep to the grid;
    // any other (late, or asked for at once) starts it anew.
    const bool onGrid = t >= presentDue_ - kTimerGrain && t < presentDue_ + kTimerGrain;
    presentDue_ = (onGrid ? presentDue_ : t) + kRefreshInterval;
    presentedGeneration_ = screen_->generation;
    presentedMode_ = screen_->mode;
    presentedBlink_ = blink;
    presentedCursor_ = cursor;
}

// The page keeps the screen as text for screen readers: it is told when the
// words on it or the cursor's place change (not on a blink or a recolouring).
void WebBackend::describeIfChanged() {
    const bool graphics = screen_->mode == DisplayMode::Graphics;
    const int column = graphics ? 0 : screen_->cursorColumn, row = graphics ? 0 : screen_->cursorRow;
    const bool sameScreen = screen_->generation == presentedGeneration_ && screen_->mode == presentedMode_;
    if (sameScreen && !describedText_.empty() && column == describedColumn_ && row == describedRow_) return;
    std::string text;
    for (const auto& line : readableLines(*screen_)) text += line + '\n';
    if (text == describedText_ && column == describedColumn_ && row == describedRow_) return;
    describedText_ = std::move(text);
    describedColumn_ = column;
    describedRow_ = row;
    page_screen_text(describedText_.c_str(), graphics, column, row);
}

void WebBackend::convert(const Screen& screen, const present::Rect& r, bool blinkVisible) {
    const auto pitch = static_cast<std::size_t>(pictureWidth_);
    std::uint32_t* rows = picture_.data() + r.x;
    if (screen.mode == DisplayMode::Graphics) {
        const std::uint8_t* src = screen.graphics.pixels.data() + r.x;
        for (int y = r.y; y < r.y + r.h; ++y) {
            kernels_.indexRow(src + static_cast<std::size_t>(y) * kScreenWidth, r.w,
                              rows + static_cast<std::size_t>(y) * pitch);
        }
        return;
    }
    // Text rectangles cover whole cells: the font's eight dots by the
    // kernel, then the ninth (the background, or the eighth again for the
    // line-drawing codes).
    const int n = r.w / kTextCellWidth;
    eightDots_.resize(static_cast<std::size_t>(n) * 8);
    for (int y = r.y; y < r.y + r.h; ++y) {
        const TextCell* cells = screen.text.cells.data() + (y / kTextCellHeight) * kTextColumns + r.x / kTextCellWidth;
        kernels_.textRow(cells, n, y % kTextCellHeight, blinkVisible, eightDots_.data());
        std::uint32_t* out = rows + static_cast<std::size_t>(y) * pitch;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t* eight = eightDots_.data() + static_cast<std::ptrdiff_t>(i) * 8;
            out = std::copy_n(eight, 8, out);
            *out++ =
                repeatsEighthDot(cells[i].code) ? eight[7] : present::kRgbaPalette[backgroundOf(cells[i].attribute)];
        }
    }
}

}  // namespace plat::web
