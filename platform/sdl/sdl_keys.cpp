#include "platform/sdl/sdl_keys.h"

namespace plat {
namespace {

keymap::HostKey hostKeyOf(const SDL_Keysym& keysym, bool numLock) {
    using keymap::HostKey;
    switch (keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return HostKey::Enter;
        case SDL_SCANCODE_ESCAPE:
            return HostKey::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return HostKey::Backspace;
        case SDL_SCANCODE_TAB:
            return HostKey::Tab;
        case SDL_SCANCODE_SPACE:
            return HostKey::Space;
        case SDL_SCANCODE_UP:
            return HostKey::Up;
        case SDL_SCANCODE_DOWN:
            return HostKey::Down;
        case SDL_SCANCODE_LEFT:
            return HostKey::Left;
        case SDL_SCANCODE_RIGHT:
            return HostKey::Right;
        case SDL_SCANCODE_HOME:
            return HostKey::Home;
        case SDL_SCANCODE_END:
            return HostKey::End;
        case SDL_SCANCODE_PAGEUP:
            return HostKey::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return HostKey::PageDown;
        case SDL_SCANCODE_INSERT:
            return HostKey::Insert;
        case SDL_SCANCODE_DELETE:
            return HostKey::Delete;
        case SDL_SCANCODE_PAUSE:
            return HostKey::Pause;
        default:
            break;
    }
    if (keysym.scancode >= SDL_SCANCODE_F1 && keysym.scancode <= SDL_SCANCODE_F12) {
        return static_cast<HostKey>(static_cast<int>(HostKey::F1) + (keysym.scancode - SDL_SCANCODE_F1));
    }
    // The keypad's digits type digits with Num Lock on (through text input)
    // and are the cursor block with it off.
    if (!numLock) {
        switch (keysym.scancode) {
            case SDL_SCANCODE_KP_7:
                return HostKey::Home;
            case SDL_SCANCODE_KP_8:
                return HostKey::Up;
            case SDL_SCANCODE_KP_9:
                return HostKey::PageUp;
            case SDL_SCANCODE_KP_4:
                return HostKey::Left;
            case SDL_SCANCODE_KP_5:
                return HostKey::KeypadCentre;
            case SDL_SCANCODE_KP_6:
                return HostKey::Right;
            case SDL_SCANCODE_KP_1:
                return HostKey::End;
            case SDL_SCANCODE_KP_2:
                return HostKey::Down;
            case SDL_SCANCODE_KP_3:
                return HostKey::PageDown;
            case SDL_SCANCODE_KP_0:
                return HostKey::Insert;
            case SDL_SCANCODE_KP_PERIOD:
                return HostKey::Delete;
            default:
                break;
        }
    }
    return HostKey::Character;
}

// The unshifted character of a character key in the user's layout; for
// layouts whose letter and digit keys give other characters, the key's place
// on a US keyboard (so Alt+1 stays Alt+1 on a French keyboard).
char32_t symbolOf(const SDL_Keysym& keysym) {
    if (keysym.sym >= 32 && keysym.sym < 127) return static_cast<char32_t>(keysym.sym);
    if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
        return static_cast<char32_t>('a' + (keysym.scancode - SDL_SCANCODE_A));
    }
    if (keysym.scancode >= SDL_SCANCODE_1 && keysym.scancode <= SDL_SCANCODE_9) {
        return static_cast<char32_t>('1' + (keysym.scancode - SDL_SCANCODE_1));
    }
    if (keysym.scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

}  // namespace

SdlKeyPress translateKeyDown(const SDL_Keysym& keysym) {
    const auto mod = keysym.mod;
    const auto hostKey = hostKeyOf(keysym, (mod & KMOD_NUM) != 0);
    const bool characterKey = hostKey == keymap::HostKey::Character || hostKey == keymap::HostKey::Space;
    keymap::Modifiers mods;
    mods.shift = (mod & KMOD_SHIFT) != 0;
    mods.ctrl = (mod & KMOD_CTRL) != 0;
    // Right Alt is AltGr on many layouts: on a character key it types the
    // layout's character (through text input) rather than an Alt code.
    mods.alt = (mod & KMOD_LALT) != 0 || (!characterKey && (mod & KMOD_RALT) != 0);
    return {keymap::translateKey(hostKey, symbolOf(keysym), mods), keymap::keyPressOverridesText(mods)};
}

}  // namespace plat
