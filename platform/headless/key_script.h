#pragma once
// Key scripts of the headless backend: text such as "s{wait 5000}{up}{esc}".
// Outside braces each character 0x20-0x7E is its own key and "{{" is a '{'.
// In braces: {esc} {enter} {space} {bs} {tab} {up} {down} {left} {right}
// {home} {end} {pgup} {pgdn} {ins} {del} {f1}..{f10} {ctrl-left} {ctrl-right}
// {alt-f9}, {scan N} (any extended key: 0 and the scan code N, 0-255),
// {code N} (raw code 0-255), {ctrl-break}, {close} (the window closes: the
// program ends at once with 255), {wait N} (delay units) and {seed N}
// (Randomize's seed; at most once, before the first key).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"

namespace plat {

struct ScriptedKey {
    enum class Kind {
        Key,        // `key` enters the keyboard buffer
        CtrlBreak,  // the next console read or write breaks
        Close,      // the host ends the program with 255, as a closed window does
    };
    std::uint64_t arrival = 0;  // delay units since the start
    Key key;
    Kind kind = Kind::Key;
};

struct KeyScript {
    std::vector<ScriptedKey> keys;  // in script order, so arrivals never decrease
    // {seed N}: the seed the first Randomize takes; each later one takes N
    // plus the delay units since the first. Without it Randomize takes the clock.
    std::optional<std::uint64_t> seed;
    // Where the script ends: the sum of all its waits, those after its last
    // key too (a session saved while it ran ends at the clock it had then).
    std::uint64_t end = 0;
};

class KeyScriptError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses a script; throws KeyScriptError with a readable message.
KeyScript parseKeyScript(const std::string& script);

// The script token of one key ("a", "{{", "{up}", "{scan 45}", "{code 7}"),
// which parseKeyScript reads back as the same key.
std::string keyToken(Key key);

// A script kept in a file: '#' starts a comment to the end of its line and
// line breaks are dropped, so a '#' key is written {code 35}.
std::string scriptFromFileText(const std::string& text);

}  // namespace plat
