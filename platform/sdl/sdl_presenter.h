#pragma once
// Showing the screen in an SDL window: the renderer, rendering the screen
// into a texture, scaling it to the window at 4:3, and deciding when a
// present is due (screen changed, blink and cursor phases, refresh rate).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace plat {

class SdlPresenter {
public:
    using Clock = std::chrono::steady_clock;

    // A presenter drawing into `window`; nullptr (after a message on stderr
    // naming `program`) when the window cannot be drawn in.
    static std::unique_ptr<SdlPresenter> create(SDL_Window* window, const std::string& program);
    ~SdlPresenter();
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // The screen to show from now on; it outlives the presenter's use of it.
    void attach(const Screen& screen) { screen_ = &screen; }

    // The window must be drawn again at its next present (exposed, resized,
    // its renderer reset).
    void invalidate() { redrawNeeded_ = true; }

    // Presents if the picture changed; at most once a refresh interval unless
    // `ignoreRateLimit`.
    void presentIfDue(Clock::time_point t, bool ignoreRateLimit);
    // Renders and shows the screen at once, changed or not.
    void presentNow();

    // When the picture next needs a present (a due frame, a blink or cursor
    // phase); Clock::time_point::max() when nothing is due.
    Clock::time_point nextWake(Clock::time_point t) const;

    // Whether blinking characters show at `t`.
    bool blinkVisible(Clock::time_point t) const;

    // The renderer in use ("software", "opengl", ...).
    std::string rendererName() const;

private:
    SdlPresenter() = default;

    bool cursorVisible(Clock::time_point t) const;
    bool needsPresent(Clock::time_point t) const;
    void drawCursor(std::uint32_t* pixels, int pitchPixels);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the screen at 1:1, streaming
    SDL_Texture* scaled_ = nullptr;   // the screen at a whole multiple, for the smooth last step
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;

    const Screen* screen_ = nullptr;
    std::vector<std::uint32_t> pixels_;  // for a texture whose rows are not packed

    Clock::time_point start_ = Clock::now();
    Clock::duration refreshInterval_ = std::chrono::microseconds(16667);
    Clock::time_point lastPresent_{};
    std::uint64_t presentedGeneration_ = ~std::uint64_t{0};
    bool presentedBlink_ = true;
    bool presentedCursor_ = true;
    DisplayMode presentedMode_ = DisplayMode::Text;
    bool screenHasBlink_ = false;
    std::uint64_t blinkScannedGeneration_ = ~std::uint64_t{0};
    bool redrawNeeded_ = true;
};

}  // namespace plat
