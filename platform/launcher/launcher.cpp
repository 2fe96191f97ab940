#include "platform/launcher/launcher.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/speaker_audio.h"
#include "platform/terminal/terminal_backend.h"

namespace plat {

std::optional<int> runOnHost(std::string_view programName, HostChoice choice,
                             const std::function<int(Backend& host)>& run) {
    const std::string name(programName);
    try {
        if (auto window = SdlBackend::open(programName)) return run(*window);
        if (choice == HostChoice::WindowOnly) return std::nullopt;
        // No display: text in the terminal; InitGraph fails, so a graphics
        // program ends with the graphics error, shown there.
        TerminalBackend terminal([] { return std::make_unique<SpeakerAudio>(); });
        return run(terminal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
}

int runMain(std::string_view programName, const std::function<void(Platform&)>& body) {
    return *runOnHost(programName, HostChoice::WindowOrTerminal, [&](Backend& host) { return runProgram(host, body); });
}

}  // namespace plat
