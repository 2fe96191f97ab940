#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/screenshot.h"
#include "platform/sdl/sdl_event_wait.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/time/timing.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

constexpr int kDisplayTries = 5;

// An environment variable that is set and not empty (an empty DISPLAY names no display).
const char* named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? value : nullptr;
}

bool explicitlyRequested(const char* driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

}  // namespace

// ---- Opening ----

std::unique_ptr<SdlBackend> SdlBackend::open(std::string_view title, HostSignals& signals, const std::uint32_t* icon48,
                                             const PlayerSettings& settings) {
    const bool displayNamed = named("DISPLAY") || named("WAYLAND_DISPLAY");
    const bool headlessAsked = explicitlyRequested("offscreen") || explicitlyRequested("dummy");
    if (!displayNamed && !headlessAsked) return nullptr;
    // A break and a closed window are handled here, not turned into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's class is the program's name, not the executable's (the
    // replay tool's, for a watched or recorded program).
    const std::string name(title);
    SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", name.c_str(), 1);
    // Only the window system that is named is tried: one that is not there
    // would fill standard error with its library's complaints.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (!named("WAYLAND_DISPLAY")) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        } else if (!named("DISPLAY")) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        }
    }
    // A window system that is there but slow to answer (a loaded machine,
    // a server still starting) gets a few more tries over about a second.
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // With only the named window system to try, one slow to answer fails here.
            if (displayNamed && attempt < kDisplayTries && !headlessAsked) {
                SDL_Delay(250);
                continue;
            }
            return nullptr;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool headless =
            !driver || SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
        if (!headless || (driver && explicitlyRequested(driver))) break;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (attempt == kDisplayTries) return nullptr;
        SDL_Delay(250);
    }
    std::unique_ptr<SdlBackend> backend(new SdlBackend(std::string(title), signals, settings));
    backend->icon48_ = icon48;
    if (!backend->createWindow()) return nullptr;
    return backend;
}

SdlBackend::SdlBackend(std::string title, HostSignals& signals, const PlayerSettings& settings)
    : title_(std::move(title)), settings_(settings), deadlines_(settings.speedPercent), signals_(signals) {
    if (const auto* buttons = pad::buttonsFor(title_)) pad_.emplace(*buttons);
}

bool SdlBackend::createWindow() {
    // The window's natural size is the largest whole multiple of 640x480
    // that leaves some room on the desktop, unless the player asked for one.
    int scale = std::max(1, settings_.scale);
    SDL_Rect usable{};
    if (settings_.scale == 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = std::max(1, std::min(usable.w * 9 / 10 / kScreenWidth, usable.h * 9 / 10 / kScreenHeight));
    }
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                               kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", title_.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
    if (icon48_) {
        // SDL copies the pixels; the surface only lends them.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon48_), 48, 48, 32, 48 * 4,
                                                               SDL_PIXELFORMAT_RGB888);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    presenter_ = SdlPresenter::create(window_, title_);
    if (!presenter_) return false;
    eventWait_ = std::make_unique<SdlEventWait>(window_, signals_.wakeFd());
    SDL_StartTextInput();
    // Without controller support the window still runs: the keyboard is enough.
    if (pad_ && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) pad_.reset();
    if (settings_.fullscreen) toggleFullscreen();
    return true;
}

SdlBackend::~SdlBackend() {
    audio_.reset();  // first: its thread may still be at work in SDL
    presenter_.reset();
    for (const auto& c : controllers_) SDL_GameControllerClose(SDL_GameControllerFromInstanceID(c.id));
    if (pad_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::attach(const Screen& screen, InputSink& input) {
    screen_ = &screen;
    input_ = &input;
    presenter_->attach(screen);
    presentNow();  // the first picture, before the program has done anything
    // Opening the audio device (or finding out there is none) can take longer
    // than everything before the first picture together: it goes on while
    // the program runs.
    audio_ = std::make_unique<SpeakerAudio>(SpeakerAudio::Opening::InBackground, settings_.gain());
}

void SdlBackend::presentNow() { presenter_->presentNow(); }

void SdlBackend::setLook(present::Look look) { presenter_->setLook(look); }

void SdlBackend::setCalm(bool calm) { presenter_->setCalm(calm); }

std::string SdlBackend::rendererName() const { return presenter_->rendererName(); }

// ---- Time ----

std::uint64_t SdlBackend::randomSeed() { return timeOfDaySeed(); }

void SdlBackend::delay(std::uint32_t units) {
    auto deadline = deadlines_.deadlineFor(Clock::now(), units);
    for (;;) {
        pumpEvents();
        if (away()) {
            const auto heldBefore = heldFor_;
            standStillWhileAway();
            deadline += heldFor_ - heldBefore;  // the time away does not count
        }
        const auto t = Clock::now();
        presenter_->presentIfDue(t, false);
        if (t >= deadline) return;
        sleepUntil(std::min(deadline, nextWake(t)));
    }
}

void SdlBackend::pumpInput(Present present) {
    pumpEvents();
    if (present == Present::Never) return;  // mid-write: neither shown nor held
    if (away()) standStillWhileAway();
    presenter_->presentIfDue(Clock::now(), false);
}

void SdlBackend::waitForInput() {
    pumpEvents();
    presenter_->presentIfDue(Clock::now(), true);
    while (input_->keys.empty() && !input_->breakRequested && !input_->takeOverRequested) {
        const auto t = Clock::now();
        presenter_->presentIfDue(t, true);
        sleepUntil(nextWake(t));
        pumpEvents();
        if (away()) standStillWhileAway();  // a wait for a key is silent while away too
    }
}

void SdlBackend::sleepUntil(Clock::time_point wake) { eventWait_->until(wake); }

// ---- Input ----

void SdlBackend::pumpEvents() {
    signals_.check(*input_);
    // One look at the X connection, then what it brought: SDL_PollEvent
    // would look again before every event and once more after the last.
    const bool pumped = eventWait_->pump();
    // SDL's pump reads the controllers and looks for new ones; between
    // pumps the open controllers are read here, since the wait watches only
    // the window's connection. Without one open that costs two system calls
    // a look for nothing: a controller plugged in shows at the next pump.
    if (pad_ && !pumped && !controllers_.empty()) SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event);
    if (pad_) {
        pad_->repeat(Clock::now(), padKeys_);
        sendPadKeys();
    }
}

void SdlBackend::standStillWhileAway() {
    const auto since = Clock::now();
    if (audio_) audio_->setTone(0);
    // The window is still drawn (blinking, exposures) and can still be
    // closed or broken into; nothing else happens until it is back.
    while (away() && !input_->breakRequested) {
        const auto t = Clock::now();
        presenter_->presentIfDue(t, true);
        sleepUntil(nextWake(t));
        pumpEvents();
    }
    const auto held = Clock::now() - since;
    heldFor_ += held;
    deadlines_.postpone(held);
    if (audio_) audio_->setTone(toneHz_);
}

void SdlBackend::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramEnd{kBreakExitCode};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw ProgramEnd{kBreakExitCode};
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    hidden_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    hidden_ = false;
                    presenter_->invalidate();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    presenter_->invalidate();
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            presenter_->invalidate();
            break;
        case SDL_KEYDOWN:
            handleKeyDown(event.key);
            break;
        case SDL_TEXTINPUT:
            handleText(event.text.text);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            handleController(event);
            break;
        default:
            break;
    }
}

namespace {

std::optional<pad::Button> padButton(std::uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            return pad::Button::A;
        case SDL_CONTROLLER_BUTTON_B:
            return pad::Button::B;
        case SDL_CONTROLLER_BUTTON_X:
            return pad::Button::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return pad::Button::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return pad::Button::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return pad::Button::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return pad::Button::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return pad::Button::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return pad::Button::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return pad::Button::Right;
        default:
            return std::nullopt;
    }
}

}  // namespace

void SdlBackend::handleController(const SDL_Event& event) {
    if (!pad_) return;
    const auto now = Clock::now();
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is the device index here, the instance id in every later event.
        if (auto* controller = SDL_GameControllerOpen(event.cdevice.which)) {
            controllers_.push_back({SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))});
        }
        return;
    }
    const auto it = std::find_if(controllers_.begin(), controllers_.end(),
                                 [&event](const Controller& c) { return c.id == event.cdevice.which; });
    if (it == controllers_.end()) return;  // one this window never opened
    switch (event.type) {
        case SDL_CONTROLLERDEVICEREMOVED:
            // Nothing stays held by a controller that is gone.
            for (int b = 0; b < pad::kButtonCount; ++b) holdButton(*it, static_cast<pad::Button>(b), false, now);
            SDL_GameControllerClose(SDL_GameControllerFromInstanceID(it->id));
            controllers_.erase(it);
            moveStick(now);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const auto b = padButton(event.cbutton.button)) {
                holdButton(*it, *b, event.type == SDL_CONTROLLERBUTTONDOWN, now);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) it->stickX = event.caxis.value;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) it->stickY = event.caxis.value;
            moveStick(now);
            break;
        default:
            break;
    }
    sendPadKeys();
}

void SdlBackend::holdButton(Controller& controller, pad::Button b, bool down, Clock::time_point now) {
    const auto bit = static_cast<std::uint16_t>(1u << static_cast<unsigned>(b));
    controller.buttons = static_cast<std::uint16_t>(down ? controller.buttons | bit : controller.buttons & ~bit);
    const bool held = std::any_of(controllers_.begin(), controllers_.end(),
                                  [bit](const Controller& c) { return (c.buttons & bit) != 0; });
    // A press of a button another controller holds already is no new key.
    if (down || !held) pad_->button(b, held, now, padKeys_);
}

void SdlBackend::moveStick(Clock::time_point now) {
    int x = 0;
    int y = 0;
    for (const auto& c : controllers_) {
        if (std::abs(c.stickX) > std::abs(x)) x = c.stickX;
        if (std::abs(c.stickY) > std::abs(y)) y = c.stickY;
    }
    pad_->stick(x, y, now, padKeys_);
}

void SdlBackend::sendPadKeys() {
    for (const auto& k : padKeys_) {
        if (k.kind == pad::PadKey::Kind::Break) input_->breakRequested = true;
        if (k.kind == pad::PadKey::Kind::Key) pushKey(k.key);
    }
    padKeys_.clear();
}

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    using Kind = keymap::KeyAction::Kind;
    const SdlKeyPress press = translateKeyDown(key.keysym);
    dropNextText_ = press.overridesText;
    switch (press.action.kind) {
        case Kind::Deliver:
            pushKey(press.action.key);
            break;
        case Kind::Break:
            input_->breakRequested = true;
            break;
        case Kind::Screenshot:
            if (!key.repeat) {
                if (audio_) audio_->waitUntilOpen();  // stderr is back
                saveScreenshot(title_, *screen_, presenter_->blinkVisible(Clock::now()));
            }
            break;
        case Kind::ToggleFullscreen:
            if (!key.repeat) toggleFullscreen();
            break;
        case Kind::TakeOver:
            if (!key.repeat) input_->takeOverRequested = true;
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

void SdlBackend::setSpeakerTone(std::uint16_t hz) {
    toneHz_ = hz == 0 ? 0.0 : speakerFrequencyHz(hz);
    if (audio_) audio_->setTone(toneHz_);
}

void SdlBackend::beep() {
    if (audio_) audio_->beep();
}

void SdlBackend::endProgram(int /*exitCode*/) {
    toneHz_ = 0;
    if (audio_) audio_->setTone(0);
    if (screen_) presenter_->presentIfDue(Clock::now(), true);
}

SdlBackend::Clock::time_point SdlBackend::nextWake(Clock::time_point t) const {
    auto wake = std::min(t + kLongestSleep, presenter_->nextWake(t));
    // A controller is read only when the backend looks: often, while one is there.
    if (!controllers_.empty()) wake = std::min(wake, t + std::chrono::milliseconds(10));
    if (pad_) {
        if (const auto repeat = pad_->nextRepeat()) wake = std::min(wake, *repeat);
    }
    return wake;
}

// ---- Window extras ----

void SdlBackend::toggleFullscreen() {
    presenter_->invalidate();
    if (bareFullscreen_.toggle(window_)) return;
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace plat
