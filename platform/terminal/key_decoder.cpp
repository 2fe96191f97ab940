#include "platform/terminal/key_decoder.h"

#include <cctype>

#include "platform/console/utf8.h"
#include "platform/keyboard/key_codes.h"

namespace plat {
namespace {

using keymap::HostKey;
using keymap::KeyAction;
using keymap::Modifiers;
using Kind = KeyAction::Kind;

constexpr std::size_t kLongestSequence = 32;

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifiers modifiersOf(int parameter) {
    Modifiers mods;
    if (parameter < 2) return mods;
    const int bits = parameter - 1;
    mods.shift = (bits & 1) != 0;
    mods.alt = (bits & 2) != 0 || (bits & 8) != 0;
    mods.ctrl = (bits & 4) != 0;
    return mods;
}

HostKey letterKey(char final) {
    switch (final) {
        case 'A':
            return HostKey::Up;
        case 'B':
            return HostKey::Down;
        case 'C':
            return HostKey::Right;
        case 'D':
            return HostKey::Left;
        case 'H':
            return HostKey::Home;
        case 'F':
            return HostKey::End;
        case 'P':
            return HostKey::F1;
        case 'Q':
            return HostKey::F2;
        case 'R':
            return HostKey::F3;
        case 'S':
            return HostKey::F4;
        case 'M':
            return HostKey::Enter;  // keypad Enter in application mode
        default:
            return HostKey::Other;
    }
}

HostKey tildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return HostKey::Home;
        case 2:
            return HostKey::Insert;
        case 3:
            return HostKey::Delete;
        case 4:
        case 8:
            return HostKey::End;
        case 5:
            return HostKey::PageUp;
        case 6:
            return HostKey::PageDown;
        case 11:
            return HostKey::F1;
        case 12:
            return HostKey::F2;
        case 13:
            return HostKey::F3;
        case 14:
            return HostKey::F4;
        case 15:
            return HostKey::F5;
        case 17:
            return HostKey::F6;
        case 18:
            return HostKey::F7;
        case 19:
            return HostKey::F8;
        case 20:
            return HostKey::F9;
        case 21:
            return HostKey::F10;
        case 23:
            return HostKey::F11;
        case 24:
            return HostKey::F12;
        default:
            return HostKey::Other;
    }
}

// Only codes reach a program from a terminal; window actions do not apply.
void emit(KeyAction action, std::vector<KeyAction>& out) {
    if (action.kind == Kind::Deliver || action.kind == Kind::Break || action.kind == Kind::TakeOver)
        out.push_back(action);
}

void emitCode(std::uint8_t code, std::vector<KeyAction>& out) {
    out.push_back(KeyAction::deliver(Key::character(code)));
}

}  // namespace

void TerminalKeyDecoder::deliver(std::vector<KeyAction>& actions, std::vector<DecodedKey>& out) const {
    for (const KeyAction& action : actions) out.push_back(DecodedKey{action, inPaste_});
    actions.clear();
}

void TerminalKeyDecoder::feed(std::string_view bytes, std::vector<DecodedKey>& out) {
    std::vector<KeyAction> actions;
    for (char c : bytes) {
        feedByte(static_cast<std::uint8_t>(c), actions);
        deliver(actions, out);  // the bytes that open and close a paste give no key
    }
}

void TerminalKeyDecoder::flush(std::vector<DecodedKey>& out) {
    std::vector<KeyAction> actions;
    if (pending_ == "\x1b") emitCode(kEsc, actions);
    pending_.clear();
    deliver(actions, out);
}

void TerminalKeyDecoder::feedByte(std::uint8_t byte, std::vector<KeyAction>& out) {
    if (pending_.empty()) {
        if (byte == 0x1b) {
            pending_.push_back('\x1b');
            lastWasCarriageReturn_ = false;
        } else if (byte >= 0x80) {
            if (utf8SequenceLength(byte) > 1) pending_.push_back(static_cast<char>(byte));  // else a stray byte
            lastWasCarriageReturn_ = false;
        } else {
            plainByte(byte, out);
        }
        return;
    }

    if (pending_[0] != '\x1b') {  // inside a UTF-8 character
        if ((byte & 0xC0) != 0x80) {
            pending_.clear();  // broken: drop it and take the byte afresh
            feedByte(byte, out);
            return;
        }
        pending_.push_back(static_cast<char>(byte));
        if (static_cast<int>(pending_.size()) == utf8SequenceLength(static_cast<std::uint8_t>(pending_[0]))) {
            for (std::uint8_t code : keymap::textToCodes(pending_)) emitCode(code, out);
            pending_.clear();
        }
        return;
    }

    if (pending_.size() == 1) {  // Esc and one more byte
        if (byte == '[' || byte == 'O') {
            pending_.push_back(static_cast<char>(byte));
        } else if (byte == 0x1b) {
            emitCode(kEsc, out);  // Esc pressed twice; the second one may start a sequence
        } else if (byte < 0x20 || byte >= 0x7F) {
            // A control byte cannot follow Esc in a sequence: Esc was a key
            // of its own, and so is this byte (Esc then Enter, Esc then Ctrl+C).
            pending_.clear();
            emitCode(kEsc, out);
            feedByte(byte, out);
        } else {
            pending_.clear();
            // Alt+key arrives as Esc followed by the key.
            const auto c = static_cast<char>(byte);
            if (std::isupper(static_cast<unsigned char>(c))) {
                Modifiers mods{true, false, true};
                emit(keymap::translateKey(HostKey::Character, static_cast<char32_t>(std::tolower(c)), mods), out);
            } else if (byte >= 0x20 && byte < 0x7F) {
                emit(keymap::translateKey(HostKey::Character, static_cast<char32_t>(c), Modifiers{false, false, true}),
                     out);
            }
        }
        return;
    }

    if (byte < 0x20 || byte >= 0x7F) {
        // Not part of a sequence: the unfinished one is dropped, as when no
        // more bytes come, and this byte is taken afresh.
        pending_.clear();
        feedByte(byte, out);
        return;
    }
    pending_.push_back(static_cast<char>(byte));
    if (escapeComplete()) {
        finishEscape(out);
    } else if (pending_.size() > kLongestSequence) {
        pending_.clear();
    }
}

void TerminalKeyDecoder::plainByte(std::uint8_t byte, std::vector<KeyAction>& out) {
    const bool afterCarriageReturn = lastWasCarriageReturn_;
    lastWasCarriageReturn_ = byte == '\r';
    switch (byte) {
        case 0x03:
            out.push_back(KeyAction::of(Kind::Break));
            return;
        case '\r':
            emitCode(kEnter, out);
            return;
        case '\n':
            if (!lineFeedIsEnter_ && !inPaste_) {
                emitCode(kCtrlEnter, out);
            } else if (!afterCarriageReturn) {
                emitCode(kEnter, out);
            }
            return;
        case 0x7F:
        case 0x08:
            emitCode(kBackspace, out);
            return;  // Backspace sends one or the other
        case 0x00:
            out.push_back(KeyAction::deliver(Key::scan(kScanCtrl2)));
            return;  // Ctrl+@
        default:
            emitCode(byte, out);
            return;  // Ctrl+letters, Ctrl+\ ] ^ _, Tab and printable characters
    }
}

bool TerminalKeyDecoder::escapeComplete() const {
    const auto last = static_cast<std::uint8_t>(pending_.back());
    if (pending_.size() >= 3 && pending_[1] == '[' && pending_[2] == '[') return pending_.size() == 4;
    return pending_.size() >= 3 && last >= 0x40 && last <= 0x7E;
}

void TerminalKeyDecoder::finishEscape(std::vector<KeyAction>& out) {
    const std::string sequence = pending_;
    pending_.clear();
    const char final = sequence.back();

    if (sequence[1] == '[' && sequence[2] == '[') {  // the Linux console's F1-F5
        if (final >= 'A' && final <= 'E') {
            emit(keymap::translateKey(static_cast<HostKey>(static_cast<int>(HostKey::F1) + (final - 'A')), 0, {}), out);
        }
        return;
    }

    // Parameters: numbers separated by ';'. Private sequences ('?', '<', '>') are not keys.
    const std::string body = sequence.substr(2, sequence.size() - 3);
    std::vector<int> parameters;
    int value = -1;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 10000) return;
        } else if (c == ';') {
            parameters.push_back(value < 0 ? 1 : value);
            value = -1;
        } else {
            return;
        }
    }
    if (value >= 0) parameters.push_back(value);

    if (sequence[1] == 'O') {  // SS3: some terminals put the modifier before the final
        const Modifiers mods = modifiersOf(parameters.empty() ? 1 : parameters[0]);
        emit(keymap::translateKey(letterKey(final), 0, mods), out);
        return;
    }
    if (final == 'Z') {
        emit(keymap::translateKey(HostKey::Tab, 0, Modifiers{true, false, false}), out);
        return;
    }
    const Modifiers mods = modifiersOf(parameters.size() >= 2 ? parameters[1] : 1);
    if (final == '~' && parameters.size() == 1 && (parameters[0] == 200 || parameters[0] == 201)) {
        inPaste_ = parameters[0] == 200;  // a bracketed paste starts or ends
        return;
    }
    if (final == '~') {
        if (!parameters.empty()) emit(keymap::translateKey(tildeKey(parameters[0]), 0, mods), out);
        return;
    }
    if (final == 'M') return;  // a mouse report, not keypad Enter
    emit(keymap::translateKey(letterKey(final), 0, mods), out);
}

}  // namespace plat
