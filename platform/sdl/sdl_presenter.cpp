/*
 * Turns the attached screen into pixels in an SDL window and works out when the next drawing is
 * due. create() picks one of two paths for the presenter's whole life: with a renderer, changed
 * rectangles go through a texture; without one, they go into the window surface. presentIfDue()
 * asks needsPresent() and the refresh interval before calling presentNow(), which settles the
 * size, draws by the chosen path and records what was shown. needsPresent() compares against that
 * record, and nextWake() builds on it. attach() must come before presentIfDue() and nextWake(),
 * since both dereference the screen.
 */
#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/output/render.h"
#include "platform/present/scale_plan.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/time/timing.h"

namespace plat {
namespace {

// Software OpenGL (Mesa's llvmpipe and friends) is slower than SDL's own
// software renderer drawing straight into the window.
bool rendererIsSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // Matching six characters takes in "opengl" as well as names such as "opengles2"; a renderer
    // of another kind never reaches the GL lookup below.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    const std::string gl(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (gl.find(soft) != std::string::npos) return true;
    }
    return false;
}

// Without a GPU render node OpenGL can only be a software rasterizer: no
// need to start one up just to find that out.
bool haveGpu() {
    // With the error code passed in, a missing /dev/dri gives an empty iteration instead of an
    // exception, so the answer is then false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        // rfind from position 0 is a prefix test: "renderD128" counts, "card0" does not.
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::create(SDL_Window* window, const std::string& program) {
    // The constructor is private, so make_unique cannot reach it. Each early return below lets the
    // destructor release whatever the presenter already holds.
    std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
    presenter->window_ = window;
    presenter->program_ = program;
    SDL_DisplayMode mode{};
    // A rate of 60 gives about 16.67 ms. A failed query or a rate of 0 keeps the member's default
    // interval, which also avoids dividing by zero.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        presenter->refreshInterval_ =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / mode.refresh_rate));
    }

    // A renderer only where a GPU does the scaling: the user's choice of one,
    // or an accelerated one that is not OpenGL drawn by the CPU.
    SDL_Renderer* renderer = nullptr;
    // Three cases: a driver named by the hint is tried without asking for a GPU, "software" skips
    // the renderer, and no hint tries one only if haveGpu() agrees. A renderer that fails to open
    // leaves the pointer null and falls through to the window surface.
    const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (wanted && SDL_strcasecmp(wanted, "software") != 0) {
        renderer = SDL_CreateRenderer(window, -1, 0);
    } else if (!wanted && haveGpu()) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && rendererIsSoftwareGl(renderer)) {
            // It has to go before the surface path is taken: SDL does not allow a window surface
            // and a renderer on the same window.
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (renderer) {
        // Handed over before the texture is made, so that a failure there still destroys the
        // renderer.
        presenter->renderer_ = renderer;
        // 0x00RRGGBB, as the picture is drawn.
        presenter->texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                kScreenWidth, kScreenHeight);
        if (!presenter->texture_) {
            std::fprintf(stderr, "%s: cannot draw in the window: %s\n", program.c_str(), SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(presenter->texture_, SDL_BLENDMODE_NONE);
        presenter->picture_.assign(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0);
        return presenter;
    }
    // The window's own X11/Wayland framebuffer, not one emulated through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a test that a surface can be had. The pointer is not kept, because a resize makes SDL
    // replace the surface; presentToSurface() fetches it each time.
    if (!SDL_GetWindowSurface(window)) {
        std::fprintf(stderr, "%s: cannot draw in the window: %s\n", program.c_str(), SDL_GetError());
        return nullptr;
    }
    return presenter;
}

// The surface only borrows the pixels of picture_, and the texture belongs to the renderer, hence
// this order. The window is left to the caller.
SdlPresenter::~SdlPresenter() {
    if (pictureSurface_) SDL_FreeSurface(pictureSurface_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

std::string SdlPresenter::rendererName() const {
    SDL_RendererInfo info{};
    if (!renderer_) return "window surface";
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

// Counts whole half periods since start_, and even counts are visible: 3.4 half periods give 3,
// hidden; 4.1 give 4, visible.
bool SdlPresenter::blinkVisible(Clock::time_point t) const { return (t - start_) / kTextBlinkHalfPeriod % 2 == 0; }

bool SdlPresenter::cursorVisible(Clock::time_point t) const { return (t - start_) / kCursorBlinkHalfPeriod % 2 == 0; }

// Blink phases matter only in text mode, and that of characters only if some cell blinks, so a
// still screen causes no redraws.
bool SdlPresenter::needsPresent(Clock::time_point t) const {
    if (redrawNeeded_ || screen_->generation != presentedGeneration_ || screen_->mode != presentedMode_) return true;
    if (calm_ && calm_->holding()) return true;  // a held change may show by now
    if (screen_->mode != DisplayMode::Text) return false;
    return cursorVisible(t) != presentedCursor_ || (screenHasBlink_ && blinkVisible(t) != presentedBlink_);
}

void SdlPresenter::presentIfDue(Clock::time_point t, bool ignoreRateLimit) {
    // The cells are scanned once per generation. needsPresent() and nextWake() read the cached
    // result, so this comes before the test below.
    if (screen_->generation != blinkScannedGeneration_) {
        blinkScannedGeneration_ = screen_->generation;
        screenHasBlink_ = std::any_of(screen_->text.cells.begin(), screen_->text.cells.end(),
                                      [](const TextCell& c) { return blinks(c.attribute); });
    }
    if (!needsPresent(t)) return;
    // Nothing is lost by returning here: the presented state stays as it was, so a later call
    // finds the change still due.
    if (!ignoreRateLimit && t - lastPresent_ < refreshInterval_) return;
    presentNow();
}

// The result may lie in the past, which means a present is due already.
SdlPresenter::Clock::time_point SdlPresenter::nextWake(Clock::time_point t) const {
    auto wake = Clock::time_point::max();
    if (needsPresent(t)) wake = lastPresent_ + refreshInterval_;
    if (screen_->mode == DisplayMode::Text) {
        const auto sinceStart = t - start_;
        // The next phase boundary strictly after t: at 3.4 half periods it is the 4th, at exactly
        // 4 it is the 5th.
        const auto nextCursor = start_ + (sinceStart / kCursorBlinkHalfPeriod + 1) * kCursorBlinkHalfPeriod;
        wake = std::min(wake, nextCursor);
        if (screenHasBlink_)
            wake = std::min(wake, start_ + (sinceStart / kTextBlinkHalfPeriod + 1) * kTextBlinkHalfPeriod);
    }
    return wake;
}

void SdlPresenter::drawableSize(int& width, int& height) const {
    // SDL's idea of the size can be wrong: without a window manager its full
    // screen sets the size of the screen while the window stays as it was.
    if (x11::windowSize(window_, width, height)) return;
    if (renderer_ && SDL_GetRendererOutputSize(renderer_, &width, &height) == 0) return;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
}

void SdlPresenter::presentNow() {
    if (!screen_) return;
    const auto t = Clock::now();
    const Screen* shown = screen_;
    if (calm_) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t - start_).count();
        // The filter replaces only what is drawn; the generation and mode recorded below are those
        // of the real screen.
        shown = &calm_->filter(*screen_, static_cast<std::uint64_t>(micros));
    }
    present::FrameInput frame{shown, blinkVisible(t), cursorVisible(t)};
    // Besides after every size or state event, the size is looked at now
    // and then: a window manager may resize a window after SDL has already
    // announced the size it asked for, and then no event follows.
    if (!redrawNeeded_ && t - sizeCheckedAt_ >= kSizeCheckInterval) {
        int width = 0, height = 0;
        drawableSize(width, height);
        redrawNeeded_ = width != drawableWidth_ || height != drawableHeight_;
        sizeCheckedAt_ = t;
    }
    if (redrawNeeded_) {
        // Done before drawing because both paths read these members, the renderer path as a
        // fallback.
        drawableSize(drawableWidth_, drawableHeight_);
        sizeCheckedAt_ = t;
        frames_.invalidate();
    }
    if (renderer_) {
        presentWithRenderer(frame);
    } else {
        presentToSurface(frame);
    }
    lastPresent_ = t;
    presentedGeneration_ = screen_->generation;
    presentedMode_ = screen_->mode;
    presentedBlink_ = frame.blinkVisible;
    presentedCursor_ = frame.cursorVisible;
    // Cleared last, since presentWithRenderer() still reads it to decide whether an unchanged
    // picture must be shown again.
    redrawNeeded_ = false;
}

namespace {

SDL_Rect toSdl(const present::Rect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

}  // namespace

void SdlPresenter::presentToSurface(const present::FrameInput& frame) {
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (!window) {
        if (!reportedFailure_)
            std::fprintf(stderr, "%s: cannot draw in the window: %s\n", program_.c_str(), SDL_GetError());
        reportedFailure_ = true;
        return;
    }
    // The part of the surface the window shows.
    const int width = std::min(drawableWidth_, window->w);
    const int height = std::min(drawableHeight_, window->h);
    if (width <= 0 || height <= 0) return;
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
    const bool direct = window->format->format == SDL_PIXELFORMAT_RGB888;
    present::Surface target;
    if (direct) {
        // The pitch is in bytes and the target wants pixels: 2560 becomes 640. It may exceed the
        // width where rows are padded.
        target = {static_cast<std::uint32_t*>(window->pixels), width, height, window->pitch / 4};
    } else {
        // Drawn apart and copied over in the window's format.
        if (!pictureSurface_ || pictureWidth_ != width || pictureHeight_ != height) {
            // Freed before picture_ is reassigned, which may move the pixels this surface points
            // to.
            if (pictureSurface_) SDL_FreeSurface(pictureSurface_);
            picture_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            pictureSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(picture_.data(), width, height, 32, width * 4,
                                                                 SDL_PIXELFORMAT_RGB888);
            pictureWidth_ = width;
            pictureHeight_ = height;
        }
        target = {picture_.data(), width, height, width};
    }
    const std::vector<present::Rect>& changed = frames_.update(frame, target);
    std::vector<SDL_Rect>& rects = rects_;
    rects.clear();
    for (const present::Rect& r : changed) {
        SDL_Rect rect = toSdl(r);
        if (!direct && pictureSurface_) {
            // SDL writes the clipped result back into the destination rectangle, so a copy is
            // passed and rect stays intact for the update list.
            SDL_Rect to = rect;
            SDL_BlitSurface(pictureSurface_, &rect, window, &to);
        }
        rects.push_back(rect);
    }
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlPresenter::presentWithRenderer(const present::FrameInput& frame) {
    const present::Surface target{picture_.data(), kScreenWidth, kScreenHeight, kScreenWidth};
    const std::vector<present::Rect>& changed = frames_.update(frame, target);
    // An exposed or resized window needs the texture drawn again even when no pixel of it changed.
    if (changed.empty() && !redrawNeeded_) return;
    for (const present::Rect& r : changed) {
        const SDL_Rect rect = toSdl(r);
        // The pointer is to the rectangle's top left pixel, and the pitch is that of the whole
        // picture: for x 8, y 16 the offset is 16 * 640 + 8 = 10248 pixels, with rows 2560 bytes
        // apart.
        SDL_UpdateTexture(texture_, &rect, picture_.data() + static_cast<std::ptrdiff_t>(r.y) * kScreenWidth + r.x,
                          kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
    }
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
        width = drawableWidth_;
        height = drawableHeight_;
    }
    const SDL_Rect fit = toSdl(present::fitFourByThree(width, height));
    // Sharp at a whole multiple, smooth between.
    const bool whole = fit.w % kScreenWidth == 0 && fit.w / kScreenWidth == fit.h / kScreenHeight;
    // A fit of 1280x960 is twice 640x480 both ways and stays sharp; 800x600 leaves a remainder of
    // 160 and is smoothed.
    SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The whole frame is rebuilt each time, as SDL does not promise that the last one survives a
    // present; the black also fills the bars beside the fitted picture.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &fit);
    SDL_RenderPresent(renderer_);
}

}  // namespace plat
