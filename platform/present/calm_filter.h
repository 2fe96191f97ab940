#pragma once
// Calm presenting: what a window or page shows of the program's screen so
// that it never flashes more than 3 times a second and no area recolours
// more than 3 times a second (see flash_rules.h). The program runs
// unchanged: the filter only holds back the changes that would flash or
// recolour too soon, part by part, and lets them through once they may come;
// everything else (motion, typing) shows at once.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/present/flash_rules.h"
#include "platform/screen/screen.h"

namespace plat::present {

class CalmFilter {
public:
    CalmFilter();

    // The screen to present at `timeMicroseconds` (real time in a window,
    // the virtual clock in a replay), for the program's `screen`. The result
    // stays valid until the next call.
    const Screen& filter(const Screen& screen, std::uint64_t timeMicroseconds);

    // Whether the last picture held back some change: the screen should be
    // presented again soon, even if the program draws nothing more, for the
    // change to show once it may.
    bool holding() const { return holding_; }

private:
    void filterGraphics(const Screen& screen, std::uint64_t now);
    void filterText(const Screen& screen, std::uint64_t now);
    bool mayFlash(bool large, std::uint64_t now);
    bool mayRecolour(bool any, std::uint64_t now);

    std::array<std::array<std::uint8_t, 16>, 16> changeOf_{};  // classifyChange of two colour numbers
    bool started_ = false;
    Screen shown_;
    std::uint64_t lastFlash_ = 0, lastRecolour_ = 0;
    bool flashed_ = false, recoloured_ = false;
    bool holding_ = false;
    std::vector<std::uint8_t> bits_;
};

}  // namespace plat::present
