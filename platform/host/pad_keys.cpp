/*
 * Turns button and stick changes into key presses and runs the repeat of the latest key. Both
 * inputs meet in hold(), which keeps a bit per source for each button and sends a key only when
 * the first source presses it. The caller passes in the time, and is expected to call repeat()
 * once nextRepeat() is reached.
 */
#include "platform/host/pad_keys.h"

#include "platform/keyboard/key_codes.h"

namespace plat::pad {

PadKey PadInput::keyOf(Button b) const {
    switch (b) {
        case Button::Up:
            return {PadKey::Kind::Key, Key::scan(kScanUp)};
        case Button::Down:
            return {PadKey::Kind::Key, Key::scan(kScanDown)};
        case Button::Left:
            return {PadKey::Kind::Key, Key::scan(kScanLeft)};
        case Button::Right:
            return {PadKey::Kind::Key, Key::scan(kScanRight)};
        default:
            // The program's buttons come before Up in the enum, so their values 0 to 5 index the
            // table directly.
            return buttons_[static_cast<std::size_t>(b)];
    }
}

void PadInput::hold(Button b, Source source, bool down, Clock::time_point now, std::vector<PadKey>& out) {
    auto& bits = held_[static_cast<std::size_t>(b)];
    const bool wasHeld = bits != 0;
    bits = static_cast<std::uint8_t>(down ? bits | source : bits & ~source);
    const bool isHeld = bits != 0;
    // With Up held by both d-pad and stick the bits are 3; letting go of the d-pad leaves 2, so
    // nothing changes and the repeat goes on.
    if (isHeld == wasHeld) return;
    if (!isHeld) {
        // Letting go of another button leaves the repeat running, and a key held from earlier does
        // not take over when the repeating one goes up.
        if (repeating_ == b) repeating_.reset();
        return;
    }
    const PadKey key = keyOf(b);
    if (key.kind == PadKey::Kind::None) return;
    out.push_back(key);
    // Ctrl-Break is no key to repeat.
    if (key.kind == PadKey::Kind::Key) {
        repeating_ = b;
        nextRepeat_ = now + kRepeatDelay;
    } else if (repeating_) {
        repeating_.reset();
    }
}

void PadInput::button(Button b, bool down, Clock::time_point now, std::vector<PadKey>& out) {
    hold(b, kFromButton, down, now, out);
}

void PadInput::stickAxis(int value, Button negative, Button positive, Clock::time_point now, std::vector<PadKey>& out) {
    auto held = [this](Button b) { return (held_[static_cast<std::size_t>(b)] & kFromStick) != 0; };
    // At -10000 a held arrow stays down, but one that is up is not pressed.
    const bool negativeDown = held(negative) ? value < -kStickRelease : value <= -kStickPress;
    const bool positiveDown = held(positive) ? value > kStickRelease : value >= kStickPress;
    // Releases first, so a flick from one side to the other presses the new side last.
    if (!negativeDown) hold(negative, kFromStick, false, now, out);
    if (!positiveDown) hold(positive, kFromStick, false, now, out);
    if (negativeDown) hold(negative, kFromStick, true, now, out);
    if (positiveDown) hold(positive, kFromStick, true, now, out);
}

void PadInput::stick(int x, int y, Clock::time_point now, std::vector<PadKey>& out) {
    stickAxis(x, Button::Left, Button::Right, now, out);
    stickAxis(y, Button::Up, Button::Down, now, out);
}

void PadInput::releaseAll() {
    held_.fill(0);
    repeating_.reset();
}

void PadInput::repeat(Clock::time_point now, std::vector<PadKey>& out) {
    if (!repeating_ || now < nextRepeat_) return;
    out.push_back(keyOf(*repeating_));
    nextRepeat_ += kRepeatInterval;
    // If the repeat due at 500 ms is noticed at 700 ms, the next slot at about 592 ms has passed
    // too, so it moves to about 792 ms.
    if (nextRepeat_ <= now) nextRepeat_ = now + kRepeatInterval;
}

std::optional<PadInput::Clock::time_point> PadInput::nextRepeat() const {
    if (!repeating_) return std::nullopt;
    return nextRepeat_;
}

}  // namespace plat::pad
