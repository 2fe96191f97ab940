/*
 * Runs a program on a backend and turns its final screen into text, attribute and pixel dumps. A
 * run by name goes through runFactory to runWithSoundStream, which builds a headless backend from
 * the key script; runOnBackend does the run itself and takes other backends too. Sound and clock
 * are filled in only on the headless path, after the run.
 */
#include "tools/replay_core.h"

#include <sstream>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/headless/headless_backend.h"

namespace replay {

std::string textDump(const plat::Screen& screen) {
    std::string out;
    for (int row = 1; row <= plat::kTextRows; ++row) {
        std::string line;
        std::size_t keep = 0;  // length without trailing spaces
        for (int column = 1; column <= plat::kTextColumns; ++column) {
            const std::uint8_t code = screen.text.at(column, row).code;
            // Code 0 counts as a blank, and blanks leave keep alone, so inner ones survive and
            // trailing ones go.
            if (code == 0 || code == ' ') {
                line.push_back(' ');
                continue;
            }
            line += plat::utf8(plat::cp437ToUnicode(code));
            keep = line.size();
        }
        // Counts UTF-8 bytes, not columns: "A", a blank and "é" keep 1 + 1 + 2 = 4.
        line.resize(keep);
        out += line;
        out.push_back('\n');
    }
    return out;
}

// One hex digit per cell from the attribute's low four bits: 0x1E gives 'e'. Rows are not trimmed.
std::string attributeDump(const plat::Screen& screen) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int row = 1; row <= plat::kTextRows; ++row) {
        for (int column = 1; column <= plat::kTextColumns; ++column)
            out.push_back(kHex[screen.text.at(column, row).attribute & 0x0F]);
        out.push_back('\n');
    }
    return out;
}

Run runFactory(const ProgramFactory& factory, const std::string& keys, std::optional<std::uint64_t> until) {
    return runWithSoundStream(factory, keys, until, nullptr);
}

Run runWithSoundStream(const ProgramFactory& factory, const std::string& keys, std::optional<std::uint64_t> until,
                       std::ostream* soundStream) {
    const plat::KeyScript script = plat::parseKeyScript(keys);
    plat::HeadlessBackend backend(script.keys, until);
    backend.setSeed(script.seed);
    std::ostringstream soundLog;
    backend.setSoundLog(soundStream ? soundStream : &soundLog);
    Run run = runOnBackend(backend, factory);
    // With a caller's stream, run.sound stays empty.
    if (!soundStream) run.sound = soundLog.str();
    run.clock = backend.now();
    return run;
}

Run runOnBackend(plat::Backend& backend, const ProgramFactory& factory) {
    Run run;
    plat::Platform platform(backend);
    run.status = plat::runProgram(platform, [&](plat::Platform& p) { factory(p)->run(); });
    run.screen = platform.screen();
    run.text = textDump(run.screen);
    run.attributes = attributeDump(run.screen);
    run.pixels.assign(run.screen.graphics.pixels.begin(), run.screen.graphics.pixels.end());
    return run;
}

Run runInMemory(const std::string& program, const std::string& keys, std::optional<std::uint64_t> until) {
    const ProgramFactory* factory = findProgram(program);
    if (!factory) throw std::invalid_argument("unknown program: " + program);
    return runFactory(*factory, keys, until);
}

}  // namespace replay
