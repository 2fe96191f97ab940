/*
 * Reads the player's command line into settings and writes the help text, both from a single table
 * of options. parseCommandLine() splits off a value, looks the name up and lets the row's own
 * function check and store it. The first bad argument, --help or --version ends the parsing, so
 * what follows it is not looked at. When an option is repeated, the last value stands.
 */
#include "platform/host/player_settings.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>

namespace plat {
namespace {

// A whole number in [lowest, highest], all of `text`; nothing otherwise.
std::optional<int> wholeNumberIn(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "50x" is caught by the end
    // check. Empty text, a leading '+' and a number too large for int come back as errors, and
    // value is then not used.
    if (ec != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) return std::nullopt;
    return value;
}

// A row that takes a value needs `wanted` as well, because the messages for a missing and for a
// bad value are built from it.
struct Option {
    std::string_view name;
    std::string_view valueName;  // empty: the option takes no value
    std::string_view help;
    // Takes the value into the settings; false when it is not acceptable.
    std::function<bool(PlayerSettings&, std::string_view)> apply;
    std::string_view wanted = {};  // what a bad value should have been
};

// One table for parsing and for --help; a new option (a display look, say)
// is one more row.
const std::vector<Option>& options() {
    // Built once and kept until the program ends, so the pointers findOption() hands out stay
    // valid.
    static const std::vector<Option> table = {
        {"--speed", "PERCENT", "run at PERCENT of the normal speed (10 to 400; default 100)",
         [](PlayerSettings& s, std::string_view v) {
             const auto n = wholeNumberIn(v, PlayerSettings::kSlowestSpeed, PlayerSettings::kFastestSpeed);
             if (n) s.speedPercent = *n;
             return n.has_value();
         },
         "a whole number from 10 to 400"},
        {"--volume", "PERCENT", "speaker volume (0 to 100; default 100)",
         [](PlayerSettings& s, std::string_view v) {
             const auto n = wholeNumberIn(v, 0, 100);
             if (n) s.volumePercent = *n;
             return n.has_value();
         },
         "a whole number from 0 to 100"},
        {"--mute", "", "no sound",
         [](PlayerSettings& s, std::string_view) {
             s.mute = true;
             return true;
         }},
        {"--fullscreen", "", "start full screen (Alt+Enter switches back)",
         [](PlayerSettings& s, std::string_view) {
             s.fullscreen = true;
             return true;
         }},
        {"--scale", "N", "open the window at N times 640x480 (1 to 16)",
         [](PlayerSettings& s, std::string_view v) {
             const auto n = wholeNumberIn(v, 1, PlayerSettings::kLargestScale);
             if (n) s.scale = *n;
             return n.has_value();
         },
         "a whole number from 1 to 16"},
        {"--pause-when-away", "", "stand still and silent while the window has no focus or is hidden",
         [](PlayerSettings& s, std::string_view) {
             s.pauseWhenAway = true;
             return true;
         }},
        {"--look", "LOOK", "sharp (the default) or crt: scan lines and soft pixels at twice the size and more",
         [](PlayerSettings& s, std::string_view v) {
             // Checked before anything is stored, so a refused value leaves the earlier look in
             // place.
             if (v != "sharp" && v != "crt") return false;
             s.crtLook = v == "crt";
             return true;
         },
         "sharp or crt"},
        {"--calm", "", "no flashing or recolouring more than 3 times a second, in the window and the terminal",
         [](PlayerSettings& s, std::string_view) {
             s.calm = true;
             return true;
         }},
    };
    return table;
}

const Option* findOption(std::string_view name) {
    for (const Option& option : options()) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// What the terminal may show of a user's text: printable ASCII, the rest as '?'.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 60)) out += (c >= ' ' && c <= '~') ? c : '?';
    if (text.size() > 60) out += "...";
    return out;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> args) {
    CommandLine line;
    // Returns a copy of the result so far, so settings taken from earlier arguments are still in
    // it beside the error.
    auto bad = [&line](std::string message) {
        line.action = CommandLine::Action::Bad;
        line.error = std::move(message);
        return line;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        std::optional<std::string_view> value;
        // Splits at the first '=': "--speed=50" becomes the name "--speed" and the value "50", and
        // further '=' signs stay in the value. "--speed=" has a value, an empty one, which
        // wholeNumberIn() then refuses.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const Option* option = findOption(arg);
        // Words without dashes end up here too, as there are no positional arguments.
        if (!option) return bad("unknown argument " + shown(arg) + " (--help lists the options)");
        if (option->valueName.empty()) {
            if (value) return bad(std::string(option->name) + " takes no value");
        } else if (!value) {
            if (i + 1 == args.size()) return bad(std::string(option->name) + " needs " + std::string(option->wanted));
            // The next argument is taken whatever it looks like, so "--speed --mute" complains
            // about the value "--mute" and does not mute. The increment keeps the loop from
            // reading it again as an option.
            value = args[++i];
        }
        // Options without a value get an empty text, which their functions ignore and accept. So
        // the message below is reached only when there is a value to show.
        if (!option->apply(line.settings, value.value_or(""))) {
            return bad(std::string(option->name) + " wants " + std::string(option->wanted) + ", not \"" +
                       shown(*value) + "\"");
        }
    }
    return line;
}

std::string commandLineHelp() {
    std::string text;
    auto line = [&text](std::string left, std::string_view help) {
        // Pads the left column to 26 characters, so the 17 of "  --speed PERCENT" get 9 spaces. A
        // name too long for the column still keeps two spaces before its help and pushes only its
        // own line out.
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        text += left + std::string(help) + "\n";
    };
    for (const Option& option : options()) {
        std::string left = "  " + std::string(option.name);
        if (!option.valueName.empty()) left += " " + std::string(option.valueName);
        line(left, option.help);
    }
    // These two are handled in parseCommandLine() itself and have no row in the table, so they are
    // added by hand.
    line("  --help", "show this text");
    line("  --version", "show the version");
    return text;
}

}  // namespace plat
