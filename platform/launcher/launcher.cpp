#include "platform/launcher/launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/posix/host_signals.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/speaker_audio.h"
#include "platform/terminal/terminal_backend.h"

namespace plat {
namespace {

// A standard descriptor that is closed gets /dev/null, so that nothing
// opened later (an audio device, a library's file) takes its number and is
// read as keys or written over as the screen. A closed standard input thus
// reads as one that has ended.
void fillClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

std::optional<int> runOnHost(std::string_view programName, HostChoice choice,
                             const std::function<int(Backend& host)>& run, const PlayerSettings& settings) {
    const std::string name(programName);
    try {
        fillClosedStandardDescriptors();
        // The one owner of the process's signals for this run; the backend
        // gets it, and whatever it changes in the terminal is put back
        // through it however the process ends.
        HostSignals signals;
        if (auto window = SdlBackend::open(programName, signals, settings)) return run(*window);
        if (choice == HostChoice::WindowOnly) return std::nullopt;
        // No display: text in the terminal; InitGraph fails, so a graphics
        // program ends with the graphics error, shown there.
        TerminalBackend terminal(signals, [gain = settings.gain()] {
            return std::make_unique<SpeakerAudio>(SpeakerAudio::Opening::Now, gain);
        });
        terminal.setSpeed(settings.speedPercent);
        return run(terminal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
}

int runMain(std::string_view programName, int argc, char** argv, const std::function<void(Platform&)>& body) {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + std::max(argc, 0));
    const CommandLine line = parseCommandLine(args);
    const std::string name(programName);
    switch (line.action) {
        case CommandLine::Action::Help:
            std::fputs(commandLineHelp(programName).c_str(), stdout);
            return 0;
        case CommandLine::Action::Bad:
            std::fprintf(stderr, "%s: %s\n", name.c_str(), line.error.c_str());
            return kBadCommandLine;
        case CommandLine::Action::Run:
            break;
    }
    return *runOnHost(
        programName, HostChoice::WindowOrTerminal, [&](Backend& host) { return runProgram(host, body); },
        line.settings);
}

}  // namespace plat
