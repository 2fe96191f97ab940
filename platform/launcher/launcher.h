#pragma once
// The entry of a program executable: picks the backend for this host (a real
// window when a display is there, else the terminal, unless SKYLARO_BACKEND
// asks for one of them) and runs the program.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/player_settings.h"
#include "platform/platform.h"

namespace plat {

// The environment variable a user sets to choose the backend: "window" or
// "terminal"; unset or empty, the window when there is a display, else the
// terminal.
inline constexpr const char* kBackendVariable = "SKYLARO_BACKEND";
// The exit code for a value of it that names no backend (a message says so).
inline constexpr int kUsageError = 2;

enum class BackendWish { Any, Window, Terminal };
// What a value of kBackendVariable asks for (null: unset); nothing for a
// value that is not one of the names.
std::optional<BackendWish> backendWish(const char* value);

// Runs `body` on the best backend for this host with the default settings;
// returns the exit code for main(). programName titles the window and names
// its screenshots.
int runMain(std::string_view programName, const std::function<void(Platform&)>& body);

// The same from a program's main(), with its command line: the player's
// settings (--speed, --volume, …; see platform/host/player_settings.h) go
// to the backend; --help and --version are answered (status 0); an unknown
// option or a bad value is said in one line on standard error and refused
// (kUsageError) before anything starts. Messages name the program as it
// was invoked (argv[0]'s base name).
int runMain(int argc, char** argv, std::string_view programName, const std::function<void(Platform&)>& body);

// Why no window could be opened, for a message: "DISPLAY is not set" (unset
// or empty, and no WAYLAND_DISPLAY either) or "the display NAME did not answer".
std::string displayTrouble();

// Which real backends runOnHost may use.
enum class HostChoice {
    WindowOrTerminal,  // as runMain: the window, or the terminal without a display
    WindowOnly,        // the window; nothing runs without a display
};

// Opens the backend for this host as runMain does and calls `run` with it;
// returns what `run` returns, kHostErrorExitCode when the backend fails or
// the window asked for cannot be opened, kUsageError for a bad
// kBackendVariable (each with a message on standard error), or nothing when
// `choice` wants a window and there is no display. For tools that wrap the
// real backend in one of their own. `icon48` is the window's icon (48x48
// pixels 0x00RRGGBB, top row first), by default the executable's own.
std::optional<int> runOnHost(std::string_view programName, HostChoice choice,
                             const std::function<int(Backend& host)>& run, const PlayerSettings& settings = {},
                             const std::uint32_t* icon48 = nullptr);

}  // namespace plat
