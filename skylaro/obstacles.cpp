// The two blocks and the two enemy planes that scroll in from the right.
#include "skylaro/game.h"

namespace skylaro {

using plat::wrap16;
using plat::wrapU16;

void Skylaro::moveBlockA() { moveBlock(kBlockA, 41); }
void Skylaro::moveBlockB() { moveBlock(kBlockB, 40); }
void Skylaro::moveEnemyA() { moveEnemy(kEnemyA); }
void Skylaro::moveEnemyB() { moveEnemy(kEnemyB); }

void Skylaro::moveBlock(Object object, std::int16_t lowestHalfHeight) {
    std::int16_t& bx = state.posX[object];
    std::int16_t& by = state.posY[object];
    std::int16_t& h = state.blockHalfHeight[object == kBlockA ? 0 : 1];

    // A block that has left the screen scores and comes back at the right edge.
    if (bx <= -5) {
        state.score = wrap16(state.score + 1);
        drawScoreBar(wrapU16(state.level));
        bx = 640;
        h = wrap16(Random(100) + lowestHalfHeight);
        by = wrap16(h + Random(wrapU16(400 - 2 * h)) + 30);
    }

    SetColor(kBlack);
    SetFillStyle(kSolidFill, kBlack);
    Bar(bx, wrap16(by - h), wrap16(bx + 5), wrap16(by + h));

    bx = wrap16(bx - state.level);

    const std::int16_t left = bx;
    const std::int16_t right = wrap16(bx + 4);
    const std::int16_t top = wrap16(by - h);
    const std::int16_t bottom = wrap16(by + h);
    SetColor(settings.blockColor);
    Line(left, bottom, right, bottom);
    Line(left, top, right, top);
    Line(left, top, left, bottom);
    Line(right, bottom, right, top);

    // Against the plane's position from before this frame's move.
    const std::int16_t px = state.posX[kPlayer];
    const std::int16_t py = state.posY[kPlayer];
    const std::int16_t ahead = wrap16(px - bx);
    if (ahead >= 3 && ahead <= 37 && wrap16(py - 3) <= bottom && wrap16(py + 4) >= top) {
        crashAnimation();
        state.key = kEsc;
    }
}

void Skylaro::moveEnemy(Object object) {
    std::int16_t& ex = state.posX[object];
    const std::int16_t ey = state.posY[object];
    eraseEnemyPlane(ex, ey);
    ex = wrap16(ex - state.level);
    drawEnemyPlane(ex, ey);
}

}  // namespace skylaro
