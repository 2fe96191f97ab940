/*
 * Turns a host key press into an action: a code to deliver, a command to the host, or a note that
 * the character will come as text. translateKey() picks a rule by kind of key, and the helpers
 * above it settle what Ctrl, Alt and Shift change. Typed text takes the other path, through
 * textToCodes() and a reverse CP437 table built on first use. Apart from that table nothing is
 * remembered between calls, so the result depends on the arguments alone.
 */
#include "platform/host/keymap.h"

#include <array>
#include <unordered_map>

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"
#include "platform/keyboard/key_codes.h"

namespace plat::keymap {
namespace {

using Kind = KeyAction::Kind;

KeyAction code(std::uint8_t c) { return KeyAction::deliver(Key::character(c)); }
KeyAction scan(std::uint8_t s) { return KeyAction::deliver(Key::scan(s)); }

// Scan codes of the letter keys, 'a' to 'z', as Alt+letter delivers them.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

// Expects the unshifted symbol: 'c' is index 2 of the letter table and gives scan code 46, while
// 'C' matches nothing and gives none. The digits 1 to 9 count up from kScanAlt1, so '3' is
// kScanAlt1 + 2; '0' has a constant of its own.
KeyAction altCharacter(char32_t symbol) {
    if (symbol >= 'a' && symbol <= 'z') return scan(kLetterScanCodes[symbol - 'a']);
    if (symbol >= '1' && symbol <= '9') return scan(static_cast<std::uint8_t>(kScanAlt1 + (symbol - '1')));
    switch (symbol) {
        case '0':
            return scan(kScanAlt0);
        case '-':
            return scan(kScanAltMinus);
        case '=':
            return scan(kScanAltEquals);
        case ' ':
            return code(kSpace);
        default:
            return KeyAction::none();
    }
}

KeyAction ctrlCharacter(char32_t symbol) {
    // Tested before the letter range, which would otherwise deliver Ctrl+C as the plain code
    // kCtrlA + 2.
    if (symbol == 'c') return KeyAction::of(Kind::Break);  // no Pause key on most laptops
    if (symbol >= 'a' && symbol <= 'z') return code(static_cast<std::uint8_t>(kCtrlA + (symbol - 'a')));
    switch (symbol) {
        case '[':
            return code(kEsc);
        case '\\':
            return code(kCtrlBackslash);
        case ']':
            return code(kCtrlBackslash + 1);
        case '6':
            return code(kCtrlBackslash + 2);
        case '-':
            return code(kCtrlBackslash + 3);
        case '2':
            return scan(kScanCtrl2);
        case ' ':
            return code(kSpace);
        default:
            return KeyAction::none();
    }
}

KeyAction character(char32_t symbol, Modifiers mods) {
    if (mods.ctrl && mods.alt) return KeyAction::none();
    if (mods.alt) return altCharacter(symbol);
    if (mods.ctrl) return ctrlCharacter(symbol);
    // Delivering a code here as well would enter the character twice, since the text input brings
    // it too.
    return KeyAction::of(Kind::FromText);
}

// A cursor-block key: the same code plain and shifted, an own code (or none)
// with Ctrl, nothing with Alt.
constexpr std::uint8_t kNoCtrlCode = 0;
KeyAction cursorKey(std::uint8_t plain, std::uint8_t withCtrl, Modifiers mods) {
    if (mods.alt) return KeyAction::none();
    // Zero stands for no code here, so a key without a Ctrl form stays silent instead of falling
    // back to its plain code.
    if (mods.ctrl) return withCtrl ? scan(withCtrl) : KeyAction::none();
    return scan(plain);
}

KeyAction functionKey(int index, Modifiers mods) {  // index 0 for F1
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. The codes of each row
    // are taken as consecutive, so Ctrl+F3 is kScanCtrlF1 + 2.
    const int base = mods.alt ? kScanAltF1 : mods.ctrl ? kScanCtrlF1 : mods.shift ? kScanShiftF1 : kScanF1;
    return scan(static_cast<std::uint8_t>(base + index));
}

}  // namespace

KeyAction translateKey(HostKey key, char32_t symbol, Modifiers mods) {
    switch (key) {
        case HostKey::Character:
            return character(symbol, mods);
        case HostKey::Space:
            // The symbol passed in is ignored for the space bar. With Ctrl or Alt alone it
            // delivers a space code directly; plain or shifted, it waits for the text input.
            return character(' ', mods);
        case HostKey::Enter:
            if (mods.alt) return KeyAction::of(Kind::ToggleFullscreen);
            return code(mods.ctrl ? kCtrlEnter : kEnter);
        case HostKey::Escape:
            return mods.alt ? KeyAction::none() : code(kEsc);
        case HostKey::Backspace:
            if (mods.alt) return KeyAction::none();
            return code(mods.ctrl ? kCtrlBackspace : kBackspace);
        case HostKey::Tab:
            if (mods.alt || mods.ctrl) return KeyAction::none();
            return mods.shift ? scan(kScanShiftTab) : code(kTab);
        case HostKey::Home:
            return cursorKey(kScanHome, kScanCtrlHome, mods);
        case HostKey::Up:
            return cursorKey(kScanUp, kNoCtrlCode, mods);
        case HostKey::PageUp:
            return cursorKey(kScanPageUp, kScanCtrlPageUp, mods);
        case HostKey::Left:
            return cursorKey(kScanLeft, kScanCtrlLeft, mods);
        case HostKey::Right:
            return cursorKey(kScanRight, kScanCtrlRight, mods);
        case HostKey::End:
            return cursorKey(kScanEnd, kScanCtrlEnd, mods);
        case HostKey::Down:
            return cursorKey(kScanDown, kNoCtrlCode, mods);
        case HostKey::PageDown:
            return cursorKey(kScanPageDown, kScanCtrlPageDown, mods);
        case HostKey::Insert:
            return cursorKey(kScanInsert, kNoCtrlCode, mods);
        case HostKey::Delete:
            return cursorKey(kScanDelete, kNoCtrlCode, mods);
        case HostKey::F1:
        case HostKey::F2:
        case HostKey::F3:
        case HostKey::F4:
        case HostKey::F5:
        case HostKey::F6:
        case HostKey::F7:
        case HostKey::F8:
        case HostKey::F9:
        case HostKey::F10:
            // Needs F1 to F10 to stay consecutive and in order in HostKey: F4 gives index 3.
            return functionKey(static_cast<int>(key) - static_cast<int>(HostKey::F1), mods);
        case HostKey::F12:
            return KeyAction::of(Kind::Screenshot);
        case HostKey::Pause:
            return mods.ctrl ? KeyAction::of(Kind::Break) : KeyAction::none();
        case HostKey::F11:
            return KeyAction::of(Kind::TakeOver);
        case HostKey::KeypadCentre:
        case HostKey::Other:
            return KeyAction::none();
    }
    return KeyAction::none();
}

int unicodeToCp437(char32_t codePoint) {
    static const std::unordered_map<char32_t, std::uint8_t> table = [] {
        // Inverts cp437ToUnicode(), going up from code 32. emplace() leaves an existing entry
        // alone, so if two codes showed the same character the lower one would keep it.
        std::unordered_map<char32_t, std::uint8_t> t;
        // Codes below 32 and 127 are control codes when typed, whatever glyph they show.
        for (int c = 32; c < 256; ++c) {
            if (c == 127) continue;
            t.emplace(cp437ToUnicode(static_cast<std::uint8_t>(c)), static_cast<std::uint8_t>(c));
        }
        return t;
    }();
    auto it = table.find(codePoint);
    return it == table.end() ? -1 : it->second;
}

std::vector<std::uint8_t> textToCodes(std::string_view text) {
    std::vector<std::uint8_t> codes;
    // Codes come out in typing order, but there can be fewer of them than characters, so positions
    // in the two do not correspond.
    decodeUtf8(text, [&](char32_t cp) {
        const int c = unicodeToCp437(cp);
        if (c >= 0) codes.push_back(static_cast<std::uint8_t>(c));
    });
    return codes;
}

}  // namespace plat::keymap
