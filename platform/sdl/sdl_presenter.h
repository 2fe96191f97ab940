#pragma once
// Showing the screen in an SDL window and deciding when a present is due
// (screen changed, blink and cursor phases, refresh rate).
//
// Two ways to the window:
//  - the window's own framebuffer (no GPU, or the software renderer asked
//    for): the picture is scaled and converted by FramePresenter straight
//    into the window surface at the window's real size, and only the
//    rectangles that changed are pushed to the window;
//  - an accelerated renderer: FramePresenter keeps a 640x480 picture (text
//    already stretched from 400 lines), its changed rectangles go to a
//    texture of that size and the GPU scales it into the window.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/present/calm_filter.h"
#include "platform/present/frame_presenter.h"
#include "platform/screen/screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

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

    // The look of the picture: sharp, or a CRT's (at twice the height and more).
    void setLook(present::Look look) {
        frames_.setLook(look);
        redrawNeeded_ = true;
    }

    // Calm presenting: flashes and recolourings at most 3 a second.
    void setCalm(bool calm) { calm_ = calm ? std::make_unique<present::CalmFilter>() : nullptr; }

    // The window must be drawn again at its next present, at the size it
    // really has then (exposed, resized, made full-screen or back, its
    // renderer reset).
    void invalidate() { redrawNeeded_ = true; }

    // Presents if the picture changed; at most once a refresh interval unless
    // `ignoreRateLimit`.
    void presentIfDue(Clock::time_point t, bool ignoreRateLimit);
    // Brings the window up to date with the screen at once.
    void presentNow();

    // When the picture next needs a present (a due frame, a blink or cursor
    // phase); Clock::time_point::max() when nothing is due.
    Clock::time_point nextWake(Clock::time_point t) const;

    // Whether blinking characters show at `t`.
    bool blinkVisible(Clock::time_point t) const;

    // How the window is drawn: "window surface", or the accelerated
    // renderer's name ("opengl", ...).
    std::string rendererName() const;

private:
    SdlPresenter() = default;

    bool cursorVisible(Clock::time_point t) const;
    bool needsPresent(Clock::time_point t) const;
    // The size of what the window shows, as the window system has it now.
    void drawableSize(int& width, int& height) const;
    void presentToSurface(const present::FrameInput& frame);
    void presentWithRenderer(const present::FrameInput& frame);

    SDL_Window* window_ = nullptr;
    std::string program_;
    SDL_Renderer* renderer_ = nullptr;  // only when a GPU scales the picture
    SDL_Texture* texture_ = nullptr;    // the 640x480 picture, for the GPU
    present::FramePresenter frames_;
    std::vector<std::uint32_t> picture_;     // the picture being kept up to date, when not the window's own
    SDL_Surface* pictureSurface_ = nullptr;  // picture_ as a surface, to copy into a window of another format
    int pictureWidth_ = 0, pictureHeight_ = 0;
    std::vector<SDL_Rect> rects_;                 // the changed rectangles of a present, for the window
    int drawableWidth_ = 0, drawableHeight_ = 0;  // the window's size, taken at the last invalidate()
    static constexpr auto kSizeCheckInterval = std::chrono::seconds(1);
    Clock::time_point sizeCheckedAt_{};
    bool reportedFailure_ = false;

    const Screen* screen_ = nullptr;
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
    std::unique_ptr<present::CalmFilter> calm_;  // with calm presenting
};

}  // namespace plat
