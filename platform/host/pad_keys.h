#pragma once
// A gamepad as keys: the d-pad and the left stick are the arrows, the face
// buttons and Start/Back the program's own keys (from the table the pages
// use too, compiled in at build time), and a held button repeats as a held
// PC key does. Free of any host API: the window feeds it SDL's controller
// events and sends the keys it gives.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/delay_clock.h"
#include "platform/keyboard/keyboard.h"

namespace plat::pad {

enum class Button : std::uint8_t { A, B, X, Y, Back, Start, Up, Down, Left, Right };
inline constexpr int kButtonCount = 10;
inline constexpr int kProgramButtonCount = 6;  // A, B, X, Y, Back, Start: from the table

// What a button sends: nothing, a key, or Ctrl-Break.
struct PadKey {
    enum class Kind : std::uint8_t { None, Key, Break };
    Kind kind = Kind::None;
    Key key{};
    bool operator==(const PadKey&) const = default;
};

using ProgramButtons = std::array<PadKey, kProgramButtonCount>;

// The table's buttons of `program`, or nullptr for a program it does not name.
const ProgramButtons* buttonsFor(std::string_view program);

// A PC keyboard's repeat as it comes from the factory: after half a second,
// 10.9 keys a second; only the key pressed last repeats.
inline constexpr std::chrono::milliseconds kRepeatDelay{500};
inline constexpr std::chrono::microseconds kRepeatInterval{91743};

// The stick moves an arrow key down past half way and up again below a
// quarter, so it does not flutter at the threshold.
inline constexpr int kStickPress = 16384;
inline constexpr int kStickRelease = 8192;

class PadInput {
public:
    using Clock = RealClock;

    explicit PadInput(const ProgramButtons& buttons) : buttons_(buttons) {}

    // A button (the d-pad's too) went down or up; a key it sends now goes into `out`.
    void button(Button b, bool down, Clock::time_point now, std::vector<PadKey>& out);
    // The left stick's position (-32768..32767 each way, y down).
    void stick(int x, int y, Clock::time_point now, std::vector<PadKey>& out);
    // Every button goes up (a controller was removed).
    void releaseAll();
    // The repeat due by `now`, if any (one at most: a late look does not
    // send a burst).
    void repeat(Clock::time_point now, std::vector<PadKey>& out);
    // When the next repeat is due, while a key repeats.
    std::optional<Clock::time_point> nextRepeat() const;

private:
    enum Source : std::uint8_t { kFromButton = 1, kFromStick = 2 };
    void hold(Button b, Source source, bool down, Clock::time_point now, std::vector<PadKey>& out);
    PadKey keyOf(Button b) const;
    void stickAxis(int value, Button negative, Button positive, Clock::time_point now, std::vector<PadKey>& out);

    ProgramButtons buttons_;
    std::array<std::uint8_t, kButtonCount> held_{};  // Source bits holding each button down
    std::optional<Button> repeating_;
    Clock::time_point nextRepeat_{};
};

}  // namespace plat::pad
