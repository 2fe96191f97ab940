#pragma once
// The spiral demo: a spiral of 480 points joined by lines around the screen
// centre, redrawn frame after frame 10 degrees further round until Esc, then
// "end" in the corner and one more key.
#include <cstdint>

#include "platform/program.h"

namespace spiral {

using namespace plat::key_codes;
using namespace plat::colours;

class Spiral : public plat::ProgramBase {
public:
    static constexpr std::int16_t kCentreX = 320;
    static constexpr std::int16_t kCentreY = 240;
    static constexpr std::int16_t kPointsPerFrame = 480;
    static constexpr std::int32_t kDegreesPerPoint = 12;
    static constexpr std::int32_t kDegreesPerFrame = 10;  // turned back after each frame
    static constexpr std::uint16_t kFrameDelay = 4000;
    static constexpr std::uint16_t kLineColor = kLightGreen;

    explicit Spiral(plat::Platform& platform) : plat::ProgramBase(platform) {}

    // Opens graphics, runs frames until one ends with Esc taken, then writes
    // "end", waits for a key and halts with 0, graphics still open.
    void run() override;

    // Opens graphics, puts the red centre pixel and picks the line colour.
    void start();
    // Clears the screen and draws the 480 points of one frame, joined by lines.
    void drawFrame();
    // One whole frame: drawn, held, turned back, and at most one key taken.
    // Returns true when the frame took Esc (or the key last taken was Esc).
    bool playFrame();
    // "end" over the last frame, one more key, exit code 0.
    [[noreturn]] void finish();

    // Angle of the current point in degrees; grows by 12 per point, wraps at
    // the 32-bit limits.
    std::int32_t angle = 0;
    // Number of the current point in its frame (1-480), also its radius.
    std::int16_t pointIndex = 0;
    // The current and the previous point, relative to the centre.
    std::int16_t pointX = 0;
    std::int16_t pointY = 0;
    std::int16_t previousX = 0;
    std::int16_t previousY = 0;
    // Code of the last key taken by the frame loop, 0 until one is.
    std::uint16_t lastKey = 0;
    // Handed to InitGraph (0: detect) and filled in by it.
    std::int16_t driver = 0;
    std::int16_t mode = 0;
};

}  // namespace spiral
