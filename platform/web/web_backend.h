#pragma once
// The web backend: the screen on the page's canvas, keys from the page's key
// events, the speaker through the page's audio worklet, delays on the real
// clock. The program runs in WebAssembly on the page's only thread, so every
// wait suspends it (Asyncify) and gives the browser back its event loop: key
// events come in while it is suspended, and it resumes from a timer, an
// animation frame or a key.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/host/delay_clock.h"
#include "platform/present/calm_filter.h"
#include "platform/present/change_tracker.h"
#include "platform/present/rgba_kernels.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_sound.h"

namespace plat::web {

// What a key press asks of the page (a bit set, see WebBackend::keyDown).
inline constexpr int kKeyKeepFromBrowser = 1;
inline constexpr int kKeyToggleFullscreen = 2;

class WebBackend : public Backend {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // For the browser tests: blinking text always shown, no cursor, as
        // the replay tool's pictures are.
        bool steadyDisplay = false;
        // Calm presenting: flashes and recolourings at most 3 a second.
        bool calm = false;
    };

    WebBackend(SoundOutput& sound, Options options);
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    void attach(const Screen& screen, InputSink& input) override;
    bool canShowGraphics() override { return true; }
    void delay(std::uint32_t units) override;
    void pumpInput(Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

    // Where the program stands on its virtual clock (the session's, which the
    // page is told at each suspension); without it, 0.
    void setClock(std::function<std::uint64_t()> clock) { clock_ = std::move(clock); }
    // The page's take-over button: a watched run goes on live.
    void requestTakeOver();
    // Ends the program at its next wait (exit code 255), for the page to
    // start another run in its place.
    void requestStop();

    // A key press on the page, while the program is suspended: its codes go
    // into the keyboard buffer. Returns kKey* bits for the page.
    int keyDown(const KeyPress& press, bool repeat);

    // Calm presenting on or off from now on.
    void setCalm(bool calm);

private:
    void describeIfChanged();
    // The screen as it is to be presented at `t`: the program's, or what
    // calm presenting lets through of it.
    const Screen& screenToShow(Clock::time_point t);
    void pushKey(Key key);
    // Moves typed keys into the input buffer while it has room.
    void admitTyped();
    // Gives the browser its event loop for up to `wait`; returns early on a
    // key when `wakeOnKey`, and on the next animation frame when `wantFrame`.
    // While the page holds the program (its player away) it returns only
    // when the hold ends, with how long that was: the delay clock moves on
    // by that much, so the time away does not count.
    Clock::duration suspend(Clock::duration wait, bool wakeOnKey, bool wantFrame);
    void yieldIfLong(Clock::duration sinceLastYield);

    // The cursor as the page is to show it (it blinks it itself).
    struct CursorState {
        bool shown = false;
        int column = 0, row = 0;
        std::uint32_t rgb = 0;
        bool operator==(const CursorState&) const = default;
    };
    CursorState cursorState() const;
    bool blinkVisible(Clock::time_point t) const;
    bool pictureCurrent() const;
    bool needsPresent(Clock::time_point t) const;
    void presentIfDue(Clock::time_point t, bool ignoreRateLimit);
    // When the picture next needs the program: a present held back by the
    // frame rate, blinking text; at the latest after `longest`.
    Clock::time_point nextWake(Clock::time_point t, Clock::duration longest = kLongestSleep) const;
    void presentNow();
    // One changed rectangle of the screen into picture_.
    void convert(const Screen& screen, const present::Rect& r, bool blinkVisible);

    SoundOutput& sound_;
    Options options_;
    const Screen* screen_ = nullptr;
    InputSink* input_ = nullptr;
    const present::RgbaKernels& kernels_ = present::bestRgbaKernels();
    int pictureWidth_ = kScreenWidth;       // of the picture being converted: 640, or 720 for text
    std::vector<std::uint32_t> eightDots_;  // a text line as the font draws it, before its ninth dots
    present::ChangeTracker tracker_;
    std::vector<present::Rect> changed_;
    std::vector<int> rects_;  // changed_ for the page: x, y, w, h each
    // The picture the page shows, 640 pixels a row (RGBA bytes); text uses
    // the first 400 rows.
    std::vector<std::uint32_t> picture_;

    Clock::time_point start_ = Clock::now();
    Clock::time_point presentDue_{};  // when the next present may come (less kTimerGrain)
    Clock::time_point lastYield_ = Clock::now();
    std::uint64_t presentedGeneration_ = ~std::uint64_t{0};
    DisplayMode presentedMode_ = DisplayMode::Text;
    bool presentedBlink_ = true;
    CursorState presentedCursor_;
    std::unique_ptr<present::CalmFilter> calm_;
    std::string describedText_;  // what the page's reader was last given
    int describedColumn_ = 0, describedRow_ = 0;
    bool screenHasBlink_ = false;
    std::uint64_t blinkScannedGeneration_ = ~std::uint64_t{0};

    DelayDeadlines deadlines_;
    std::function<std::uint64_t()> clock_;
    bool stopRequested_ = false;
    // Keys typed and not yet taken: the session behind this backend decides,
    // by the program's own buffer, which of them a full keyboard loses.
    std::deque<Key> typed_;
};

}  // namespace plat::web
