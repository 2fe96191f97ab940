#pragma once
// What changed on the screen since the picture last presented: rectangles of
// the source picture (640x480 graphics or 720x400 text pixels), found by
// comparing with a copy of what was presented.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/present/scale_plan.h"
#include "platform/screen/screen.h"

namespace plat::present {

// The screen as a window shows it at one moment.
struct FrameInput {
    const Screen* screen = nullptr;
    bool blinkVisible = true;   // blinking characters shown in this phase
    bool cursorVisible = true;  // the text cursor shown in this phase
};

class ChangeTracker {
public:
    // Rectangles of the picture that differ from the one of the last call
    // (the whole picture after reset() or a change of mode), and remembers
    // this one. Empty when nothing changed.
    void track(const FrameInput& frame, std::vector<Rect>& changed);
    void reset() { valid_ = false; }

private:
    void trackGraphics(const Framebuffer& fb, std::vector<Rect>& changed);
    void trackText(const FrameInput& frame, std::vector<Rect>& changed);

    bool valid_ = false;
    DisplayMode mode_ = DisplayMode::Text;
    std::uint64_t generation_ = 0;
    bool blinkVisible_ = true;
    bool cursorVisible_ = true;
    std::vector<std::uint8_t> pixels_;                             // the graphics picture last seen
    std::array<std::uint32_t, kTextColumns * kTextRows> cells_{};  // each text cell as last shown
};

// Joins each rectangle to an earlier one that ends where it starts when
// their bounding box wastes little, so a window gets few updates.
void joinBands(std::vector<Rect>& bands);

}  // namespace plat::present
