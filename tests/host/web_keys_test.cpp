// Browser key presses (KeyboardEvent.code, .key, modifiers) to the PC codes
// a program reads, and which of them the page keeps from the browser.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Key;
using plat::keymap::KeyAction;
using plat::web::KeyModifiers;
using plat::web::translateKeyPress;
using Kind = KeyAction::Kind;

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
// AltGr as Windows browsers report it: Ctrl and Alt held as well.
constexpr KeyModifiers kAltGraph{.ctrl = true, .alt = true, .altGraph = true};
constexpr KeyModifiers kMeta{.meta = true};

// What a press should give: codes in the keyboard buffer (one entry each),
// or another action, and whether the page keeps it from the browser.
struct Want {
    Kind kind;
    std::vector<Key> keys;
    bool kept;
};

Want typed(const std::vector<int>& codes, bool kept = true) {
    Want w{Kind::FromText, {}, kept};
    for (int c : codes) w.keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
    return w;
}
Want code(int c, bool kept = true) { return {Kind::Deliver, {Key::character(static_cast<std::uint8_t>(c))}, kept}; }
Want scan(int s, bool kept = true) { return {Kind::Deliver, {Key::scan(static_cast<std::uint8_t>(s))}, kept}; }
Want only(Kind kind, bool kept) { return {kind, {}, kept}; }

struct Case {
    const char* name;
    const char* code;
    const char* key;
    KeyModifiers mods;
    Want want;
};

const std::vector<Case> kCases = {
    // Characters by the layout: what `key` says, in CP437.
    {"letter", "KeyA", "a", kPlain, typed({'a'})},
    {"shifted letter", "KeyA", "A", kShift, typed({'A'})},
    {"French layout's A on the Q key", "KeyQ", "a", kPlain, typed({'a'})},
    {"digit", "Digit7", "7", kPlain, typed({'7'})},
    {"shifted punctuation", "Slash", "?", kShift, typed({'?'})},
    {"accented letter", "Digit2", "é", kPlain, typed({130})},
    {"character outside CP437", "KeyE", "€", kAltGraph, {Kind::None, {}, false}},
    {"AltGr character", "KeyQ", "@", kAltGraph, typed({'@'})},
    {"space", "Space", " ", kPlain, typed({' '})},
    {"dead key", "BracketLeft", "Dead", kPlain, {Kind::None, {}, false}},
    {"key without a code of its own", "", "x", kPlain, typed({'x'})},
    // Keys by their place: the extended codes.
    {"Up", "ArrowUp", "ArrowUp", kPlain, scan(72)},
    {"Ctrl+Right", "ArrowRight", "ArrowRight", kCtrl, scan(116)},
    {"F1", "F1", "F1", kPlain, scan(59)},
    {"Shift+F1", "F1", "F1", kShift, scan(84)},
    {"F10", "F10", "F10", kPlain, scan(68)},
    {"Delete", "Delete", "Delete", kPlain, scan(83)},
    {"Alt+X", "KeyX", "x", kAlt, scan(45)},
    {"Alt with the French layout's A", "KeyQ", "a", kAlt, scan(30)},
    {"keypad 8 with Num Lock off is Up", "Numpad8", "ArrowUp", kPlain, scan(72)},
    {"keypad 8 with Num Lock on types 8", "Numpad8", "8", kPlain, typed({'8'})},
    {"keypad Enter", "NumpadEnter", "Enter", kPlain, code(13)},
    // Control keys.
    {"Enter", "Enter", "Enter", kPlain, code(13)},
    {"Ctrl+Enter", "Enter", "Enter", kCtrl, code(10)},
    {"Backspace", "Backspace", "Backspace", kPlain, code(8)},
    {"Escape", "Escape", "Escape", kPlain, code(27)},
    {"Tab", "Tab", "Tab", kPlain, code(9)},
    // Ctrl with a character: the program gets the code, the browser its shortcut.
    {"Ctrl+A", "KeyA", "a", kCtrl, code(1, false)},
    {"Ctrl+W", "KeyW", "w", kCtrl, code(23, false)},
    {"Ctrl+PageDown", "PageDown", "PageDown", kCtrl, scan(118, false)},
    // Ctrl-Break, and what is left to the browser or the system.
    {"Ctrl+C", "KeyC", "c", kCtrl, only(Kind::Break, false)},
    {"Ctrl+Pause", "Pause", "Pause", kCtrl, only(Kind::Break, true)},
    {"Alt+Enter", "Enter", "Enter", kAlt, only(Kind::ToggleFullscreen, true)},
    {"F12 stays the browser's", "F12", "F12", kPlain, {Kind::None, {}, false}},
    {"F11 stays the browser's", "F11", "F11", kPlain, {Kind::None, {}, false}},
    {"Meta combinations are the system's", "KeyL", "l", kMeta, {Kind::None, {}, false}},
    {"a modifier on its own", "ShiftLeft", "Shift", kShift, {Kind::None, {}, false}},
};

TEST(WebKeys, PressesGiveThePcCodesAndTheBrowserKeepsItsShortcuts) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto press = translateKeyPress(c.code, c.key, c.mods);
        ASSERT_EQ(press.action.kind, c.want.kind);
        std::vector<Key> keys;
        if (press.action.kind == Kind::Deliver) keys.push_back(press.action.key);
        for (std::uint8_t t : press.text) keys.push_back(Key::character(t));
        EXPECT_EQ(keys, c.want.keys);
        EXPECT_EQ(press.keepFromBrowser, c.want.kept);
    }
}

TEST(WebKeys, OddNamesFromThePageAreNoKey) {
    // Whatever a page hands over: no crash, no code.
    const std::vector<std::pair<std::string, std::string>> odd = {
        {"F0", "F0"},   {"F99", "F99"}, {"F1x", "F1x"},   {"Key", "Key"},       {"Digit", ""},
        {"Numpad", ""}, {"", ""},       {"KeyA", "\xC3"}, {"KeyA", "\xFF\xFF"}, {"Unidentified", "Unidentified"},
    };
    for (const auto& [code, key] : odd) {
        SCOPED_TRACE(code + " / " + key);
        const auto press = translateKeyPress(code, key, kPlain);
        EXPECT_TRUE(press.text.empty());
        EXPECT_NE(press.action.kind, Kind::Deliver);
    }
}

}  // namespace
