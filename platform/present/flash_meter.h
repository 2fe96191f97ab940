#pragma once
// Measures the flashes and recolourings of a run from the pictures it
// presented, with their times: the figures a person sensitive to flashing
// would want to know (see flash_rules.h for what counts).
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/present/flash_rules.h"

namespace plat::present {

struct FlashReport {
    int frames = 0;
    double seconds = 0;              // from the first picture to the last
    int mostFlashesInASecond = 0;    // the most flashes in any one second
    int mostRecoloursInASecond = 0;  // the most recolourings in any one second
    int transitions = 0;             // flash transitions in the whole run
    int recolourings = 0;            // recolourings in the whole run
};

class FlashMeter {
public:
    // A picture presented at `timeMicroseconds` (not before the last one):
    // 0x00RRGGBB pixels, width x height. A picture of another size than the
    // last one starts afresh from it (a change of screen mode).
    void frame(std::uint64_t timeMicroseconds, const std::vector<std::uint32_t>& pixels, int width, int height);
    FlashReport report() const { return report_; }

private:
    static int countWithin(std::deque<std::uint64_t>& times, std::uint64_t now);
    std::uint8_t changeOf(std::uint32_t before, std::uint32_t after);

    std::unordered_map<std::uint64_t, std::uint8_t> changes_;  // classifyChange of the pairs seen so far
    std::vector<std::uint32_t> last_;
    int width_ = 0, height_ = 0;
    std::uint64_t first_ = 0;
    std::deque<std::uint64_t> brighter_, darker_, red_, recolours_;
    FlashReport report_;
};

}  // namespace plat::present
