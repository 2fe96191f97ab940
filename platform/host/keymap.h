#pragma once
// Translating host key presses into the codes a PC keyboard gives a program.
//
// Free of SDL on purpose: the window backend maps its events onto HostKey and
// Modifiers, the terminal backend decodes escape sequences onto the same
// types, and both hand them to translateKey(). Printable characters do not go
// through here; they come from the host's text input (layout, Shift, dead keys
// already applied) through textToCodes().
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keyboard/keyboard.h"

namespace plat::keymap {

// A key by what it does, not by its character. Character keys (letters,
// digits, punctuation) are HostKey::Character with their unshifted symbol.
enum class HostKey {
    Other,
    Character,
    Enter,
    Escape,
    Backspace,
    Tab,
    Space,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Pause,
    KeypadCentre,  // keypad 5 with Num Lock off
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// What one key press means to the host.
struct KeyAction {
    enum class Kind {
        None,              // the basic keyboard read delivers nothing for it
        Deliver,           // put `key` into the keyboard buffer
        FromText,          // a character: it arrives through text input instead
        Break,             // Ctrl-Break (Ctrl+Pause, and Ctrl+C)
        Screenshot,        // F12: save the screen as a PNG
        ToggleFullscreen,  // Alt+Enter
        TakeOver,          // F11: a watched run goes on with the viewer's keys
    };
    Kind kind = Kind::None;
    Key key{};

    static KeyAction none() { return {}; }
    static KeyAction deliver(Key k) { return {Kind::Deliver, k}; }
    static KeyAction of(Kind kind) { return {kind, Key{}}; }
    bool operator==(const KeyAction&) const = default;
};

// The meaning of pressing `key` with `mods`. For HostKey::Character, `symbol`
// is the key's unshifted character in the user's layout ('a', '5', '[', ...).
KeyAction translateKey(HostKey key, char32_t symbol, Modifiers mods);

// Whether the text input that a key press with these modifiers may also
// produce must be dropped, because the key press itself decides the code
// (Ctrl and Alt combinations).
constexpr bool keyPressOverridesText(Modifiers mods) { return mods.ctrl || mods.alt; }

// The CP437 code of a Unicode character, or -1 when the console cannot show it.
int unicodeToCp437(char32_t codePoint);

// The console codes of typed UTF-8 text; characters without a CP437 code and
// control characters are left out.
std::vector<std::uint8_t> textToCodes(std::string_view utf8Text);

}  // namespace plat::keymap
