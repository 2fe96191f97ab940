/*
 * Runs a program object on a backend and gathers its status, final screen and the dumps made from
 * that screen into a Run. The entry points that take key text lead to runScript, which sets up a
 * headless backend; runWithMedia does the same but puts a MediaBackend between that backend and
 * the program. Both leave the run itself to runOnBackend, then fill in the clock and, when the
 * caller gave no stream, the sound.
 */
#include "replay/replay_core.h"

#include <sstream>
#include <stdexcept>

#include "platform/console/screen_text.h"
#include "platform/headless/headless_backend.h"

namespace replay {

std::string textDump(const plat::Screen& screen) {
    std::string out;
    for (int row = 1; row <= plat::kTextRows; ++row) {
        out += plat::textRowUtf8(screen.text, row);
        out.push_back('\n');
    }
    return out;
}

std::string attributeDump(const plat::Screen& screen) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int row = 1; row <= plat::kTextRows; ++row) {
        // Rows and columns count from 1. Each cell gives one digit for its foreground, so colour
        // 14 becomes 'e'; the background is left out.
        for (int column = 1; column <= plat::kTextColumns; ++column)
            out.push_back(kHex[plat::foregroundOf(screen.text.at(column, row).attribute)]);
        out.push_back('\n');
    }
    return out;
}

Run runFactory(const ProgramFactory& factory, const std::string& keys, std::optional<std::uint64_t> until) {
    return runWithSoundStream(factory, keys, until, nullptr);
}

Run runWithSoundStream(const ProgramFactory& factory, const std::string& keys, std::optional<std::uint64_t> until,
                       std::ostream* soundStream) {
    // The script is parsed before a backend exists, so a bad one throws with nothing run.
    return runScript(factory, plat::parseKeyScript(keys), until, soundStream);
}

Run runScript(const ProgramFactory& factory, const plat::KeyScript& script, std::optional<std::uint64_t> until,
              std::ostream* soundStream, plat::HeadlessBackend::FrameHook onFrame, std::uint64_t intervalUnits) {
    plat::HeadlessBackend backend(script.keys, until);
    backend.setSeed(script.seed);
    if (onFrame) backend.setFrameHook(std::move(onFrame), intervalUnits);
    std::ostringstream soundLog;
    // The log must be set before the run; the local buffer is read back only after it.
    backend.setSoundLog(soundStream ? soundStream : &soundLog);
    Run run = runOnBackend(backend, factory);
    if (!soundStream) run.sound = soundLog.str();
    run.clock = backend.now();
    return run;
}

Run runWithMedia(const ProgramFactory& factory, const plat::KeyScript& script, std::optional<std::uint64_t> until,
                 std::ostream* soundStream, plat::HeadlessBackend::FrameHook onFrame, std::uint64_t intervalUnits,
                 const std::vector<SoundTrack*>& sounds, FrameRecorder* frames) {
    plat::HeadlessBackend backend(script.keys, until);
    backend.setSeed(script.seed);
    if (onFrame) backend.setFrameHook(std::move(onFrame), intervalUnits);
    std::ostringstream soundLog;
    backend.setSoundLog(soundStream ? soundStream : &soundLog);
    MediaBackend media(backend, sounds, frames);
    Run run = runOnBackend(media, factory);
    if (!soundStream) run.sound = soundLog.str();
    // The program ran on media, but the time comes from the headless backend beneath it.
    run.clock = backend.now();
    return run;
}

Run runOnBackend(plat::Backend& backend, const ProgramFactory& factory) {
    Run run;
    plat::Platform platform(backend);
    // The program object is a temporary: it is destroyed as soon as run() returns, before the
    // screen is copied out of the local platform.
    run.status = plat::runProgram(platform, [&](plat::Platform& p) { factory(p)->run(); });
    run.screen = platform.screen();
    run.text = textDump(run.screen);
    run.attributes = attributeDump(run.screen);
    run.pixels.assign(run.screen.graphics.pixels.begin(), run.screen.graphics.pixels.end());
    return run;
}

Run runInMemory(const std::string& program, const std::string& keys, std::optional<std::uint64_t> until) {
    const ProgramFactory* factory = findProgram(program);
    // Checked first, so an unknown name is reported even when the script is bad too.
    if (!factory) throw std::invalid_argument("unknown program: " + program);
    return runFactory(*factory, keys, until);
}

}  // namespace replay
