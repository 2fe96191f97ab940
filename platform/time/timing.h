#pragma once
// How delay units, speaker tones and the text screen's blinking map onto
// real time and real frequencies.
#include <chrono>
#include <cstdint>

namespace plat {

// Real time of one delay unit on the real backends: a game frame, Delay(10000),
// lasts about 20 ms.
inline constexpr double kDelayUnitMicroseconds = 2.0;

// The speaker's timer input clock.
inline constexpr std::uint32_t kSpeakerTimerHz = 1193181;

// The frequency the speaker really sounds for Sound(hz): the timer divisor is
// 1193181 div hz. Only meaningful for hz > 18.
constexpr double speakerFrequencyHz(std::uint16_t hz) {
    const std::uint32_t divisor = kSpeakerTimerHz / hz;  // whole timer ticks
    return static_cast<double>(kSpeakerTimerHz) / static_cast<double>(divisor);
}

// A VGA text screen toggles blinking characters every 16 frames and the
// cursor every 8, at 70 frames a second.
inline constexpr std::chrono::microseconds kTextBlinkHalfPeriod{228571};
inline constexpr std::chrono::microseconds kCursorBlinkHalfPeriod = kTextBlinkHalfPeriod / 2;

// Calm presenting lets an area change colour without moving at most this
// often (3 times a second, with a margin for a picture that reaches the
// screen a frame late): the window's and the page's pictures, and the
// terminal's cells.
inline constexpr std::uint64_t kCalmRecolourSpacingMicroseconds = 350'000;

}  // namespace plat
