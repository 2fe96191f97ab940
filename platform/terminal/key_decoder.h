#pragma once
// Turning the bytes a terminal sends into PC key codes: characters (UTF-8 to
// the console's CP437), control codes, and the escape sequences of xterm,
// the Linux console and rxvt for the cursor block, F1-F12 and their
// modifiers. Ctrl+C (byte 3) is Ctrl-Break. Text the terminal brackets as
// pasted (\e[200~ ... \e[201~) is decoded as typed text, each key marked as
// pasted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/keymap.h"

namespace plat {

// A key (or break) the bytes gave, and whether it came in a paste.
struct DecodedKey {
    keymap::KeyAction action;
    bool pasted = false;
    bool operator==(const DecodedKey&) const = default;
};

class TerminalKeyDecoder {
public:
    // lineFeedIsEnter: a line feed (and a CR LF pair) is Enter, as in text
    // piped in; on a terminal in raw mode Enter sends CR and LF is Ctrl+Enter,
    // except in pasted text.
    explicit TerminalKeyDecoder(bool lineFeedIsEnter) : lineFeedIsEnter_(lineFeedIsEnter) {}

    // Decodes `bytes`; what they complete is appended to `out` (Deliver or
    // Break actions). An escape sequence may stay open across calls; a byte
    // that cannot continue one ends it (a lone Esc is then the Esc key) and
    // is decoded on its own.
    void feed(std::string_view bytes, std::vector<DecodedKey>& out);

    // Whether an escape sequence or UTF-8 character has started and not ended.
    bool pending() const { return !pending_.empty(); }

    // Ends what is pending because no more bytes came in time (or input
    // ended): a lone Esc is the Esc key, an incomplete sequence is dropped.
    void flush(std::vector<DecodedKey>& out);

private:
    void feedByte(std::uint8_t byte, std::vector<keymap::KeyAction>& out);
    void plainByte(std::uint8_t byte, std::vector<keymap::KeyAction>& out);
    bool escapeComplete() const;
    void finishEscape(std::vector<keymap::KeyAction>& out);

    void deliver(std::vector<keymap::KeyAction>& actions, std::vector<DecodedKey>& out) const;

    bool lineFeedIsEnter_;
    bool inPaste_ = false;
    bool lastWasCarriageReturn_ = false;
    std::string pending_;  // an open escape sequence or UTF-8 character
};

}  // namespace plat
