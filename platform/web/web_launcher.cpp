// runMain in a web page: runs the program on the web backend inside a
// session, recorded as it goes (live, or going on from a recording it
// catches up through, or from a shared run it shows), tells the page when it
// has ended, and runs it again when the page asks.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/headless/key_script.h"
#include "platform/launcher/launcher.h"
#include "platform/session/screen_digest.h"
#include "platform/session/session_backend.h"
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
// How the next run begins: "live", "resume" or "watch DIGEST" on the first
// line, the key script after it; nothing for live.
EM_ASYNC_JS(char*, page_take_start, (), {
    const start = await Module.webHost.takeStart();
    return start ? stringToNewUTF8(start) : 0;
});
// kind: 0 a key (stored 0 when a full keyboard lost it), 1 Ctrl-Break, 2 a close.
EM_JS(void, page_recorded, (double arrival, int kind, int code, int extended, int stored), {
    Module.webHost.recorded(arrival, kind, code, extended, stored);
});
EM_JS(void, page_phase, (int phase), {
    Module.webHost.phase(phase);
});
EM_JS(void, page_progress, (double now, double end), {
    Module.webHost.progress(now, end);
});
EM_JS(void, page_watch_result, (const char* difference, double clock), {
    Module.webHost.watchResult(UTF8ToString(difference), clock);
});
// clang-format on

// The phases as the page numbers them.
int phaseNumber(SessionBackend::Phase phase) {
    switch (phase) {
        case SessionBackend::Phase::Live:
            return 0;
        case SessionBackend::Phase::CatchingUp:
            return 1;
        case SessionBackend::Phase::Watching:
            return 2;
        case SessionBackend::Phase::Over:
            return 3;
    }
    return 0;
}

class Session;

// The page holds one program, run as often as the page asks; the speaker
// outlives each run, as the page's audio does.
struct Page {
    std::string name;
    std::function<void(Platform&)> body;
    web::WebSoundOutput sound;
    char keyCode[64] = {};  // KeyboardEvent.code and .key of the key press being handed over
    char keyName[64] = {};

    Session* session = nullptr;  // the run going on, if any
    bool switchAsked = false;    // the run is to end for another to start
    std::string lastScript;      // the recording of the run that ended, to its end
    std::string lastDigest;      // and its final screen's digest
    std::string reply;           // a string handed to the page
};

Page& page() {
    static Page p;
    return p;
}

// A session that keeps its screen at hand for the page's digests, and its
// recording when it ends.
class Session : public SessionBackend, private SessionBackend::Listener {
public:
    explicit Session(Backend& host) : SessionBackend(host) { setListener(this); }
    // Going on from `start`; a watched run ends by comparing its screen with `expectedDigest`.
    Session(Backend& host, const KeyScript& start, Phase how, std::string expectedDigest)
        : SessionBackend(host, start, how), expectedDigest_(std::move(expectedDigest)) {
        setListener(this);
    }

    std::string digest() const { return screen_ ? screenDigest(*screen_) : ""; }

    void attach(const Screen& screen, InputSink& input) override {
        screen_ = &screen;
        SessionBackend::attach(screen, input);
    }

    void endProgram(int exitCode) override {
        if (phase() == Phase::Watching) judge();  // the program ended within the watched run
        SessionBackend::endProgram(exitCode);
        page().lastScript = scriptToNow();
        page().lastDigest = digest();
    }

private:
    // Whether the watched run ended on the screen it was shared with.
    void judge() {
        if (judged_ || expectedDigest_.empty()) return;
        judged_ = true;
        page_watch_result(digestDifference(digest(), expectedDigest_).c_str(), static_cast<double>(now()));
    }

    void recorded(const ScriptedKey& event) override {
        const int kind = event.kind == ScriptedKey::Kind::Key ? 0 : event.kind == ScriptedKey::Kind::CtrlBreak ? 1 : 2;
        page_recorded(static_cast<double>(event.arrival), kind, event.key.code, event.key.extended, 1);
    }
    void dropped(Key key, std::uint64_t arrival) override {
        page_recorded(static_cast<double>(arrival), 0, key.code, key.extended, 0);
    }
    void phaseChanged(Phase phase) override {
        if (phase == Phase::Over) judge();
        page_phase(phaseNumber(phase));
    }
    void progress(std::uint64_t now, std::uint64_t end) override {
        page_progress(static_cast<double>(now), static_cast<double>(end));
    }

    const Screen* screen_ = nullptr;
    std::string expectedDigest_;
    bool judged_ = false;
};

// Makes the session for the page's start text; a script that does not read
// (the page checks it first) is said on the console and the run is live.
std::unique_ptr<Session> makeSession(Backend& host, const std::string& start) {
    const std::size_t lineEnd = start.find('\n');
    const std::string head = start.substr(0, lineEnd);
    const std::string text = lineEnd == std::string::npos ? "" : start.substr(lineEnd + 1);
    const bool watching = head.rfind("watch", 0) == 0;
    if (watching || head == "resume") {
        try {
            KeyScript script = parseKeyScript(scriptFromFileText(text));
            if (!watching) script = withoutEnding(script);
            const std::string digest = watching && head.size() > 6 ? head.substr(6) : "";
            return std::make_unique<Session>(
                host, script, watching ? SessionBackend::Phase::Watching : SessionBackend::Phase::CatchingUp, digest);
        } catch (const KeyScriptError& error) {
            std::fprintf(stderr, "%s: %s; running live\n", page().name.c_str(), error.what());
        }
    }
    return std::make_unique<Session>(host);
}

int runOnce() {
    Page& p = page();
    web::WebBackend::Options options;
    options.steadyDisplay = page_option("steadyDisplay") != 0;
    const bool testClock = page_option("testClock") != 0;
    int code = 1;
    for (;;) {
        char* raw = page_take_start();
        const std::string start = raw ? raw : "";
        std::free(raw);
        try {
            web::WebBackend backend(p.sound, options);
            const std::unique_ptr<Session> session = makeSession(backend, start);
            // The page's tests replay without a seed: Randomize takes the clock there.
            if (testClock) session->seedFromClock();
            backend.setClock([s = session.get()] { return s->now(); });
            p.session = session.get();
            code = runProgram(*session, p.body);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", p.name.c_str(), error.what());
        }
        p.session = nullptr;
        if (!p.switchAsked) break;
        p.switchAsked = false;
    }
    page_program_ended(code);
    return code;
}

const char* reply(std::string text) {
    page().reply = std::move(text);
    return page().reply.c_str();
}

}  // namespace

int runMain(std::string_view programName, const std::function<void(Platform&)>& body) {
    page().name = std::string(programName);
    page().body = body;
    return runOnce();
}

}  // namespace plat

// ---- Called by the page ----

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_restart() { plat::runOnce(); }

// Ends the run going on, for the start the page has ready to run in its place.
EMSCRIPTEN_KEEPALIVE void web_switch() {
    auto* backend = plat::web::WebBackend::running();
    if (!plat::page().session || !backend) return;
    plat::page().switchAsked = true;
    backend->requestStop();
}

// A watched run goes on live with the viewer's keys.
EMSCRIPTEN_KEEPALIVE void web_take_over() {
    if (auto* backend = plat::web::WebBackend::running()) backend->requestTakeOver();
}

// The recording of the run going on, to the clock now, or of the one that ended.
EMSCRIPTEN_KEEPALIVE const char* web_session_script() {
    auto& p = plat::page();
    return plat::reply(p.session ? p.session->scriptToNow() : p.lastScript);
}

// The digest of the screen now, or the final one of the run that ended.
EMSCRIPTEN_KEEPALIVE const char* web_screen_digest() {
    auto& p = plat::page();
    return plat::reply(p.session ? p.session->digest() : p.lastDigest);
}

// Why a key script (the text of a .keys file) cannot run; "" when it can.
EMSCRIPTEN_KEEPALIVE const char* web_check_script(const char* text) {
    try {
        plat::parseKeyScript(plat::scriptFromFileText(text));
        return plat::reply("");
    } catch (const plat::KeyScriptError& error) {
        return plat::reply(error.what());
    }
}

// Where a digest is one the page could have made.
EMSCRIPTEN_KEEPALIVE int web_is_digest(const char* digest) { return plat::isScreenDigest(digest) ? 1 : 0; }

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
