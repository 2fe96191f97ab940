#include "platform/headless/key_script.h"

#include <charconv>
#include <map>

namespace plat {

namespace {

const std::map<std::string, Key>& namedKeys() {
    static const std::map<std::string, Key> keys = [] {
        std::map<std::string, Key> k = {
            {"esc", Key::character(27)},     {"enter", Key::character(13)},  {"space", Key::character(32)},
            {"bs", Key::character(8)},       {"tab", Key::character(9)},     {"up", Key::scan(72)},
            {"down", Key::scan(80)},         {"left", Key::scan(75)},        {"right", Key::scan(77)},
            {"home", Key::scan(71)},         {"end", Key::scan(79)},         {"pgup", Key::scan(73)},
            {"pgdn", Key::scan(81)},         {"ins", Key::scan(82)},         {"del", Key::scan(83)},
            {"ctrl-left", Key::scan(115)},   {"ctrl-right", Key::scan(116)}, {"alt-f9", Key::scan(112)},
        };
        for (int f = 1; f <= 10; ++f) k["f" + std::to_string(f)] = Key::scan(static_cast<std::uint8_t>(58 + f));
        return k;
    }();
    return keys;
}

// "NAME N": the number after the word, or nothing when the text is not of that form.
bool numberAfter(const std::string& body, const std::string& word, std::uint64_t& out) {
    if (body.size() <= word.size() + 1 || body.compare(0, word.size(), word) != 0 || body[word.size()] != ' ')
        return false;
    const char* first = body.data() + word.size() + 1;
    const char* last = body.data() + body.size();
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last;
}

}  // namespace

std::vector<ScriptedKey> parseKeyScript(const std::string& script) {
    std::vector<ScriptedKey> keys;
    std::uint64_t time = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto c = static_cast<unsigned char>(script[i]);
        if (c < 0x20 || c > 0x7E)
            throw KeyScriptError("key script: character code " + std::to_string(c) + " at offset " +
                                 std::to_string(i) + " is not a key (use {code N})");
        if (c != '{') {
            keys.push_back(ScriptedKey{time, Key::character(c), false});
            continue;
        }
        if (i + 1 < script.size() && script[i + 1] == '{') {
            keys.push_back(ScriptedKey{time, Key::character('{'), false});
            ++i;
            continue;
        }
        const std::size_t close = script.find('}', i);
        if (close == std::string::npos) throw KeyScriptError("key script: '{' at offset " + std::to_string(i) + " is not closed");
        const std::string body = script.substr(i + 1, close - i - 1);
        i = close;
        std::uint64_t n = 0;
        if (auto it = namedKeys().find(body); it != namedKeys().end()) {
            keys.push_back(ScriptedKey{time, it->second, false});
        } else if (body == "ctrl-break") {
            keys.push_back(ScriptedKey{time, Key{}, true});
        } else if (numberAfter(body, "code", n)) {
            if (n > 255) throw KeyScriptError("key script: {" + body + "}: a code is 0 to 255");
            keys.push_back(ScriptedKey{time, Key::character(static_cast<std::uint8_t>(n)), false});
        } else if (numberAfter(body, "wait", n)) {
            if (n > UINT64_MAX - time) throw KeyScriptError("key script: {" + body + "}: wait too long");
            time += n;
        } else {
            throw KeyScriptError("key script: unknown key {" + body + "}");
        }
    }
    return keys;
}

}  // namespace plat
