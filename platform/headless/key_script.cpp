/*
 * Turns key script text into a queue of timed key, break and close events, and turns single keys
 * back into script tokens. Script files first go through scriptFromFileText, since parseKeyScript
 * rejects line ends and knows no comments. The parser keeps a running time that waits advance, and
 * stamps each event with it. ScriptedKeys stores the events compactly, with arrival times held
 * once per run of keys. Parser and keyToken share one name table, so names are read and written
 * alike.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/keyboard/key_codes.h"

namespace plat {

namespace {

// Built on the first call and shared afterwards. Names match exactly, so {Esc} is unknown.
const std::map<std::string, Key>& namedKeys() {
    static const std::map<std::string, Key> keys = [] {
        std::map<std::string, Key> k = {
            {"esc", Key::character(kEsc)},
            {"enter", Key::character(kEnter)},
            {"space", Key::character(kSpace)},
            {"bs", Key::character(kBackspace)},
            {"tab", Key::character(kTab)},
            {"up", Key::scan(kScanUp)},
            {"down", Key::scan(kScanDown)},
            {"left", Key::scan(kScanLeft)},
            {"right", Key::scan(kScanRight)},
            {"home", Key::scan(kScanHome)},
            {"end", Key::scan(kScanEnd)},
            {"pgup", Key::scan(kScanPageUp)},
            {"pgdn", Key::scan(kScanPageDown)},
            {"ins", Key::scan(kScanInsert)},
            {"del", Key::scan(kScanDelete)},
            {"ctrl-left", Key::scan(kScanCtrlLeft)},
            {"ctrl-right", Key::scan(kScanCtrlRight)},
            {"alt-f9", Key::scan(kScanAltF9)},
        };
        // Relies on consecutive scan codes for F1 to F10: f10 is kScanF1 + 9.
        for (int f = 1; f <= 10; ++f)
            k["f" + std::to_string(f)] = Key::scan(static_cast<std::uint8_t>(kScanF1 + f - 1));
        return k;
    }();
    return keys;
}

// The whole number after "WORD " in a brace body. Nothing when the body is
// not WORD followed by a space; throws when what follows is not a number.
std::optional<std::uint64_t> numberAfter(const std::string& body, const std::string& word,
                                         std::uint64_t largest = UINT64_MAX) {
    const auto malformed = [&] {
        return KeyScriptError("key script: {" + body + "}: " + word + " takes a whole number from 0 to " +
                              std::to_string(largest));
    };
    // A bare {wait} is reported as lacking its number, not as an unknown key.
    if (body == word) throw malformed();
    // The size test comes first so that body[word.size()] is a real character. For "wait",
    // {waiting} gives nothing and the caller tries the next word.
    if (body.size() < word.size() + 1 || body.compare(0, word.size(), word) != 0 || body[word.size()] != ' ')
        return std::nullopt;
    const char* first = body.data() + word.size() + 1;
    const char* last = body.data() + body.size();
    std::uint64_t out = 0;
    auto [end, ec] = std::from_chars(first, last, out);
    // The number must fill the rest of the body: {wait }, {wait -1}, {wait 5 } and {code 256} all
    // throw.
    if (first == last || ec != std::errc() || end != last || out > largest) throw malformed();
    return out;
}

}  // namespace

// A new run starts only when time moves forward, so a key with an earlier arrival than the last
// run takes that run's time. Runs are keyed by absolute index, counting keys already removed, so
// pops need not renumber them.
void ScriptedKeys::push_back(const ScriptedKey& key) {
    const std::uint64_t index = removed_ + codes_.size();
    if (arrivals_.empty() || key.arrival > arrivals_.back().time) arrivals_.push_back(Arrival{index, key.arrival});
    // Bits 0 to 7 hold the code, bit 8 the extended flag, and the kind starts at bit 9. An
    // extended key 0x48 of kind 0 becomes 0x148.
    codes_.push_back(static_cast<std::uint16_t>(key.key.code | (key.key.extended ? 0x100 : 0) |
                                                (static_cast<unsigned>(key.kind) << 9)));
}

void ScriptedKeys::pop_front() {
    if (codes_.empty()) return;
    codes_.pop_front();
    ++removed_;
    // With no keys left the old times go too, so the next key may start at any time.
    if (codes_.empty()) {
        arrivals_.clear();
        return;
    }
    while (arrivals_.size() > 1 && arrivals_[1].first <= removed_) arrivals_.pop_front();
}

// The index counts from the front of the queue. The checked at() throws for one past the end
// before any run is looked up.
ScriptedKey ScriptedKeys::operator[](std::size_t index) const {
    const std::uint64_t absolute = removed_ + index;
    const std::uint16_t packed = codes_.at(index);
    // The last run that starts at or before this key.
    const auto run = std::upper_bound(arrivals_.begin(), arrivals_.end(), absolute,
                                      [](std::uint64_t i, const Arrival& a) { return i < a.first; });
    ScriptedKey key;
    // upper_bound finds the first run after the key, so the one before it holds the key. With runs
    // starting at 0 and 3, key 2 belongs to the first and key 3 to the second.
    key.arrival = std::prev(run)->time;
    key.key = Key{static_cast<std::uint8_t>(packed & 0xFF), (packed & 0x100) != 0};
    key.kind = static_cast<ScriptedKey::Kind>(packed >> 9);
    return key;
}

// In "a{wait 50}bc", a arrives at 0, b and c both at 50. A lone '}' is an ordinary key.
KeyScript parseKeyScript(const std::string& script) {
    KeyScript parsed;
    auto& keys = parsed.keys;
    bool keySeen = false;  // a key, break or close: {seed N} comes before all of them
    std::uint64_t time = 0;
    auto add = [&](Key key, ScriptedKey::Kind kind = ScriptedKey::Kind::Key) {
        keys.push_back(ScriptedKey{time, key, kind});
        keySeen = true;
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto c = static_cast<unsigned char>(script[i]);
        if (c < 0x20 || c > 0x7E) {
            throw KeyScriptError("key script: character code " + std::to_string(c) + " at offset " + std::to_string(i) +
                                 " is not a key (use {code N})");
        }
        if (c != '{') {
            add(Key::character(c));
            continue;
        }
        // Tested before the search for '}', because a doubled brace has no closing one.
        if (i + 1 < script.size() && script[i + 1] == '{') {
            add(Key::character('{'));
            ++i;
            continue;
        }
        const std::size_t close = script.find('}', i);
        if (close == std::string::npos)
            throw KeyScriptError("key script: '{' at offset " + std::to_string(i) + " is not closed");
        const std::string body = script.substr(i + 1, close - i - 1);
        i = close;
        if (auto it = namedKeys().find(body); it != namedKeys().end()) {
            add(it->second);
        } else if (body == "ctrl-break") {
            add(Key{}, ScriptedKey::Kind::CtrlBreak);
        } else if (body == "close") {
            add(Key{}, ScriptedKey::Kind::Close);
        } else if (auto code = numberAfter(body, "code", 255)) {
            add(Key::character(static_cast<std::uint8_t>(*code)));
        } else if (auto scan = numberAfter(body, "scan", 255)) {
            add(Key::scan(static_cast<std::uint8_t>(*scan)));
        } else if (auto wait = numberAfter(body, "wait")) {
            // Checked before adding, so the running time cannot wrap and arrivals never go
            // backwards.
            if (*wait > UINT64_MAX - time) throw KeyScriptError("key script: {" + body + "}: wait too long");
            time += *wait;
        } else if (auto seed = numberAfter(body, "seed")) {
            if (parsed.seed) throw KeyScriptError("key script: {" + body + "}: a second seed");
            // Waits don't count as keys, so a seed may follow them.
            if (keySeen) throw KeyScriptError("key script: {" + body + "}: the seed comes before the first key");
            parsed.seed = *seed;
        } else {
            throw KeyScriptError("key script: unknown key {" + body + "}");
        }
    }
    return parsed;
}

// The token parses back to the same key. Extended keys without a name become {scan N}.
std::string keyToken(Key key) {
    if (key.extended) {
        for (const auto& [name, named] : namedKeys()) {
            if (named == key) return "{" + name + "}";
        }
        return "{scan " + std::to_string(key.code) + "}";
    }
    if (key.code == '{') return "{{";
    // Spaces and '#' are spelled out, so the token survives a script file.
    if (key.code == ' ') return "{space}";
    // '#' falls through to {code 35}, as it would start a comment in a script file.
    if (key.code > 0x20 && key.code < 0x7F && key.code != '#') return std::string(1, static_cast<char>(key.code));
    for (const auto& [name, named] : namedKeys()) {
        if (named == key) return "{" + name + "}";
    }
    return "{code " + std::to_string(key.code) + "}";
}

// Lines are joined with nothing between them, but spaces stay and are typed, even before a
// comment: "ab # x", newline, "cd" gives "ab cd". A '#' inside braces starts a comment too.
std::string scriptFromFileText(const std::string& text) {
    std::string script;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') {
            comment = false;
        } else if (c == '#') {
            comment = true;
        } else if (!comment && c != '\r') {
            script.push_back(c);
        }
    }
    return script;
}

}  // namespace plat
