#pragma once
// What a player may set for a run of a program on a real backend: how fast
// its clock runs, how loud the speaker is, how the window opens, whether the
// program stands still while the player is away. Every setting is optional;
// the defaults are the programs as they always ran. The command line gives
// them to the window and the terminal; the web page keeps its own and hands
// them to the web backend.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

struct PlayerSettings {
    static constexpr int kNormalSpeed = 100;
    static constexpr int kSlowestSpeed = 10;
    static constexpr int kFastestSpeed = 400;
    static constexpr int kLargestScale = 16;

    // Percent of the normal pace: 50 makes every delay unit last twice as long.
    int speedPercent = kNormalSpeed;
    // Percent of the speaker's full level; mute silences it whatever that is.
    int volumePercent = 100;
    bool mute = false;
    // The window opens full screen (Alt+Enter still toggles).
    bool fullscreen = false;
    // The window's first size as this multiple of 640x480; 0 lets the window
    // pick the largest that fits the desktop.
    int scale = 0;
    // While the window has no focus or is hidden, the program's clock stands
    // still and the speaker is silent.
    bool pauseWhenAway = false;
    // The window's look: a CRT's scan lines and soft pixels instead of sharp ones.
    bool crtLook = false;
    // Calm presenting: the picture never flashes or recolours more than 3
    // times a second, and the terminal repaints text only to change its
    // colours at most 3 times a second (the program runs unchanged).
    bool calm = false;

    // The factor the speaker's samples are scaled by: 0 when muted.
    double gain() const { return mute ? 0.0 : volumePercent / 100.0; }
};

// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Bad };
    Action action = Action::Run;
    PlayerSettings settings;
    std::string error;  // for Bad: one line, without the program's name
};

// Reads the options after the program's name: "--speed 50" or "--speed=50",
// --volume, --mute, --fullscreen, --scale, --pause-when-away, --look, --calm; --help and
// --version, which win over the rest. An
// unknown option, a missing value or one out of range is Bad with a message
// that names it.
CommandLine parseCommandLine(std::span<const std::string_view> args);

// The options and what they do, a line each, for --help.
std::string commandLineHelp();

}  // namespace plat
