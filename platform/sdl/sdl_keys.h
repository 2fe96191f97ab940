#pragma once
// SDL key presses in the terms of the shared key mapping: which key it is
// (HostKey), with which modifiers, and so what it means (KeyAction).
#include <SDL_keyboard.h>

#include "platform/host/keymap.h"

namespace plat {

struct SdlKeyPress {
    keymap::KeyAction action;
    // The text input this press may also produce must be dropped: the press
    // itself decided the code.
    bool overridesText = false;
};

SdlKeyPress translateKeyDown(const SDL_Keysym& keysym);

}  // namespace plat
