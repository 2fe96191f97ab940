#pragma once
// The window backend: the screen in an SDL window, keys from the desktop's
// keyboard and from game controllers, the speaker through the sound output,
// delays on the real clock.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/host/delay_clock.h"
#include "platform/host/pad_keys.h"
#include "platform/host/player_settings.h"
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
    // nullptr when there is no display to open it on, saying nothing (the
    // caller tells the user, in its own words). A display is one with a
    // real video driver: SDL's offscreen and dummy drivers count only when
    // SDL_VIDEODRIVER asks for them. `signals` are the host's, owned by the
    // caller and outliving the backend. `title` is the window's class too
    // (what window managers and task bars group it by), and `icon48`, when
    // given, its icon: 48x48 pixels 0x00RRGGBB, top row first. `settings`
    // give the window's first size and state, the pace of delays, the
    // speaker's level and whether the program stands still while away.
    static std::unique_ptr<SdlBackend> open(std::string_view title, HostSignals& signals,
                                            const std::uint32_t* icon48 = nullptr, const PlayerSettings& settings = {});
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
    // Calm presenting: flashes and recolourings at most 3 a second.
    void setCalm(bool calm);

    // Renders and shows the screen at once, changed or not (start-up, and
    // for measuring what a present costs).
    void presentNow();
    // How the window is drawn ("window surface", "opengl", ...).
    std::string rendererName() const;

private:
    SdlBackend(std::string title, HostSignals& signals, const PlayerSettings& settings);
    bool createWindow();

    void pumpEvents();  // takes in all pending events; may throw ProgramEnd
    void handleEvent(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleText(const char* text);
    void pushKey(Key key);
    void toggleFullscreen();
    // Game controllers: opened as they come, their buttons and stick as keys.
    // An open one: what it holds, so one controller's buttons, stick
    // and going leave what another holds alone.
    struct Controller {
        std::int32_t id = 0;        // its joystick instance id
        std::uint16_t buttons = 0;  // a bit for each pad::Button held
        int stickX = 0;
        int stickY = 0;
    };
    void handleController(const SDL_Event& event);
    // A button of one controller went down or up; it is up once no controller holds it.
    void holdButton(Controller& controller, pad::Button b, bool down, Clock::time_point now);
    // The stick: on each axis, the controller's that is furthest off centre.
    void moveStick(Clock::time_point now);
    void sendPadKeys();
    // Whether the window counts as away: it lost the focus or is hidden.
    bool away() const { return settings_.pauseWhenAway && (!focused_ || hidden_); }
    // Holds the program (its clock, its sound) until the window is back;
    // called where the program may wait: delays, key waits, polls that
    // present, never in the middle of console output.
    void standStillWhileAway();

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

    std::vector<Controller> controllers_;
    std::optional<pad::PadInput> pad_;  // for a program the controls table names
    std::vector<pad::PadKey> padKeys_;

    PlayerSettings settings_;
    DelayDeadlines deadlines_;
    // A window counts as there until the desktop says otherwise, so a
    // program never starts held just because nothing gave it the focus.
    bool focused_ = true;
    bool hidden_ = false;
    Clock::duration heldFor_{};            // how long the program stood still while away, in all
    double toneHz_ = 0;                    // what the program has the speaker sound
    std::unique_ptr<SpeakerAudio> audio_;  // opened once the first picture shows
    HostSignals& signals_;
};

}  // namespace plat
