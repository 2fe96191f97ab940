#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/render.h"
#include "platform/timing.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

// A VGA text screen toggles blinking characters every 16 frames and the
// cursor every 8 (at 70 frames a second).
constexpr auto kBlinkHalfPeriod = std::chrono::microseconds(228571);
constexpr auto kCursorHalfPeriod = std::chrono::microseconds(114286);
// Longest sleep between looks at the clock while nothing is due, so that
// signals are noticed promptly.
constexpr auto kLongestSleep = 250ms;

bool explicitlyRequested(const char* driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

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

keymap::HostKey hostKeyOf(const SDL_Keysym& keysym, bool numLock) {
    using keymap::HostKey;
    switch (keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return HostKey::Enter;
        case SDL_SCANCODE_ESCAPE:
            return HostKey::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return HostKey::Backspace;
        case SDL_SCANCODE_TAB:
            return HostKey::Tab;
        case SDL_SCANCODE_SPACE:
            return HostKey::Space;
        case SDL_SCANCODE_UP:
            return HostKey::Up;
        case SDL_SCANCODE_DOWN:
            return HostKey::Down;
        case SDL_SCANCODE_LEFT:
            return HostKey::Left;
        case SDL_SCANCODE_RIGHT:
            return HostKey::Right;
        case SDL_SCANCODE_HOME:
            return HostKey::Home;
        case SDL_SCANCODE_END:
            return HostKey::End;
        case SDL_SCANCODE_PAGEUP:
            return HostKey::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return HostKey::PageDown;
        case SDL_SCANCODE_INSERT:
            return HostKey::Insert;
        case SDL_SCANCODE_DELETE:
            return HostKey::Delete;
        case SDL_SCANCODE_PAUSE:
            return HostKey::Pause;
        default:
            break;
    }
    if (keysym.scancode >= SDL_SCANCODE_F1 && keysym.scancode <= SDL_SCANCODE_F12) {
        return static_cast<HostKey>(static_cast<int>(HostKey::F1) + (keysym.scancode - SDL_SCANCODE_F1));
    }
    // The keypad's digits type digits with Num Lock on (through text input)
    // and are the cursor block with it off.
    if (!numLock) {
        switch (keysym.scancode) {
            case SDL_SCANCODE_KP_7:
                return HostKey::Home;
            case SDL_SCANCODE_KP_8:
                return HostKey::Up;
            case SDL_SCANCODE_KP_9:
                return HostKey::PageUp;
            case SDL_SCANCODE_KP_4:
                return HostKey::Left;
            case SDL_SCANCODE_KP_5:
                return HostKey::KeypadCentre;
            case SDL_SCANCODE_KP_6:
                return HostKey::Right;
            case SDL_SCANCODE_KP_1:
                return HostKey::End;
            case SDL_SCANCODE_KP_2:
                return HostKey::Down;
            case SDL_SCANCODE_KP_3:
                return HostKey::PageDown;
            case SDL_SCANCODE_KP_0:
                return HostKey::Insert;
            case SDL_SCANCODE_KP_PERIOD:
                return HostKey::Delete;
            default:
                break;
        }
    }
    return HostKey::Character;
}

// The unshifted character of a character key in the user's layout; for
// layouts whose letter and digit keys give other characters, the key's place
// on a US keyboard (so Alt+1 stays Alt+1 on a French keyboard).
char32_t symbolOf(const SDL_Keysym& keysym) {
    if (keysym.sym >= 32 && keysym.sym < 127) return static_cast<char32_t>(keysym.sym);
    if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
        return static_cast<char32_t>('a' + (keysym.scancode - SDL_SCANCODE_A));
    }
    if (keysym.scancode >= SDL_SCANCODE_1 && keysym.scancode <= SDL_SCANCODE_9) {
        return static_cast<char32_t>('1' + (keysym.scancode - SDL_SCANCODE_1));
    }
    if (keysym.scancode == SDL_SCANCODE_0) return '0';
    return 0;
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

// ---- Opening ----

std::unique_ptr<SdlBackend> SdlBackend::open(std::string_view title) {
    const bool displayNamed = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool headlessAsked = explicitlyRequested("offscreen") || explicitlyRequested("dummy");
    if (!displayNamed && !headlessAsked) return nullptr;
    // A break and a closed window are handled here, not turned into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = !driver || SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
    if (headless && !(driver && explicitlyRequested(driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<SdlBackend> backend(new SdlBackend(std::string(title)));
    if (!backend->createWindow()) return nullptr;
    return backend;
}

SdlBackend::SdlBackend(std::string title) : title_(std::move(title)) {}

bool SdlBackend::createWindow() {
    // The window's natural size is the largest whole multiple of 640x480
    // that leaves some room on the desktop.
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = std::max(1, std::min(usable.w * 9 / 10 / kScreenWidth, usable.h * 9 / 10 / kScreenHeight));
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        refreshInterval_ =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / mode.refresh_rate));
    }
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                               kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", title_.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);

    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);  // the user's choice
    } else {
        if (haveGpu()) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ && rendererIsSoftwareGl(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (!renderer_) {
            // Draw straight into the window's own X11/Wayland framebuffer.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!renderer_) {
        std::fprintf(stderr, "%s: cannot draw in the window: %s\n", title_.c_str(), SDL_GetError());
        return false;
    }
    // 0x00RRGGBB, as the screen is rendered and as X11 windows store it.
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (!texture_) {
        std::fprintf(stderr, "%s: cannot draw in the window: %s\n", title_.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_StartTextInput();
    return true;
}

SdlBackend::~SdlBackend() {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::attach(const Screen& screen, InputSink& input) {
    screen_ = &screen;
    input_ = &input;
    presentNow();  // the first picture, before the program has done anything
}

std::string SdlBackend::rendererName() const {
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

// ---- Time ----

std::uint64_t SdlBackend::randomSeed() { return timeOfDaySeed(); }

void SdlBackend::delay(std::uint32_t units) {
    const auto deadline = deadlines_.deadlineFor(Clock::now(), units);
    for (;;) {
        pumpEvents();
        const auto t = Clock::now();
        presentIfDue(t, false);
        if (t >= deadline) return;
        sleepUntil(std::min(deadline, nextWake(t)));
    }
}

void SdlBackend::pumpInput(Present present) {
    pumpEvents();
    if (present == Present::IfDue) presentIfDue(Clock::now(), false);
}

void SdlBackend::waitForInput() {
    pumpEvents();
    presentIfDue(Clock::now(), true);
    while (input_->keys.empty() && !input_->breakRequested) {
        const auto t = Clock::now();
        presentIfDue(t, true);
        sleepUntil(nextWake(t));
        pumpEvents();
    }
}

void SdlBackend::sleepUntil(Clock::time_point wake) {
    const auto remaining = wake - Clock::now();
    if (remaining <= 0ns) return;
    if (remaining > 2ms) {
        // Sleeps in the event wait, so a key press ends it early. SDL counts
        // whole milliseconds; the last one is slept precisely below.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining - 1ms).count();
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
        return;
    }
    std::this_thread::sleep_until(wake);
}

// ---- Input ----

void SdlBackend::pumpEvents() {
    signals_.check(*input_);
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void SdlBackend::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramEnd{255};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw ProgramEnd{255};
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    redrawNeeded_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            redrawNeeded_ = true;
            break;
        case SDL_KEYDOWN:
            handleKeyDown(event.key);
            break;
        case SDL_TEXTINPUT:
            handleText(event.text.text);
            break;
        default:
            break;
    }
}

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    using Kind = keymap::KeyAction::Kind;
    const auto mod = key.keysym.mod;
    const auto hostKey = hostKeyOf(key.keysym, (mod & KMOD_NUM) != 0);
    const bool characterKey = hostKey == keymap::HostKey::Character || hostKey == keymap::HostKey::Space;
    keymap::Modifiers mods;
    mods.shift = (mod & KMOD_SHIFT) != 0;
    mods.ctrl = (mod & KMOD_CTRL) != 0;
    // Right Alt is AltGr on many layouts: on a character key it types the
    // layout's character (through text input) rather than an Alt code.
    mods.alt = (mod & KMOD_LALT) != 0 || (!characterKey && (mod & KMOD_RALT) != 0);

    const auto action = keymap::translateKey(hostKey, symbolOf(key.keysym), mods);
    dropNextText_ = keymap::keyPressOverridesText(mods);
    switch (action.kind) {
        case Kind::Deliver:
            pushKey(action.key);
            break;
        case Kind::Break:
            input_->breakRequested = true;
            break;
        case Kind::Screenshot:
            if (!key.repeat) saveScreenshot();
            break;
        case Kind::ToggleFullscreen:
            if (!key.repeat) toggleFullscreen();
            break;
        case Kind::FromText:
        case Kind::None:
            break;
    }
}

void SdlBackend::handleText(const char* text) {
    if (dropNextText_) {
        dropNextText_ = false;
        return;
    }
    for (std::uint8_t code : keymap::textToCodes(text)) pushKey(Key::character(code));
}

void SdlBackend::pushKey(Key key) {
    if (!input_->keys.push(key)) beep();  // a full buffer drops the key, as a PC does
}

// ---- Sound ----

void SdlBackend::setSpeakerTone(std::uint16_t hz) { audio_.setTone(hz == 0 ? 0.0 : speakerFrequencyHz(hz)); }

void SdlBackend::beep() { audio_.beep(); }

void SdlBackend::endProgram(int /*exitCode*/) {
    audio_.setTone(0);
    if (screen_) presentIfDue(Clock::now(), true);
}

// ---- Presenting ----

bool SdlBackend::blinkVisible(Clock::time_point t) const { return (t - start_) / kBlinkHalfPeriod % 2 == 0; }

bool SdlBackend::cursorVisible(Clock::time_point t) const { return (t - start_) / kCursorHalfPeriod % 2 == 0; }

bool SdlBackend::needsPresent(Clock::time_point t) const {
    if (redrawNeeded_ || screen_->generation != presentedGeneration_ || screen_->mode != presentedMode_) return true;
    if (screen_->mode != DisplayMode::Text) return false;
    return cursorVisible(t) != presentedCursor_ || (screenHasBlink_ && blinkVisible(t) != presentedBlink_);
}

void SdlBackend::presentIfDue(Clock::time_point t, bool ignoreRateLimit) {
    if (screen_->generation != blinkScannedGeneration_) {
        blinkScannedGeneration_ = screen_->generation;
        screenHasBlink_ = std::any_of(screen_->text.cells.begin(), screen_->text.cells.end(),
                                      [](const TextCell& c) { return (c.attribute & 0x80) != 0; });
    }
    if (!needsPresent(t)) return;
    if (!ignoreRateLimit && t - lastPresent_ < refreshInterval_) return;
    presentNow();
}

SdlBackend::Clock::time_point SdlBackend::nextWake(Clock::time_point t) const {
    auto wake = t + kLongestSleep;
    if (needsPresent(t)) wake = std::min(wake, lastPresent_ + refreshInterval_);
    if (screen_->mode == DisplayMode::Text) {
        const auto sinceStart = t - start_;
        const auto nextCursor = start_ + (sinceStart / kCursorHalfPeriod + 1) * kCursorHalfPeriod;
        wake = std::min(wake, nextCursor);
        if (screenHasBlink_) wake = std::min(wake, start_ + (sinceStart / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod);
    }
    return wake;
}

void SdlBackend::drawCursor(std::uint32_t* pixels, int pitchPixels) {
    // An underline in the cell's foreground colour on the cell's two lowest lines.
    const auto& cell = screen_->text.at(screen_->cursorColumn, screen_->cursorRow);
    const std::uint32_t colour = colourToRgb(cell.attribute & 0x0F);
    const int x0 = (screen_->cursorColumn - 1) * 8;
    const int y0 = (screen_->cursorRow - 1) * 16;
    for (int y = y0 + 14; y < y0 + 16; ++y) std::fill_n(pixels + y * pitchPixels + x0, 8, colour);
}

void SdlBackend::presentNow() {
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

// ---- Window extras ----

void SdlBackend::toggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redrawNeeded_ = true;
}

void SdlBackend::saveScreenshot() {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> picture;
    renderScreen(*screen_, blinkVisible(Clock::now()), picture, width, height);
    // Claim a fresh name first, so an existing file is never written over.
    for (int number = 1; number < 100000; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, "-%03d.png", number);
        const std::string path = title_ + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", title_.c_str(), path.c_str(),
                         std::strerror(errno));
            return;
        }
        ::close(fd);
        std::string error;
        std::error_code ec;
        const auto shown = std::filesystem::absolute(path, ec);
        if (writePng(path, picture.data(), width, height, &error)) {
            std::fprintf(stderr, "%s: screen saved to %s\n", title_.c_str(), (ec ? path : shown.string()).c_str());
        } else {
            std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", title_.c_str(), path.c_str(), error.c_str());
        }
        return;
    }
}

}  // namespace plat
