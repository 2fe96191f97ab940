#pragma once
// Key scripts of the headless backend: text such as "s{wait 5000}{up}{esc}".
// Outside braces each character 0x20-0x7E is its own key and "{{" is a '{'.
// In braces: {esc} {enter} {space} {bs} {tab} {up} {down} {left} {right}
// {home} {end} {pgup} {pgdn} {ins} {del} {f1}..{f10} {ctrl-left} {ctrl-right}
// {alt-f9}, {scan N} (any extended key: 0 and the scan code N, 0-255),
// {code N} (raw code 0-255), {ctrl-break}, {close} (the window closes: the
// program ends at once with 255), {wait N} (delay units) and {seed N}
// (Randomize's seed; at most once, before the first key).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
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

// Keys in script order (arrivals never decrease), a few bytes each: a key's
// code and kind in two bytes, and its arrival once for each run of keys that
// arrive together. A script of millions of keys stays small.
class ScriptedKeys {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ScriptedKey;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ScriptedKey;
        const_iterator(const ScriptedKeys* keys, std::size_t index) : keys_(keys), index_(index) {}
        ScriptedKey operator*() const { return (*keys_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const ScriptedKeys* keys_;
        std::size_t index_;
    };

    // Adds a key at the end; an arrival before the last one's is taken as the last one's.
    void push_back(const ScriptedKey& key);
    void pop_front();
    ScriptedKey front() const { return (*this)[0]; }
    ScriptedKey operator[](std::size_t index) const;
    std::size_t size() const { return codes_.size(); }
    bool empty() const { return codes_.empty(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Arrival {
        std::uint64_t first;  // the first key at this time, counted from the first key ever added
        std::uint64_t time;
    };
    std::deque<std::uint16_t> codes_;  // the code, bit 8 extended, bits 9-10 the kind
    std::deque<Arrival> arrivals_;     // one for each change of arrival, oldest first
    std::uint64_t removed_ = 0;        // keys taken from the front so far
};

struct KeyScript {
    ScriptedKeys keys;
    // {seed N}: the seed the first Randomize takes; each later one takes N
    // plus the delay units since the first. Without it Randomize takes the clock.
    std::optional<std::uint64_t> seed;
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
