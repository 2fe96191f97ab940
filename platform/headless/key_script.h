#pragma once
// Key scripts of the headless backend: text such as "s{wait 5000}{up}{esc}".
// Outside braces each character 0x20-0x7E is its own key and "{{" is a '{'.
// In braces: {esc} {enter} {space} {bs} {tab} {up} {down} {left} {right}
// {home} {end} {pgup} {pgdn} {ins} {del} {f1}..{f10} {ctrl-left} {ctrl-right}
// {alt-f9} {ctrl-break} {code N} (raw code 0-255) and {wait N} (delay units).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace plat {

struct ScriptedKey {
    std::uint64_t arrival = 0;  // delay units since the start
    Key key;
    bool ctrlBreak = false;     // a Ctrl-Break rather than a key
};

class KeyScriptError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses a script; throws KeyScriptError with a readable message.
std::vector<ScriptedKey> parseKeyScript(const std::string& script);

}  // namespace plat
