// runMain in a web page: runs the program on the web backend, tells the page
// when it starts and ends, and runs it again when the page asks.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/launcher/launcher.h"
#include "platform/time/timing.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_sound.h"

namespace plat::web {
namespace {

// clang-format off
EM_JS(int, page_option, (const char* name), {
    return Module.webHost.option(UTF8ToString(name)) ? 1 : 0;
});
EM_JS(void, page_program_started, (void* runner, double cursorBlinkHalfPeriodMs), {
    Module.webHost.programStarted(runner, cursorBlinkHalfPeriodMs);
});
EM_JS(void, page_program_ended, (int exitCode), {
    Module.webHost.programEnded(exitCode);
});
EM_ASYNC_JS(void, page_wait_for_restart, (), {
    await Module.webHost.restartRequested();
});
// clang-format on

}  // namespace

// The page's one program, run as often as the page asks; the speaker
// outlives each run, as the page's audio does. The page is given its address
// when a run starts and hands it back with every call it makes (web_key_down,
// web_audio_*), so no state of the page lives outside it.
class PageRunner {
public:
    PageRunner(std::string name, std::function<void(Platform&)> body)
        : name_(std::move(name)), body_(std::move(body)) {}

    int runOnce() {
        WebBackend::Options options;
        options.testClock = page_option("testClock") != 0;
        options.steadyDisplay = page_option("steadyDisplay") != 0;
        options.calm = page_option("calm") != 0;
        page_program_started(this, std::chrono::duration<double, std::milli>(kCursorBlinkHalfPeriod).count());
        int code = 1;
        try {
            WebBackend backend(sound_, options);
            running_ = &backend;
            code = runProgram(backend, body_);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", name_.c_str(), error.what());
        }
        running_ = nullptr;
        page_program_ended(code);
        return code;
    }

    // A key press whose KeyboardEvent.code and .key are in the buffers.
    int keyDown(KeyModifiers mods, bool repeat) {
        keyCode[sizeof keyCode - 1] = 0;
        keyName[sizeof keyName - 1] = 0;
        const auto press = translateKeyPress(keyCode, keyName, mods);
        if (running_) return running_->keyDown(press, repeat);
        // No program running: only the page's own keys.
        int result = 0;
        if (press.action.kind == keymap::KeyAction::Kind::ToggleFullscreen && !repeat) {
            result |= kKeyToggleFullscreen | kKeyKeepFromBrowser;
        }
        return result;
    }

    WebSoundOutput& sound() { return sound_; }

    // Calm presenting for the run on now (the next ones ask the page).
    void setCalm(bool calm) {
        if (running_) running_->setCalm(calm);
    }

    char keyCode[64] = {};  // KeyboardEvent.code and .key of the key press being handed over
    char keyName[64] = {};

private:
    std::string name_;
    std::function<void(Platform&)> body_;
    WebSoundOutput sound_;
    WebBackend* running_ = nullptr;  // the run's backend, while a run is on
};

}  // namespace plat::web

namespace plat {

// Never returns: between runs the program waits, suspended, for the page to
// ask for another, so the runner lives as long as the page.
int runMain(std::string_view programName, const std::function<void(Platform&)>& body) {
    web::PageRunner runner{std::string(programName), body};
    for (;;) {
        runner.runOnce();
        web::page_wait_for_restart();
    }
}

// A page has no command line: what the page passes is not looked at.
int runMain(int /*argc*/, char** /*argv*/, std::string_view programName, const std::function<void(Platform&)>& body) {
    return runMain(programName, body);
}

}  // namespace plat

// ---- Called by the page, with the runner it was given ----

extern "C" {

using plat::web::PageRunner;

// Where the page writes a key press's code and key (UTF-8, NUL-terminated, 64 bytes each).
EMSCRIPTEN_KEEPALIVE char* web_key_code_buffer(PageRunner* runner) { return runner->keyCode; }
EMSCRIPTEN_KEEPALIVE char* web_key_name_buffer(PageRunner* runner) { return runner->keyName; }

// A key press with the code and key in the buffers; modifier bits: 1 Shift,
// 2 Ctrl, 4 Alt, 8 Meta, 16 AltGraph. Returns the web::kKey* bits.
EMSCRIPTEN_KEEPALIVE int web_key_down(PageRunner* runner, int modifiers, int repeat) {
    plat::web::KeyModifiers mods;
    mods.shift = (modifiers & 1) != 0;
    mods.ctrl = (modifiers & 2) != 0;
    mods.alt = (modifiers & 4) != 0;
    mods.meta = (modifiers & 8) != 0;
    mods.altGraph = (modifiers & 16) != 0;
    return runner->keyDown(mods, repeat != 0);
}

EMSCRIPTEN_KEEPALIVE void web_audio_started(PageRunner* runner, int sampleRate) {
    runner->sound().audioStarted(sampleRate);
}

EMSCRIPTEN_KEEPALIVE void web_set_calm(PageRunner* runner, int calm) { runner->setCalm(calm != 0); }

EMSCRIPTEN_KEEPALIVE void web_audio_pausing(PageRunner* runner) { runner->sound().audioPausing(); }

EMSCRIPTEN_KEEPALIVE void web_audio_progress(PageRunner* runner, double firstSample, int frames) {
    runner->sound().audioProgress(static_cast<std::uint64_t>(firstSample), static_cast<std::uint32_t>(frames));
}

}  // extern "C"
