#include "spiral/spiral.h"

#include <cmath>
#include <numbers>

namespace spiral {

void Spiral::run() {
    start();
    while (!playFrame()) {
    }
    finish();
}

void Spiral::start() {
    InitGraph(driver, mode, "");
    PutPixel(kCentreX, kCentreY, kRed);  // the first frame's clearing removes it at once
    SetColor(kLineColor);
}

void Spiral::drawFrame() {
    ClearDevice();
    for (pointIndex = 1; pointIndex <= kPointsPerFrame; ++pointIndex) {
        // At a frame's first point the previous point is the last one of the
        // frame before; no line joins the two.
        previousX = pointX;
        previousY = pointY;
        angle = plat::wrap32(std::int64_t{angle} + kDegreesPerPoint);
        const double radians = static_cast<double>(angle) * std::numbers::pi / 180.0;
        // |cos|, |sin| <= 1, so the truncated products stay within +-480.
        pointX = plat::wrap16(static_cast<std::int64_t>(std::trunc(std::cos(radians) * pointIndex)));
        pointY = plat::wrap16(static_cast<std::int64_t>(std::trunc(std::sin(radians) * pointIndex)));
        if (pointIndex != 1) {
            Line(plat::wrap16(pointX + kCentreX), plat::wrap16(pointY + kCentreY), plat::wrap16(previousX + kCentreX),
                 plat::wrap16(previousY + kCentreY));
        }
    }
}

bool Spiral::playFrame() {
    drawFrame();
    Delay(kFrameDelay);
    angle = plat::wrap32(std::int64_t{angle} - kDegreesPerFrame);
    if (KeyPressed()) lastKey = ReadKey();
    return lastKey == kEsc;
}

void Spiral::finish() {
    OutTextXY(1, 1, "end");
    ReadKey();
    Halt(0);
}

}  // namespace spiral
