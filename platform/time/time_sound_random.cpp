// Time, the speaker and random numbers.
#include "platform/platform.h"

namespace plat {

namespace {

// Advances the caller's state on each call, so equal seeds give equal sequences.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void Platform::Delay(std::uint16_t units) {
    if (units == 0) return;
    backend_.delay(units);
}

void Platform::Sound(std::uint16_t hz) {
    // 1193181 div 18 is 66287, too big for a 16-bit timer divisor; 19 gives 62799. A refused tone
    // leaves the current one sounding.
    if (hz <= 18 || hz == soundingHz_) return;
    soundingHz_ = hz;
    backend_.setSpeakerTone(hz);
}

void Platform::NoSound() {
    if (soundingHz_ == 0) return;
    soundingHz_ = 0;
    backend_.setSpeakerTone(0);
}

std::uint16_t Platform::Random(std::uint16_t bound) {
    // Also keeps the modulo below from dividing by zero.
    if (bound == 0) return 0;
    // Rejection sampling keeps every value equally likely.
    const std::uint32_t limit = 0x10000u - (0x10000u % bound);
    for (;;) {
        const auto draw = static_cast<std::uint32_t>(splitmix64(randomState_) >> 48);
        // For bound 10 the limit is 65530, so draws 65530 to 65535, which would favour 0 to 5, are
        // drawn again.
        if (draw < limit) return static_cast<std::uint16_t>(draw % bound);
    }
}

void Platform::Randomize() { randomState_ = backend_.randomSeed(); }

}  // namespace plat
