// One frame of play, the player's flight and the crash animation.
#include "skylaro/game.h"

namespace skylaro {

using plat::wrap16;

namespace {

// One code a frame is looked at, so an arrow's scan code steers and so do
// the letters with the same codes: 'H' is up, 'P' down.
constexpr std::uint16_t kKeyUp = kScanUp;
constexpr std::uint16_t kKeyDown = kScanDown;
constexpr std::uint16_t kKeyPause = 'p';  // also Alt+F9's scan code

}  // namespace

void Skylaro::playFrame() {
    GameState& s = state;
    const std::int16_t px = s.posX[kPlayer];
    std::int16_t& py = s.posY[kPlayer];

    s.key = 0;
    Delay(10000);
    // One code per frame: an extended key's 0 and its scan code act in two frames.
    if (KeyPressed()) s.key = ReadKey();

    // Erase the plane and the rocket's head at their old places.
    erasePlayerPlaneFront(px, py);
    Bar(wrap16(s.posX[kRocket] - 100), wrap16(s.posY[kRocket] - 2), wrap16(s.posX[kRocket] + 4),
        wrap16(s.posY[kRocket] + 2));
    erasePlayerPlaneBody(px, py);

    moveBlockA();
    moveBlockB();
    moveEnemyA();
    moveEnemyB();

    s.minigunFiring = s.minigunBurst > 0;

    if (s.key == kKeyUp) {
        s.velocity = wrap16(s.velocity - settings.sensivity);
    } else if (s.key == kKeyDown) {
        s.velocity = wrap16(s.velocity + settings.sensivity);
    } else if (s.key == kSpace) {
        s.rocketFlying = true;
    } else if (s.key == kEnter) {
        s.minigunFiring = true;
        s.minigunBurst = 7;
    } else if (s.key == kKeyPause) {
        SetColor(kLightGray);
        OutTextXY(300, 230, "PAUSED");
        do {
            s.key = ReadKey();
        } while (s.key != kKeyPause);
        SetColor(kBlack);
        OutTextXY(300, 230, "PAUSED");
    }

    erasePlayerPlaneWhole(px, py);

    if (settings.plainer) {
        if (s.velocity > 0) {
            s.velocity = wrap16(s.velocity - settings.lightness);
        } else if (s.velocity < 0) {
            s.velocity = wrap16(s.velocity + settings.lightness);
        }
    }

    py = wrap16(py + s.velocity);

    if (settings.jumpers) {
        if (py >= 447) {
            s.velocity = wrap16(-(s.velocity / 2));
            py = 445;
        } else if (py <= 33) {
            s.velocity = wrap16(-s.velocity);
            py = 35;
        }
    }

    drawPlayerPlane(px, py);

    if (s.gravityCounter == settings.lightness) {
        s.velocity = wrap16(s.velocity + settings.gravity / 10);
        s.gravityCounter = 0;
    } else {
        s.gravityCounter = wrap16(s.gravityCounter + 1);
    }

    rocketStep();

    if (s.posX[kEnemyA] < 0 || s.posX[kEnemyB] < 0) s.key = kEsc;
    if (s.posX[kRocket] > 740) s.rocketFlying = false;

    if (py < 33 || py > 447) {
        crashAnimation();
        s.key = kEsc;
    }

    minigunStep();

    // Runs with no rocket in flight too: the parked rocket is at the plane's height.
    if (s.posY[kRocket] > 450 || s.posY[kRocket] < 30) {
        explosion();
        s.rocketFlying = false;
    }

    bossStep();
}

void Skylaro::crashAnimation() {
    SetColor(kYellow);
    for (std::uint16_t r = 1; r <= 100; ++r) {
        Circle(state.posX[kPlayer], state.posY[kPlayer], r);
        Delay(1000);
    }
}

}  // namespace skylaro
