#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/palette.h"
#include "platform/render.h"

namespace plat {
namespace {

// A VGA text screen toggles blinking characters every 16 frames and the
// cursor every 8 (at 70 frames a second).
constexpr auto kBlinkHalfPeriod = std::chrono::microseconds(228571);
constexpr auto kCursorHalfPeriod = std::chrono::microseconds(114286);

// Software OpenGL (Mesa's llvmpipe and friends) is slower than SDL's own
// software renderer drawing straight into the window.
bool rendererIsSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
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
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

// The largest 4:3 rectangle centred in a width x height output.
SDL_Rect fitFourByThree(int width, int height) {
    SDL_Rect r{};
    if (width * 3 >= height * 4) {
        r.h = height;
        r.w = height * 4 / 3;
    } else {
        r.w = width;
        r.h = width * 3 / 4;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::create(SDL_Window* window, const std::string& program) {
    std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        presenter->refreshInterval_ =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / mode.refresh_rate));
    }

    SDL_Renderer* renderer = nullptr;
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        renderer = SDL_CreateRenderer(window, -1, 0);  // the user's choice
    } else {
        if (haveGpu()) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && rendererIsSoftwareGl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (!renderer) {
            // Draw straight into the window's own X11/Wayland framebuffer.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    presenter->renderer_ = renderer;
    if (!renderer) {
        std::fprintf(stderr, "%s: cannot draw in the window: %s\n", program.c_str(), SDL_GetError());
        return nullptr;
    }
    // 0x00RRGGBB, as the screen is rendered and as X11 windows store it.
    presenter->texture_ =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (!presenter->texture_) {
        std::fprintf(stderr, "%s: cannot draw in the window: %s\n", program.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(presenter->texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(presenter->texture_, SDL_ScaleModeNearest);
    return presenter;
}

SdlPresenter::~SdlPresenter() {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

std::string SdlPresenter::rendererName() const {
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

bool SdlPresenter::blinkVisible(Clock::time_point t) const { return (t - start_) / kBlinkHalfPeriod % 2 == 0; }

bool SdlPresenter::cursorVisible(Clock::time_point t) const { return (t - start_) / kCursorHalfPeriod % 2 == 0; }

bool SdlPresenter::needsPresent(Clock::time_point t) const {
    if (redrawNeeded_ || screen_->generation != presentedGeneration_ || screen_->mode != presentedMode_) return true;
    if (screen_->mode != DisplayMode::Text) return false;
    return cursorVisible(t) != presentedCursor_ || (screenHasBlink_ && blinkVisible(t) != presentedBlink_);
}

void SdlPresenter::presentIfDue(Clock::time_point t, bool ignoreRateLimit) {
    if (screen_->generation != blinkScannedGeneration_) {
        blinkScannedGeneration_ = screen_->generation;
        screenHasBlink_ = std::any_of(screen_->text.cells.begin(), screen_->text.cells.end(),
                                      [](const TextCell& c) { return blinks(c.attribute); });
    }
    if (!needsPresent(t)) return;
    if (!ignoreRateLimit && t - lastPresent_ < refreshInterval_) return;
    presentNow();
}

SdlPresenter::Clock::time_point SdlPresenter::nextWake(Clock::time_point t) const {
    auto wake = Clock::time_point::max();
    if (needsPresent(t)) wake = lastPresent_ + refreshInterval_;
    if (screen_->mode == DisplayMode::Text) {
        const auto sinceStart = t - start_;
        const auto nextCursor = start_ + (sinceStart / kCursorHalfPeriod + 1) * kCursorHalfPeriod;
        wake = std::min(wake, nextCursor);
        if (screenHasBlink_) wake = std::min(wake, start_ + (sinceStart / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod);
    }
    return wake;
}

void SdlPresenter::drawCursor(std::uint32_t* pixels, int pitchPixels) {
    // An underline in the cell's foreground colour on the cell's two lowest lines.
    const auto& cell = screen_->text.at(screen_->cursorColumn, screen_->cursorRow);
    const std::uint32_t colour = colourToRgb(foregroundOf(cell.attribute));
    const int x0 = (screen_->cursorColumn - 1) * 8;
    const int y0 = (screen_->cursorRow - 1) * 16;
    for (int y = y0 + 14; y < y0 + 16; ++y) std::fill_n(pixels + y * pitchPixels + x0, 8, colour);
}

void SdlPresenter::presentNow() {
    const auto t = Clock::now();
    const bool blink = blinkVisible(t);
    const bool cursor = cursorVisible(t);
    const bool text = screen_->mode == DisplayMode::Text;
    const int width = text ? kTextPixelWidth : kScreenWidth;
    const int height = text ? kTextPixelHeight : kScreenHeight;
    const SDL_Rect source{0, 0, width, height};

    // Render straight into the texture: a copy through SDL_UpdateTexture costs more than the rendering.
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &source, &locked, &pitch) == 0) {
        const bool packed = pitch == width * static_cast<int>(sizeof(std::uint32_t));
        pixels_.resize(static_cast<std::size_t>(width * height));
        std::uint32_t* out = packed ? static_cast<std::uint32_t*>(locked) : pixels_.data();
        if (text) {
            renderText(screen_->text, blink, out);
            if (cursor) drawCursor(out, width);
        } else {
            renderGraphics(screen_->graphics, out);
        }
        if (!packed) {
            for (int y = 0; y < height; ++y) {
                std::memcpy(static_cast<std::uint8_t*>(locked) + y * pitch, out + y * width,
                            static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            }
        }
        SDL_UnlockTexture(texture_);
    }

    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const SDL_Rect target = fitFourByThree(outputWidth, outputHeight);
    if (target.w != outputWidth || target.h != outputHeight) {  // black bars around the picture
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }

    const bool wholeMultiple = target.w % width == 0 && target.h % height == 0 && target.w / width == target.h / height;
    if (wholeMultiple) {
        SDL_RenderCopy(renderer_, texture_, &source, &target);
    } else {
        // Sharp but even pixels: enlarge each way by a whole factor with
        // nearest neighbours, then take the last, fractional step smoothly.
        const int w = width * std::max(1, (target.w + width - 1) / width);
        const int h = height * std::max(1, (target.h + height - 1) / height);
        if (!scaled_ || scaledWidth_ != w || scaledHeight_ != h) {
            if (scaled_) SDL_DestroyTexture(scaled_);
            scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
            scaledWidth_ = w;
            scaledHeight_ = h;
            if (scaled_) {
                SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
            }
        }
        if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
            SDL_RenderCopy(renderer_, texture_, &source, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
        } else {
            SDL_RenderCopy(renderer_, texture_, &source, &target);
        }
    }
    SDL_RenderPresent(renderer_);

    lastPresent_ = t;
    presentedGeneration_ = screen_->generation;
    presentedMode_ = screen_->mode;
    presentedBlink_ = blink;
    presentedCursor_ = cursor;
    redrawNeeded_ = false;
}

}  // namespace plat
