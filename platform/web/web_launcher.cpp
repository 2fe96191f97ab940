// runMain in a web page: runs the program on the web backend inside a
// session, recorded as it goes (live, going on from a recording it catches
// up through, or from a shared run it shows), tells the page when it starts
// and ends, and runs it again when the page asks.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/headless/key_script.h"
#include "platform/launcher/launcher.h"
#include "platform/session/screen_digest.h"
#include "platform/session/session_backend.h"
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
// How the run begins: "live", "resume" or "watch DIGEST" on the first line,
// the key script after it; nothing for live.
// The text is the program's to free.
EM_ASYNC_JS(char*, page_take_start, (), {
    return await Module.webHost.takeStart();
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

// A run's session: it tells the page what it records and how it goes, keeps
// its screen at hand for digests, and a watched run ends by comparing its
// screen with the digest it was shared with.
class PageSession : public SessionBackend, private SessionBackend::Listener {
public:
    explicit PageSession(Backend& host) : SessionBackend(host) { setListener(this); }
    PageSession(Backend& host, const KeyScript& start, Phase how, std::string expectedDigest)
        : SessionBackend(host, start, how), expectedDigest_(std::move(expectedDigest)) {
        setListener(this);
    }

    std::string digest() const { return screen_ ? screenDigest(*screen_) : ""; }

    void attach(const Screen& screen, InputSink& input) override {
        screen_ = &screen;
        SessionBackend::attach(screen, input);
    }

    // The run's recording and final screen, kept for the page after it ends.
    std::function<void(std::string script, std::string digest)> onEnd;

    void endProgram(int exitCode) override {
        if (phase() == Phase::Watching) judge();  // the program ended within the watched run
        SessionBackend::endProgram(exitCode);
        if (onEnd) onEnd(scriptToNow(), digest());
    }

private:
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

}  // namespace

// The page's one program, run as often as the page asks; the speaker
// outlives each run, as the page's audio does. The page is given its address
// when a run starts and hands it back with every call it makes (web_key_down,
// web_audio_*, web_session_*), so no state of the page lives outside it.
class PageRunner {
public:
    PageRunner(std::string name, std::function<void(Platform&)> body)
        : name_(std::move(name)), body_(std::move(body)) {}

    int runOnce() {
        WebBackend::Options options;
        options.steadyDisplay = page_option("steadyDisplay") != 0;
        // The browser tests replay without a seed: Randomize takes the clock there.
        const bool seedFromClock = page_option("testClock") != 0;
        options.calm = page_option("calm") != 0;
        int code = 1;
        for (;;) {
            page_program_started(this, std::chrono::duration<double, std::milli>(kCursorBlinkHalfPeriod).count());
            char* raw = page_take_start();
            const std::string start = raw ? raw : "";
            std::free(raw);
            try {
                WebBackend backend(sound_, options);
                const std::unique_ptr<PageSession> session = makeSession(backend, start);
                if (seedFromClock) session->seedFromClock();
                backend.setClock([s = session.get()] { return s->now(); });
                session->onEnd = [this](std::string script, std::string digest) {
                    lastScript_ = std::move(script);
                    lastDigest_ = std::move(digest);
                };
                running_ = &backend;
                session_ = session.get();
                code = runProgram(*session, body_);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", name_.c_str(), error.what());
            }
            running_ = nullptr;
            session_ = nullptr;
            if (!switchAsked_) break;
            switchAsked_ = false;  // another start is ready: no end to tell
        }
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

    // Ends the run going on, for the start the page has ready to run in its
    // place; false when none is going on.
    bool switchRun() {
        if (!running_) return false;
        switchAsked_ = true;
        running_->requestStop();
        return true;
    }

    void takeOver() {
        if (running_) running_->requestTakeOver();
    }

    // The recording of the run going on, to the clock now, or of the one that ended.
    const char* script() { return reply(session_ ? session_->scriptToNow() : lastScript_); }
    // The digest of the screen now, or of the final screen of the run that ended.
    const char* digest() { return reply(session_ ? session_->digest() : lastDigest_); }
    const char* reply(std::string text) {
        reply_ = std::move(text);
        return reply_.c_str();
    }

    WebSoundOutput& sound() { return sound_; }

    // Calm presenting for the run on now (the next ones ask the page).
    void setCalm(bool calm) {
        if (running_) running_->setCalm(calm);
    }

    char keyCode[64] = {};  // KeyboardEvent.code and .key of the key press being handed over
    char keyName[64] = {};

private:
    // The session for the page's start text. A script that does not read
    // (the page checks it before) is said on the console and the run is live.
    std::unique_ptr<PageSession> makeSession(Backend& host, const std::string& start) const {
        const std::size_t lineEnd = start.find('\n');
        const std::string head = start.substr(0, lineEnd);
        const std::string text = lineEnd == std::string::npos ? "" : start.substr(lineEnd + 1);
        const bool watching = head.rfind("watch", 0) == 0;
        if (watching || head == "resume") {
            try {
                KeyScript script = parseKeyScript(scriptFromFileText(text));
                if (!watching) script = withoutEnding(script);
                const std::string digest = watching && head.size() > 6 ? head.substr(6) : "";
                return std::make_unique<PageSession>(
                    host, script, watching ? SessionBackend::Phase::Watching : SessionBackend::Phase::CatchingUp,
                    digest);
            } catch (const KeyScriptError& error) {
                std::fprintf(stderr, "%s: %s; the run is live\n", name_.c_str(), error.what());
            }
        }
        return std::make_unique<PageSession>(host);
    }

    std::string name_;
    std::function<void(Platform&)> body_;
    WebSoundOutput sound_;
    WebBackend* running_ = nullptr;   // the run's backend, while a run is on
    PageSession* session_ = nullptr;  // and its session
    bool switchAsked_ = false;        // the run is to end for another to start
    std::string lastScript_;          // the recording of the run that ended
    std::string lastDigest_;          // and the digest of its final screen
    std::string reply_;               // a string handed to the page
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

// Ends the run going on for the start the page has ready; 0 when none runs.
EMSCRIPTEN_KEEPALIVE int web_switch(PageRunner* runner) { return runner->switchRun() ? 1 : 0; }

// A watched run goes on live with the viewer's keys.
EMSCRIPTEN_KEEPALIVE void web_take_over(PageRunner* runner) { runner->takeOver(); }

// The recording so far (a key script, to the clock now) and the screen's digest.
EMSCRIPTEN_KEEPALIVE const char* web_session_script(PageRunner* runner) { return runner->script(); }
EMSCRIPTEN_KEEPALIVE const char* web_screen_digest(PageRunner* runner) { return runner->digest(); }

// Why a key script (a .keys file's text) cannot run; "" when it can.
EMSCRIPTEN_KEEPALIVE const char* web_check_script(PageRunner* runner, const char* text) {
    try {
        plat::parseKeyScript(plat::scriptFromFileText(text));
        return runner->reply("");
    } catch (const plat::KeyScriptError& error) {
        return runner->reply(error.what());
    }
}

// Whether a text is a screen digest this page could have made.
EMSCRIPTEN_KEEPALIVE int web_is_digest(const char* digest) { return plat::isScreenDigest(digest) ? 1 : 0; }

}  // extern "C"
