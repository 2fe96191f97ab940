// runMain in a web page: runs the program on the web backend, tells the page
// when it has ended, and runs it again when the page asks.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/launcher/launcher.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_sound.h"

namespace plat {
namespace {

// clang-format off
EM_JS(int, page_option, (const char* name), {
    return Module.webHost.option(UTF8ToString(name)) ? 1 : 0;
});
EM_JS(void, page_program_ended, (int exitCode), {
    Module.webHost.programEnded(exitCode);
});
// clang-format on

// The page holds one program, run as often as the page asks; the speaker
// outlives each run, as the page's audio does.
struct Page {
    std::string name;
    std::function<void(Platform&)> body;
    web::WebSoundOutput sound;
    char keyCode[64] = {};  // KeyboardEvent.code and .key of the key press being handed over
    char keyName[64] = {};
};

Page& page() {
    static Page p;
    return p;
}

int runOnce() {
    Page& p = page();
    web::WebBackend::Options options;
    options.testClock = page_option("testClock") != 0;
    options.steadyDisplay = page_option("steadyDisplay") != 0;
    int code = 1;
    try {
        web::WebBackend backend(p.sound, options);
        code = runProgram(backend, p.body);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", p.name.c_str(), error.what());
    }
    page_program_ended(code);
    return code;
}

}  // namespace

int runMain(std::string_view programName, const std::function<void(Platform&)>& body) {
    page().name = std::string(programName);
    page().body = body;
    return runOnce();
}

// A page has no command line: what the page passes is not looked at.
int runMain(int /*argc*/, char** /*argv*/, std::string_view programName, const std::function<void(Platform&)>& body) {
    return runMain(programName, body);
}

}  // namespace plat

// ---- Called by the page ----

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_restart() { plat::runOnce(); }

// Where the page writes a key press's code and key (UTF-8, NUL-terminated, 64 bytes each).
EMSCRIPTEN_KEEPALIVE char* web_key_code_buffer() { return plat::page().keyCode; }
EMSCRIPTEN_KEEPALIVE char* web_key_name_buffer() { return plat::page().keyName; }

// A key press with the code and key in the buffers; modifier bits: 1 Shift,
// 2 Ctrl, 4 Alt, 8 Meta, 16 AltGraph. Returns the web::kKey* bits.
EMSCRIPTEN_KEEPALIVE int web_key_down(int modifiers, int repeat) {
    auto& p = plat::page();
    p.keyCode[sizeof p.keyCode - 1] = 0;
    p.keyName[sizeof p.keyName - 1] = 0;
    plat::web::KeyModifiers mods;
    mods.shift = (modifiers & 1) != 0;
    mods.ctrl = (modifiers & 2) != 0;
    mods.alt = (modifiers & 4) != 0;
    mods.meta = (modifiers & 8) != 0;
    mods.altGraph = (modifiers & 16) != 0;
    const auto press = plat::web::translateKeyPress(p.keyCode, p.keyName, mods);
    if (auto* backend = plat::web::WebBackend::running()) return backend->keyDown(press, repeat != 0);
    // No program running: only the page's own keys.
    int result = 0;
    if (press.action.kind == plat::keymap::KeyAction::Kind::ToggleFullscreen && !repeat) {
        result |= plat::web::kKeyToggleFullscreen | plat::web::kKeyKeepFromBrowser;
    }
    return result;
}

EMSCRIPTEN_KEEPALIVE void web_audio_started(int sampleRate) { plat::page().sound.audioStarted(sampleRate); }

EMSCRIPTEN_KEEPALIVE void web_audio_pausing() { plat::page().sound.audioPausing(); }

EMSCRIPTEN_KEEPALIVE void web_audio_progress(double firstSample, int frames) {
    plat::page().sound.audioProgress(static_cast<std::uint64_t>(firstSample), static_cast<std::uint32_t>(frames));
}

}  // extern "C"
