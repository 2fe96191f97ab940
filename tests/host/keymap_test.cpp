// Host key presses to PC key codes, as the basic keyboard read delivers them.
#include "platform/host/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Key;
using plat::keymap::HostKey;
using plat::keymap::KeyAction;
using plat::keymap::Modifiers;
using Kind = KeyAction::Kind;

// Checks how key presses and typed text turn into PC key codes. translateKey takes a key, its
// symbol and the modifiers, and answers with a KeyAction: deliver a key, do nothing, leave it to
// the text input, or do something else such as a break. One table of presses with their expected
// actions drives the first test. The other two cover the text side: when a press overrides the
// text it also produces, and which codes a piece of UTF-8 text gives.
constexpr Modifiers kPlain{};
// The flags are positional, in the order Shift, Ctrl, Alt, so Modifiers{true, true, false} in the
// table is Ctrl+Shift.
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};
constexpr Modifiers kCtrlAlt{false, true, true};

struct Case {
    const char* name;
    HostKey key;
    // The unshifted character of the key: the shifted letter row still has 'a'. Named keys other
    // than Space pass 0.
    char32_t symbol;
    Modifiers mods;
    KeyAction expected;
};

// code and scan give different keys for the same number: code(30) is Ctrl+6 and scan(30) is Alt+A.
// The extended flag tells them apart, which is why the test compares it as well as the code.
KeyAction code(int c) { return KeyAction::deliver(Key::character(static_cast<std::uint8_t>(c))); }
KeyAction scan(int s) { return KeyAction::deliver(Key::scan(static_cast<std::uint8_t>(s))); }
KeyAction nothing() { return KeyAction::none(); }
KeyAction action(Kind kind) { return KeyAction::of(kind); }

// Ctrl with a letter gives its place in the alphabet (A 1, Z 26), except C, which is a break
// instead of 3. Alt with a letter follows the keyboard rows instead: Q to P are 16 to 25, A to L
// 30 to 38, Z to M 44 to 50. F1 to F10 form runs of ten: from 59 plain, 84 with Shift, 94 with
// Ctrl and 104 with Alt, so Alt+F9 is 104 + 8 = 112. With Ctrl and Alt together a function key
// uses the Alt run, but a letter gives nothing.
const std::vector<Case> kCases = {
    // Characters come from text input, unless Ctrl or Alt decide the code.
    {"letter", HostKey::Character, 'a', kPlain, action(Kind::FromText)},
    {"shifted letter", HostKey::Character, 'a', kShift, action(Kind::FromText)},
    {"space", HostKey::Space, ' ', kPlain, action(Kind::FromText)},
    {"Ctrl+A", HostKey::Character, 'a', kCtrl, code(1)},
    {"Ctrl+Z", HostKey::Character, 'z', kCtrl, code(26)},
    {"Ctrl+Shift+B", HostKey::Character, 'b', Modifiers{true, true, false}, code(2)},
    {"Ctrl+[", HostKey::Character, '[', kCtrl, code(27)},
    {"Ctrl+\\", HostKey::Character, '\\', kCtrl, code(28)},
    {"Ctrl+]", HostKey::Character, ']', kCtrl, code(29)},
    {"Ctrl+6", HostKey::Character, '6', kCtrl, code(30)},
    {"Ctrl+-", HostKey::Character, '-', kCtrl, code(31)},
    {"Ctrl+2", HostKey::Character, '2', kCtrl, scan(3)},
    {"Ctrl+;", HostKey::Character, ';', kCtrl, nothing()},
    {"Ctrl+C is a break", HostKey::Character, 'c', kCtrl, action(Kind::Break)},
    {"Ctrl+Pause is a break", HostKey::Pause, 0, kCtrl, action(Kind::Break)},
    {"Pause alone", HostKey::Pause, 0, kPlain, nothing()},
    {"Alt+Q", HostKey::Character, 'q', kAlt, scan(16)},
    {"Alt+P", HostKey::Character, 'p', kAlt, scan(25)},
    {"Alt+A", HostKey::Character, 'a', kAlt, scan(30)},
    {"Alt+L", HostKey::Character, 'l', kAlt, scan(38)},
    {"Alt+Z", HostKey::Character, 'z', kAlt, scan(44)},
    {"Alt+M", HostKey::Character, 'm', kAlt, scan(50)},
    {"Alt+1", HostKey::Character, '1', kAlt, scan(120)},
    {"Alt+9", HostKey::Character, '9', kAlt, scan(128)},
    {"Alt+0", HostKey::Character, '0', kAlt, scan(129)},
    {"Alt+-", HostKey::Character, '-', kAlt, scan(130)},
    {"Alt+=", HostKey::Character, '=', kAlt, scan(131)},
    {"Alt+[", HostKey::Character, '[', kAlt, nothing()},
    {"Ctrl+Alt+A", HostKey::Character, 'a', kCtrlAlt, nothing()},
    // Named keys.
    {"Enter", HostKey::Enter, 0, kPlain, code(13)},
    {"Ctrl+Enter", HostKey::Enter, 0, kCtrl, code(10)},
    {"Alt+Enter toggles full screen", HostKey::Enter, 0, kAlt, action(Kind::ToggleFullscreen)},
    {"Esc", HostKey::Escape, 0, kPlain, code(27)},
    {"Backspace", HostKey::Backspace, 0, kPlain, code(8)},
    {"Ctrl+Backspace", HostKey::Backspace, 0, kCtrl, code(127)},
    {"Tab", HostKey::Tab, 0, kPlain, code(9)},
    {"Shift+Tab", HostKey::Tab, 0, kShift, scan(15)},
    {"Ctrl+Tab", HostKey::Tab, 0, kCtrl, nothing()},
    {"Up", HostKey::Up, 0, kPlain, scan(72)},
    {"Shift+Up", HostKey::Up, 0, kShift, scan(72)},
    {"Ctrl+Up", HostKey::Up, 0, kCtrl, nothing()},
    {"Down", HostKey::Down, 0, kPlain, scan(80)},
    {"Left", HostKey::Left, 0, kPlain, scan(75)},
    {"Right", HostKey::Right, 0, kPlain, scan(77)},
    {"Ctrl+Left", HostKey::Left, 0, kCtrl, scan(115)},
    {"Ctrl+Right", HostKey::Right, 0, kCtrl, scan(116)},
    {"Alt+Left", HostKey::Left, 0, kAlt, nothing()},
    {"Home", HostKey::Home, 0, kPlain, scan(71)},
    {"Ctrl+Home", HostKey::Home, 0, kCtrl, scan(119)},
    {"End", HostKey::End, 0, kPlain, scan(79)},
    {"Ctrl+End", HostKey::End, 0, kCtrl, scan(117)},
    {"PgUp", HostKey::PageUp, 0, kPlain, scan(73)},
    {"Ctrl+PgUp", HostKey::PageUp, 0, kCtrl, scan(132)},
    {"PgDn", HostKey::PageDown, 0, kPlain, scan(81)},
    {"Ctrl+PgDn", HostKey::PageDown, 0, kCtrl, scan(118)},
    {"Ins", HostKey::Insert, 0, kPlain, scan(82)},
    {"Del", HostKey::Delete, 0, kPlain, scan(83)},
    {"Ctrl+Del", HostKey::Delete, 0, kCtrl, nothing()},
    {"F1", HostKey::F1, 0, kPlain, scan(59)},
    {"F10", HostKey::F10, 0, kPlain, scan(68)},
    {"Shift+F1", HostKey::F1, 0, kShift, scan(84)},
    {"Shift+F10", HostKey::F10, 0, kShift, scan(93)},
    {"Ctrl+F1", HostKey::F1, 0, kCtrl, scan(94)},
    {"Ctrl+F10", HostKey::F10, 0, kCtrl, scan(103)},
    {"Alt+F1", HostKey::F1, 0, kAlt, scan(104)},
    {"Alt+F9", HostKey::F9, 0, kAlt, scan(112)},
    {"Alt+F10", HostKey::F10, 0, kAlt, scan(113)},
    {"Ctrl+Alt+F5 counts as Alt", HostKey::F5, 0, kCtrlAlt, scan(108)},
    {"F11 takes over a watched run", HostKey::F11, 0, kPlain, action(Kind::TakeOver)},
    {"F12 saves the screen", HostKey::F12, 0, kPlain, action(Kind::Screenshot)},
    {"keypad 5 without Num Lock", HostKey::KeypadCentre, 0, kPlain, nothing()},
    {"a key of no meaning", HostKey::Other, 0, kPlain, nothing()},
};

TEST(TranslateKey, GivesTheCodesOfAPcKeyboard) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const KeyAction got = plat::keymap::translateKey(c.key, c.symbol, c.mods);
        // Cast to int so that a mismatch shows as two numbers.
        EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.expected.kind));
        // The key is compared for Deliver alone; for the other actions the kind is the whole
        // answer.
        if (c.expected.kind == Kind::Deliver) {
            EXPECT_EQ(got.key.code, c.expected.key.code);
            EXPECT_EQ(got.key.extended, c.expected.key.extended);
        }
    }
}

TEST(TranslateKey, KeyPressesWithCtrlOrAltOverrideTheirText) {
    // Alt+a also produces the text "a" on X11; it must not arrive twice.
    EXPECT_TRUE(plat::keymap::keyPressOverridesText(kAlt));
    EXPECT_TRUE(plat::keymap::keyPressOverridesText(kCtrl));
    // This has to agree with translateKey, which answers FromText for a plain or shifted letter:
    // if Shift overrode the text as well, neither path would deliver the letter.
    EXPECT_FALSE(plat::keymap::keyPressOverridesText(kShift));
    EXPECT_FALSE(plat::keymap::keyPressOverridesText(kPlain));
}

// The result holds one byte per character that has a code, however many bytes its UTF-8 form
// takes, so it can be shorter than the input or empty. In the last case \xC3 needs a continuation
// byte and x is not one, so \xC3 is dropped and x kept; \xE2\x95 lacks its third byte and is
// dropped too.
TEST(TextToCodes, TypedTextBecomesConsoleCodes) {
    using V = std::vector<std::uint8_t>;
    EXPECT_EQ(plat::keymap::textToCodes("aZ 9~"), (V{'a', 'Z', ' ', '9', '~'}));
    // Three characters of two bytes each: \xC3\xA9 becomes 130, \xC3\xBC 129 and \xC2\xA3 156.
    EXPECT_EQ(plat::keymap::textToCodes("\xC3\xA9\xC3\xBC\xC2\xA3"), (V{130, 129, 156}));  // é ü £
    EXPECT_EQ(plat::keymap::textToCodes("\xE2\x95\x90"), (V{205}));                        // ═
    // A character without a code leaves no substitute such as '?' behind.
    EXPECT_EQ(plat::keymap::textToCodes("\xE2\x82\xAC"), V{});                             // € has no code
    // Control characters and the glyphs shown for them are not typed codes.
    EXPECT_EQ(plat::keymap::textToCodes("\t\x7F\xE2\x98\xBA"), V{});  // tab, DEL, ☺
    // Broken UTF-8 is skipped, what follows it kept.
    EXPECT_EQ(plat::keymap::textToCodes("\xC3x\xE2\x95"), (V{'x'}));
}

}  // namespace
