#pragma once
// Speaker changes made while the audio device is still being opened, kept
// with their times, so that the device, once open, sounds them late but in
// the order and with the gaps they were made with.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace plat {

class SoundBacklog {
public:
    using Clock = std::chrono::steady_clock;

    struct Change {
        enum class Kind { Tone, Beep };
        Clock::duration after;  // from the start of the playback
        Kind kind;
        double frequencyHz;  // a tone's; 0 is silence
        bool operator==(const Change&) const = default;
    };

    // How much of what was made before the device opened plays with its
    // gaps. Anything older is over by then: only the tone it left sounding
    // carries on, its beeps have ended.
    static constexpr Clock::duration kReplayed = std::chrono::milliseconds(250);
    // The most changes kept (a program may change the tone in a tight loop
    // while the device takes its time); the oldest go first.
    static constexpr std::size_t kMostChanges = 4096;

    void tone(Clock::time_point when, double frequencyHz);
    void beep(Clock::time_point when);

    // What the device opened at `openedAt` sounds, from the moment it
    // starts. It starts with the first change worth hearing: a silence
    // before it is left out.
    std::vector<Change> playback(Clock::time_point openedAt) const;

private:
    struct Timed {
        Clock::time_point when;
        Change::Kind kind;
        double frequencyHz;
    };
    void add(Timed change);

    std::deque<Timed> changes_;     // oldest first, times never decreasing
    std::optional<Timed> dropped_;  // the last tone given up for kMostChanges
};

}  // namespace plat
