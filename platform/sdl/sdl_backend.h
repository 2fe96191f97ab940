#pragma once
// The window backend: the screen in an SDL window, keys from the desktop's
// keyboard, the speaker through the sound output, delays on the real clock.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/host/delay_clock.h"
#include "platform/posix/host_signals.h"
#include "platform/present/look.h"
#include "platform/sdl/sdl_event_wait.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/sdl/speaker_audio.h"

struct SDL_Window;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace plat {

class SdlBackend : public Backend {
public:
    using Clock = RealClock;

    // Opens a window titled `title` (which also names its screenshots);
    // nullptr when there is no display to open it on. A display is one with a
    // real video driver: SDL's offscreen and dummy drivers count only when
    // SDL_VIDEODRIVER asks for them. `signals` are the host's, owned by the
    // caller and outliving the backend. `title` is the window's class too
    // (what window managers and task bars group it by), and `icon48`, when
    // given, its icon: 48x48 pixels 0x00RRGGBB, top row first.
    static std::unique_ptr<SdlBackend> open(std::string_view title, HostSignals& signals,
                                            const std::uint32_t* icon48 = nullptr);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    void attach(const Screen& screen, InputSink& input) override;
    bool canShowGraphics() override { return true; }
    void delay(std::uint32_t units) override;
    void pumpInput(Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

    // The look of the picture from now on (sharp by default).
    void setLook(present::Look look);

    // Renders and shows the screen at once, changed or not (start-up, and
    // for measuring what a present costs).
    void presentNow();
    // How the window is drawn ("window surface", "opengl", ...).
    std::string rendererName() const;

private:
    SdlBackend(std::string title, HostSignals& signals);
    bool createWindow();

    void pumpEvents();  // takes in all pending events; may throw ProgramEnd
    void handleEvent(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleText(const char* text);
    void pushKey(Key key);
    void toggleFullscreen();

    Clock::time_point nextWake(Clock::time_point t) const;
    void sleepUntil(Clock::time_point wake);

    std::string title_;
    const std::uint32_t* icon48_ = nullptr;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlPresenter> presenter_;
    std::unique_ptr<SdlEventWait> eventWait_;
    x11::BareFullscreen bareFullscreen_;

    const Screen* screen_ = nullptr;
    InputSink* input_ = nullptr;
    bool dropNextText_ = false;  // the last key press decided its code itself

    DelayDeadlines deadlines_;
    std::unique_ptr<SpeakerAudio> audio_;  // opened once the first picture shows
    HostSignals& signals_;
};

}  // namespace plat
