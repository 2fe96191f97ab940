#include "platform/launcher/launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/posix/host_signals.h"
#include "platform/present/look.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/speaker_audio.h"
#include "platform/terminal/terminal_backend.h"

// The window's icon, when the executable carries one (a program's is made at
// build time from its own screen; a test binary or the replay tool has none:
// the tool gives runOnHost the icon of the program it runs).
extern const std::uint32_t suiteWindowIcon[48 * 48] __attribute__((weak));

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

const std::uint32_t* windowIcon() {
    const std::uint32_t* icon = suiteWindowIcon;
    return icon;
}

// The name messages give the program: as it was invoked, else its own.
std::string& messageName() {
    static std::string name;
    return name;
}

// The display the environment names (DISPLAY, else WAYLAND_DISPLAY; an
// empty one names none), or null.
const char* displayNamed() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return nullptr;
}

}  // namespace

std::string displayTrouble() {
    const char* display = displayNamed();
    if (!display) return "DISPLAY is not set";
    return std::string("the display ") + display + " did not answer";
}

std::optional<BackendWish> backendWish(const char* value) {
    if (value == nullptr || *value == '\0') return BackendWish::Any;
    const std::string_view wish(value);
    if (wish == "window") return BackendWish::Window;
    if (wish == "terminal") return BackendWish::Terminal;
    return std::nullopt;
}

std::optional<int> runOnHost(std::string_view programName, HostChoice choice,
                             const std::function<int(Backend& host)>& run, const PlayerSettings& settings,
                             const std::uint32_t* icon48) {
    const std::string name = messageName().empty() ? std::string(programName) : messageName();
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
    bool missingDisplaySaid = false;
    try {
        fillClosedStandardDescriptors();
        // The one owner of the process's signals for this run; the backend
        // gets it, and whatever it changes in the terminal is put back
        // through it however the process ends.
        HostSignals signals;
        // A tool that needs the window (watching) takes it whatever was asked.
        if (*wish != BackendWish::Terminal || choice == HostChoice::WindowOnly) {
            if (auto window = SdlBackend::open(programName, signals, icon48 ? icon48 : windowIcon(), settings)) {
                window->setLook(settings.crtLook ? present::Look::Crt : present::Look::Sharp);
                window->setCalm(settings.calm);
                return run(*window);
            }
            if (choice == HostChoice::WindowOnly) return std::nullopt;
            if (*wish == BackendWish::Window) {
                std::fprintf(stderr, "%s: %s=window, but no window can be opened: %s\n", name.c_str(), kBackendVariable,
                             displayTrouble().c_str());
                return kHostErrorExitCode;
            }
            // A display named that did not answer is said once, here, for a
            // text program as for a graphics one, which then only adds its
            // own graphics error.
            if (displayNamed()) {
                std::fprintf(stderr, "%s: %s; running in the terminal\n", name.c_str(), displayTrouble().c_str());
                missingDisplaySaid = true;
            }
        }
        // No display: text in the terminal; InitGraph fails, so a graphics
        // program ends with the graphics error, shown there.
        TerminalBackend terminal(signals, [gain = settings.gain()] {
            return std::make_unique<SpeakerAudio>(SpeakerAudio::Opening::Now, gain);
        });
        terminal.setSpeed(settings.speedPercent);
        terminal.setCalm(settings.calm);
        if (*wish == BackendWish::Terminal) {
            terminal.setNoGraphicsNote(name + " needs a graphical display, and " + kBackendVariable +
                                       "=terminal asks for the terminal");
        } else if (!missingDisplaySaid) {
            terminal.setNoGraphicsNote(name + " needs a graphical display, and " + displayTrouble());
        }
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

namespace plat {

int runMain(int argc, char** argv, std::string_view programName, const std::function<void(Platform&)>& body) {
    std::string name(programName);
    if (argc > 0 && argv[0] && *argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        name = slash ? slash + 1 : argv[0];
        if (name.empty()) name = std::string(programName);
    }
    messageName() = name;
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + std::max(argc, 0));
    const CommandLine line = parseCommandLine(args);
    switch (line.action) {
        case CommandLine::Action::Help:
            std::printf(
                "usage: %s [OPTION]...\n"
                "Runs %.*s in a window of its own, or, without a display, in the terminal\n"
                "(a graphics program needs a display). Its keys and exit codes: man 6 %.*s\n",
                name.c_str(), static_cast<int>(programName.size()), programName.data(),
                static_cast<int>(programName.size()), programName.data());
            std::fputs(commandLineHelp().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::printf("%s %s\n", name.c_str(), SUITE_VERSION);
            return 0;
        case CommandLine::Action::Bad:
            std::fprintf(stderr, "%s: %s\n", name.c_str(), line.error.c_str());
            return kUsageError;
        case CommandLine::Action::Run:
            break;
    }
    return *runOnHost(
        programName, HostChoice::WindowOrTerminal, [&](Backend& host) { return runProgram(host, body); },
        line.settings);
}

}  // namespace plat
