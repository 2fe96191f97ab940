// The rocket, the minigun, the explosion and the bars at the top of the screen.
#include "skylaro/game.h"

namespace skylaro {

using plat::wrap16;
using plat::wrapU16;

// Each point is three pixels wide, so a score of 20 fills up to x = 60. It only paints and never
// erases, and it leaves the fill style changed for whatever is drawn next.
void Skylaro::drawScoreBar(std::uint16_t colour) {
    SetFillStyle(kSolidFill, colour);
    Bar(1, 1, wrap16(state.score * 3), 9);
}

// Puts the enemy past the right edge of the 640-wide screen, at a height from 100 to 439.
void Skylaro::respawnEnemy(Object object) {
    state.posX[object] = 700;
    state.posY[object] = wrap16(Random(340) + 100);
}

void Skylaro::rocketStep() {
    GameState& s = state;
    // References, not copies: explosion() reads the rocket's position from the state, so each step
    // of the sweep must already be stored there.
    std::int16_t& rx = s.posX[kRocket];
    std::int16_t& ry = s.posY[kRocket];
    const std::int16_t px = s.posX[kPlayer];
    const std::int16_t py = s.posY[kPlayer];

    // Blacks out the rocket and its trail at the old position. This has to come before rx and ry
    // change, since the shapes are found from them.
    SetColor(kBlack);
    SetFillStyle(kSolidFill, kBlack);
    Bar(wrap16(rx - 100), wrap16(ry + 4), wrap16(rx + 5), wrap16(ry + 5));
    Line(rx, wrap16(ry + 5), rx, wrap16(ry + 3));

    if (s.rocketFlying) {
        NoSound();
        // Launch only from the rest position behind the plane.
        if (rx == wrap16(px - 43)) {
            // With px = 100 the rocket jumps from 57 to 75, drops back to 45 and sweeps to 78. It
            // gains 3 a frame until it passes 100, then 33 a frame. The plane's velocity at launch
            // is kept for the whole drop.
            rx = wrap16(px - 25);
            s.rocketVelocity = s.velocity;
        }
        // The drop: the rocket falls back and sinks while it is behind the nose.
        if (rx <= px) {
            Sound(wrapU16((px - rx) * 4));
            rx = wrap16(rx - 30);
            ry = wrap16(ry + s.rocketVelocity + 2);
        }
        // The sweep always runs to its end: one rocket can hit more than once a frame.
        for (int step = 0; step < 33; ++step) {
            // One pixel at a time, because the hit tests ask for an exact x; a single move of 33
            // would jump over targets.
            rx = wrap16(rx + 1);
            if (abs16(wrap16(s.posY[kEnemyA] - ry - 4)) <= 15 && rx == s.posX[kEnemyA]) {
                s.score = wrap16(s.score + 1);
                drawScoreBar(wrapU16(s.level));
                explosion();
                s.rocketFlying = false;
                respawnEnemy(kEnemyA);
            }
            if (abs16(wrap16(s.posY[kEnemyB] - ry - 4)) <= 15 && rx == s.posX[kEnemyB]) {
                s.score = wrap16(s.score + 1);
                // No bar is drawn here: explosion() ends by redrawing it with the new score.
                explosion();
                s.rocketFlying = false;
                respawnEnemy(kEnemyB);
            }
            // Tested with or without a boss on the screen.
            if (abs16(wrap16(s.posY[kBoss] - ry - 4)) <= 30 && rx == s.posX[kBoss]) {
                SetFillStyle(kSolidFill, kBlack);
                SetColor(kBlack);
                // The old length is blacked out before the health drops. Going from 20 to 19 moves
                // the end from x = 60 to 57, and those three pixels would otherwise stay lit.
                Bar(1, 10, wrap16(s.bossHealth * 3), 20);
                s.bossHealth = wrap16(s.bossHealth - 1);
                SetFillStyle(kSolidFill, wrapU16(s.savedLevel));
                Bar(1, 10, wrap16(s.bossHealth * 3), 20);
                explosion();
                s.rocketFlying = false;
            }
        }
    } else {
        // At rest the rocket follows the plane, at exactly the offset the launch test looks for.
        rx = wrap16(px - 43);
        ry = py;
    }

    SetFillStyle(kCloseDotFill, kWhite);
    Bar(wrap16(rx - 100), wrap16(ry + 5), rx, wrap16(ry + 4));
    SetColor(kGreen);
    Line(rx, wrap16(ry + 4), wrap16(rx + 5), wrap16(ry + 4));
    Line(rx, wrap16(ry + 5), rx, wrap16(ry + 3));
    PutPixel(wrap16(rx + 5), wrap16(ry + 4), kRed);
}

void Skylaro::minigunStep() {
    GameState& s = state;
    if (!s.minigunFiring) return;
    const std::int16_t px = s.posX[kPlayer];
    const std::int16_t py = s.posY[kPlayer];

    s.minigunBurst = wrap16(s.minigunBurst - 1);
    Sound(200);
    SetColor(kYellow);
    Line(wrap16(px - 4), wrap16(py + 1), 300, wrap16(py + 1));
    Delay(5000);
    NoSound();
    SetColor(kBlack);
    Line(wrap16(px - 4), wrap16(py + 1), 300, wrap16(py + 1));

    // The first enemy can be hit along the whole beam, up to x = 300, the second only up to 200.
    minigunHit(kEnemyA, 300);
    minigunHit(kEnemyB, 200);
}

void Skylaro::minigunHit(Object object, std::int16_t maxX) {
    GameState& s = state;
    const std::int16_t py = s.posY[kPlayer];
    // With the plane at y = 200, enemies from 201 to 207 are hit.
    if (abs16(wrap16(s.posY[object] - py - 4)) <= 3 && s.posX[object] <= maxX) {
        // Looks at the score before this hit: 0, 15 or 30 raises the level, while going from 14 to
        // 15 does not.
        if (s.score % 15 == 0) s.level = wrap16(s.level + 1);
        s.score = wrap16(s.score + 1);
        // The explosion goes off at the enemy's x and the rocket's height.
        s.posX[kRocket] = s.posX[object];
        explosion();
        // The rocket's x was overwritten above, so a flight ends here and the next rocketStep()
        // takes it back to rest.
        s.rocketFlying = false;
        respawnEnemy(object);
    }
}

void Skylaro::explosion() {
    const std::int16_t x = state.posX[kRocket];
    const std::int16_t y = state.posY[kRocket];
    for (std::uint16_t r = 1; r <= 35; ++r) {
        // The pitch falls from 138 to 70 here and from 68 to 0 in the second loop; a radius above
        // 35 would take that one below zero.
        Sound(wrapU16(140 - 2 * r));
        Delay(1000);
        NoSound();
        SetColor(kBlack);
        SetFillStyle(kSolidFill, kYellow);
        FillEllipse(x, y, r, r);
    }
    for (std::uint16_t r = 1; r <= 35; ++r) {
        Sound(wrapU16(70 - 2 * r));
        Delay(1000);
        NoSound();
        SetFillStyle(kSolidFill, kBlack);
        FillEllipse(x, y, r, r);
    }
    drawScoreBar(wrapU16(state.level == 0 ? state.savedLevel : state.level));
    SetColor(kGreen);
    SetFillStyle(kThickBackSlashFill, kGreen);
    // A blast centred at y = 435 blackens down to 470, so the ground strip is painted again.
    Bar(0, 480, 640, 450);
}

}  // namespace skylaro
