#include "platform/launcher/launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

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
                             const std::function<int(Backend& host)>& run) {
    const std::string name(programName);
    try {
        fillClosedStandardDescriptors();
        // The one owner of the process's signals for this run; the backend
        // gets it, and whatever it changes in the terminal is put back
        // through it however the process ends.
        HostSignals signals;
        if (auto window = SdlBackend::open(programName, signals)) return run(*window);
        if (choice == HostChoice::WindowOnly) return std::nullopt;
        // No display: text in the terminal; InitGraph fails, so a graphics
        // program ends with the graphics error, shown there.
        TerminalBackend terminal(signals, [] { return std::make_unique<SpeakerAudio>(); });
        return run(terminal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return kHostErrorExitCode;
    }
}

int runMain(std::string_view programName, const std::function<void(Platform&)>& body) {
    return *runOnHost(programName, HostChoice::WindowOrTerminal, [&](Backend& host) { return runProgram(host, body); });
}

}  // namespace plat
