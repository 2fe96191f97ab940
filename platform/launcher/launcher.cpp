#include "platform/launcher/launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/posix/host_signals.h"
#include "platform/present/look.h"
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

// The window's look from the command line: --look NAME (or --look=NAME).
// False with a message for a value that is no look or a --look without one.
bool lookOption(std::string_view programName, int argc, char** argv, present::Look& look) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view value;
        if (arg == "--look") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%.*s: --look needs a value: sharp or crt\n", static_cast<int>(programName.size()),
                             programName.data());
                return false;
            }
            value = argv[++i];
        } else if (arg.substr(0, 7) == "--look=") {
            value = arg.substr(7);
        } else {
            continue;
        }
        if (!present::parseLook(value, look)) {
            std::fprintf(stderr, "%.*s: --look takes sharp or crt, not %.*s\n", static_cast<int>(programName.size()),
                         programName.data(), static_cast<int>(value.size()), value.data());
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<BackendWish> backendWish(const char* value) {
    if (value == nullptr || *value == '\0') return BackendWish::Any;
    const std::string_view wish(value);
    if (wish == "window") return BackendWish::Window;
    if (wish == "terminal") return BackendWish::Terminal;
    return std::nullopt;
}

namespace {

std::optional<int> runOnHostWithLook(std::string_view programName, HostChoice choice, present::Look look,
                                     const std::function<int(Backend& host)>& run) {
    const std::string name(programName);
    const char* asked = std::getenv(kBackendVariable);
    const std::optional<BackendWish> wish = backendWish(asked);
    if (!wish) {
        // Shown as typed, but a control character cannot act on the terminal.
        std::string shown(asked);
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        std::fprintf(stderr, "%s: %s=%s is not a backend: use window or terminal (or leave it unset)\n", name.c_str(),
                     kBackendVariable, shown.c_str());
        return kUsageError;
    }
    try {
        fillClosedStandardDescriptors();
        // The one owner of the process's signals for this run; the backend
        // gets it, and whatever it changes in the terminal is put back
        // through it however the process ends.
        HostSignals signals;
        // A tool that needs the window (watching) takes it whatever was asked.
        if (*wish != BackendWish::Terminal || choice == HostChoice::WindowOnly) {
            if (auto window = SdlBackend::open(programName, signals)) {
                window->setLook(look);
                return run(*window);
            }
            if (choice == HostChoice::WindowOnly) return std::nullopt;
            if (*wish == BackendWish::Window) {
                std::fprintf(stderr, "%s: %s=window, but no window can be opened (is DISPLAY set?)\n", name.c_str(),
                             kBackendVariable);
                return 1;
            }
        }
        // No display: text in the terminal; InitGraph fails, so a graphics
        // program ends with the graphics error, shown there.
        TerminalBackend terminal(signals, [] { return std::make_unique<SpeakerAudio>(); });
        return run(terminal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
}

}  // namespace

std::optional<int> runOnHost(std::string_view programName, HostChoice choice,
                             const std::function<int(Backend& host)>& run) {
    return runOnHostWithLook(programName, choice, present::Look::Sharp, run);
}

int runMain(std::string_view programName, const std::function<void(Platform&)>& body) {
    return *runOnHost(programName, HostChoice::WindowOrTerminal, [&](Backend& host) { return runProgram(host, body); });
}

int runMain(std::string_view programName, int argc, char** argv, const std::function<void(Platform&)>& body) {
    present::Look look = present::Look::Sharp;
    if (!lookOption(programName, argc, argv, look)) return kUsageError;
    return *runOnHostWithLook(programName, HostChoice::WindowOrTerminal, look,
                              [&](Backend& host) { return runProgram(host, body); });
}

}  // namespace plat
