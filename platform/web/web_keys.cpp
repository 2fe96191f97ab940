#include "platform/web/web_keys.h"

#include <array>
#include <utility>

namespace plat::web {
namespace {

using keymap::HostKey;
using Kind = keymap::KeyAction::Kind;

constexpr std::array<std::pair<std::string_view, HostKey>, 18> kNamedCodes = {{
    {"Enter", HostKey::Enter},
    {"NumpadEnter", HostKey::Enter},
    {"Escape", HostKey::Escape},
    {"Backspace", HostKey::Backspace},
    {"Tab", HostKey::Tab},
    {"Space", HostKey::Space},
    {"ArrowUp", HostKey::Up},
    {"ArrowDown", HostKey::Down},
    {"ArrowLeft", HostKey::Left},
    {"ArrowRight", HostKey::Right},
    {"Home", HostKey::Home},
    {"End", HostKey::End},
    {"PageUp", HostKey::PageUp},
    {"PageDown", HostKey::PageDown},
    {"Insert", HostKey::Insert},
    {"Delete", HostKey::Delete},
    {"Pause", HostKey::Pause},
    {"Cancel", HostKey::Pause},
}};

// The keypad with Num Lock off: the browser names the cursor key in `key`.
constexpr std::array<std::pair<std::string_view, HostKey>, 11> kKeypadKeys = {{
    {"Home", HostKey::Home},
    {"ArrowUp", HostKey::Up},
    {"PageUp", HostKey::PageUp},
    {"ArrowLeft", HostKey::Left},
    {"Clear", HostKey::KeypadCentre},
    {"ArrowRight", HostKey::Right},
    {"End", HostKey::End},
    {"ArrowDown", HostKey::Down},
    {"PageDown", HostKey::PageDown},
    {"Insert", HostKey::Insert},
    {"Delete", HostKey::Delete},
}};

// Punctuation keys and their character on a US keyboard.
constexpr std::array<std::pair<std::string_view, char>, 11> kPunctuation = {{
    {"Minus", '-'},
    {"Equal", '='},
    {"BracketLeft", '['},
    {"BracketRight", ']'},
    {"Backslash", '\\'},
    {"Semicolon", ';'},
    {"Quote", '\''},
    {"Backquote", '`'},
    {"Comma", ','},
    {"Period", '.'},
    {"Slash", '/'},
}};

template <class Table>
bool lookUp(const Table& table, std::string_view name, HostKey& out) {
    for (const auto& [n, k] : table) {
        if (n == name) {
            out = k;
            return true;
        }
    }
    return false;
}

// The key's one character, or 0 when `key` names a key ("Enter", "Dead") or
// holds more than one character.
char32_t singleCharacter(std::string_view key) {
    if (key.empty()) return 0;
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || key.size() != length) return 0;
    if (length == 1) return lead;
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(key[i]) & 0x3F);
    return cp;
}

struct Located {
    HostKey key = HostKey::Other;
    char32_t symbol = 0;  // for HostKey::Character: the unshifted character
};

Located locate(std::string_view code, std::string_view key, bool shift) {
    Located at;
    if (lookUp(kNamedCodes, code, at.key)) return at;
    if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
        int n = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') return at;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) at.key = static_cast<HostKey>(static_cast<int>(HostKey::F1) + n - 1);
        return at;
    }
    if (code.substr(0, 6) == "Numpad") {
        // Num Lock on: the keypad types its characters (through the text);
        // off: it is the cursor block.
        if (!lookUp(kKeypadKeys, key, at.key)) at.key = HostKey::Character;
        return at;
    }
    const char32_t typed = singleCharacter(key);
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        at.key = HostKey::Character;
        // The layout's letter where it has one, else the key's place on a US keyboard.
        if (typed >= 'a' && typed <= 'z') {
            at.symbol = typed;
        } else if (typed >= 'A' && typed <= 'Z') {
            at.symbol = typed - 'A' + 'a';
        } else {
            at.symbol = static_cast<char32_t>('a' + (code[3] - 'A'));
        }
        return at;
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        at.key = HostKey::Character;
        at.symbol = static_cast<char32_t>(code[5]);
        return at;
    }
    for (const auto& [name, us] : kPunctuation) {
        if (name == code) {
            at.key = HostKey::Character;
            at.symbol = !shift && typed >= 0x20 && typed < 0x7F ? typed : static_cast<char32_t>(us);
            return at;
        }
    }
    // Keys without a code of their own (some layouts' extra keys, a virtual
    // keyboard) that type a character.
    if (typed != 0) at.key = HostKey::Character;
    return at;
}

}  // namespace

KeyPress translateKeyPress(std::string_view code, std::string_view key, KeyModifiers mods) {
    KeyPress press;
    if (mods.meta) return press;  // the system's shortcuts
    const Located at = locate(code, key, mods.shift);
    const bool characterKey = at.key == HostKey::Character || at.key == HostKey::Space;
    keymap::Modifiers m{mods.shift, mods.ctrl, mods.alt};
    if (mods.altGraph && characterKey) m.ctrl = m.alt = false;

    press.action = keymap::translateKey(at.key, at.symbol, m);
    if (press.action.kind == Kind::FromText) {
        if (singleCharacter(key) != 0) press.text = keymap::textToCodes(key);
        if (press.text.empty()) press.action = keymap::KeyAction::none();
    }
    // F12 stays the browser's (its tools) and F11 too (its full screen); the
    // page has buttons for a screenshot and for taking over a watched run.
    if (press.action.kind == Kind::Screenshot || press.action.kind == Kind::TakeOver)
        press.action = keymap::KeyAction::none();

    press.keepFromBrowser = press.action.kind != Kind::None;
    // Ctrl with a character or with the page keys stays a browser shortcut
    // (Ctrl+W, Ctrl+T, Ctrl+PgUp, ...), even when the program gets its code too.
    if (m.ctrl && (characterKey || at.key == HostKey::PageUp || at.key == HostKey::PageDown)) {
        press.keepFromBrowser = false;
    }
    return press;
}

}  // namespace plat::web
