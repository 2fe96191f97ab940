#pragma once
// A browser key press (KeyboardEvent.code, .key and its modifiers) as the PC
// keyboard codes the window gives for the same key: extended keys by their
// place on the keyboard (code), characters by the user's layout (key), through
// the shared key mapping. Free of any browser API, so it is tested natively.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host/keymap.h"

namespace plat::web {

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;      // the Windows or Command key: its combinations are the system's
    bool altGraph = false;  // AltGr held: on a character key it types the layout's character
};

struct KeyPress {
    keymap::KeyAction action;        // FromText: the codes are in `text`
    std::vector<std::uint8_t> text;  // the console codes the key types, for FromText
    bool keepFromBrowser = false;    // the page takes the key: no scrolling, no browser shortcut
};

// What pressing the key `code` (e.g. "KeyA", "ArrowUp", "F5", "Numpad7") that
// gives `key` (e.g. "a", "ArrowUp", "Home", "Dead") means to a program. Num
// Lock shows in `key`: the keypad's 7 gives "7" with it on, "Home" with it off.
KeyPress translateKeyPress(std::string_view code, std::string_view key, KeyModifiers mods);

}  // namespace plat::web
