#pragma once
// The window backend: the screen in an SDL window, keys from the desktop's
// keyboard, the speaker through the sound output, delays on the real clock.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/host/delay_clock.h"
#include "platform/host/keymap.h"
#include "platform/sdl/speaker_audio.h"
#include "platform/host/host_signals.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace plat {

class SdlBackend : public Backend {
public:
    using Clock = std::chrono::steady_clock;

    // Opens a window titled `title` (which also names its screenshots);
    // nullptr when there is no display to open it on. A display is one with a
    // real video driver: SDL's offscreen and dummy drivers count only when
    // SDL_VIDEODRIVER asks for them.
    static std::unique_ptr<SdlBackend> open(std::string_view title);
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

    // Renders and shows the screen at once, changed or not (start-up, and
    // for measuring what a present costs).
    void presentNow();
    // The renderer in use ("software", "opengl", ...).
    std::string rendererName() const;

private:
    explicit SdlBackend(std::string title);
    bool createWindow();

    void pumpEvents();  // takes in all pending events; may throw ProgramEnd
    void handleEvent(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleText(const char* text);
    void pushKey(Key key);
    void saveScreenshot();
    void toggleFullscreen();

    bool blinkVisible(Clock::time_point t) const;
    bool cursorVisible(Clock::time_point t) const;
    bool needsPresent(Clock::time_point t) const;
    void presentIfDue(Clock::time_point t, bool ignoreRateLimit);
    Clock::time_point nextWake(Clock::time_point t) const;
    void sleepUntil(Clock::time_point wake);
    void drawCursor(std::uint32_t* pixels, int pitchPixels);

    std::string title_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the screen at 1:1, streaming
    SDL_Texture* scaled_ = nullptr;   // the screen at a whole multiple, for the smooth last step
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;

    const Screen* screen_ = nullptr;
    InputSink* input_ = nullptr;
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
    bool dropNextText_ = false;  // the last key press decided its code itself

    DelayDeadlines deadlines_;
    SpeakerAudio audio_;
    HostSignals signals_;
};

}  // namespace plat
