// The boss: its arrival at every fifteenth point, its homing shots, its
// movement, the shots' hits and its defeat.
#include "skylaro/game.h"

namespace skylaro {

using plat::wrap16;
using plat::wrapU16;

namespace {

// How far a shot homes for distance d at level L: the 16-bit product d * L
// over 60, truncated toward zero (a wrapped product pushes the wrong way).
int homingPull(std::int16_t d, std::int16_t L) { return wrap16(d * L) / 60; }

}  // namespace

std::int16_t Skylaro::homeShot(std::int16_t s, std::int16_t py, std::int16_t L) {
    // Two tests one after the other: the second sees the first's result, so a
    // strong pull can overshoot and come back in the same frame.
    if (s > py) s = wrap16(s - homingPull(wrap16(s - py), L) - L + 1);
    if (s < py) s = wrap16(s + homingPull(wrap16(py - s), L) + L - 1);
    return s;
}

void Skylaro::shotAtEdge(Object object, std::int16_t gunY) {
    GameState& st = state;
    if (st.posX[object] > 0) return;
    const std::int16_t px = st.posX[kPlayer];
    const std::int16_t py = st.posY[kPlayer];
    if (abs16(wrap16(st.posY[object] - py)) <= 15) {
        SetColor(kYellow);
        for (std::uint16_t r = 1; r <= 100; ++r) Circle(px, py, r);
        st.key = kEsc;  // the shot stays where it is
    } else {
        st.posX[object] = 620;
        st.posY[object] = gunY;
    }
}

void Skylaro::drawBoss(std::uint16_t colour) {
    const std::int16_t bx = state.posX[kBoss];
    const std::int16_t by = state.posY[kBoss];
    SetColor(colour);
    SetFillStyle(kSolidFill, colour);
    Bar(wrap16(bx - 10), wrap16(by - 20), wrap16(bx + 10), wrap16(by + 20));
    FillEllipse(wrap16(bx - 10), by, 30, 10);
    FillEllipse(bx, wrap16(by - 20), 10, 10);
    FillEllipse(bx, wrap16(by + 20), 10, 10);
    Line(bx, wrap16(by - 30), wrap16(bx - 20), wrap16(by - 30));
    Line(bx, wrap16(by + 30), wrap16(bx - 20), wrap16(by + 30));
}

void Skylaro::bossStep() {
    GameState& st = state;
    std::int16_t& bx = st.posX[kBoss];
    std::int16_t& by = st.posY[kBoss];

    if (st.score % 15 == 0 && st.savedLevel == 0) {
        st.savedLevel = st.level;
        st.level = 0;
        st.posX[kBoss] = st.posX[kUpperShot] = st.posX[kLowerShot] = 620;
        st.posY[kBoss] = 240;
        st.posY[kUpperShot] = 210;
        st.posY[kLowerShot] = 270;
        st.bossHealth = wrap16(st.savedLevel * 5 + 5);
    }
    if (st.savedLevel == 0) return;

    const std::int16_t L = st.savedLevel;
    const std::int16_t py = st.posY[kPlayer];
    st.level = 0;

    // Erase everything at the old places.
    SetFillStyle(kSolidFill, kBlack);
    SetColor(kBlack);
    FillEllipse(wrap16(bx - 10), by, 30, 10);
    Bar(wrap16(bx - 10), wrap16(by - 20), wrap16(bx + 10), wrap16(by + 20));
    for (Object shot : {kUpperShot, kLowerShot})
        Line(st.posX[shot], st.posY[shot], wrap16(st.posX[shot] + 10), st.posY[shot]);
    FillEllipse(bx, wrap16(by - 20), 10, 10);
    FillEllipse(bx, wrap16(by + 20), 10, 10);
    Line(bx, wrap16(by - 30), wrap16(bx - 20), wrap16(by - 30));
    Line(bx, wrap16(by + 30), wrap16(bx - 20), wrap16(by + 30));

    st.posX[kUpperShot] = wrap16(st.posX[kUpperShot] - L * 3);
    st.posX[kLowerShot] = wrap16(st.posX[kLowerShot] - L * 3);

    st.posY[kLowerShot] = homeShot(st.posY[kLowerShot], py, L);
    st.posY[kUpperShot] = homeShot(st.posY[kUpperShot], py, L);

    if (by > py) by = wrap16(by - 1);
    if (by < py) by = wrap16(by + 1);

    shotAtEdge(kUpperShot, wrap16(by - 30));
    shotAtEdge(kLowerShot, wrap16(by + 30));

    SetColor(kYellow);
    for (Object shot : {kUpperShot, kLowerShot})
        Line(st.posX[shot], st.posY[shot], wrap16(st.posX[shot] + 10), st.posY[shot]);
    drawBoss(wrapU16(L));

    if (st.bossHealth == 0) {
        st.level = wrap16(L + 1);
        st.score = wrap16(st.score + 1);
        SetColor(kBlack);
        SetFillStyle(kSolidFill, kYellow);
        for (std::uint16_t r = 1; r <= 50; ++r) {
            for (Object object : {kBoss, kUpperShot, kLowerShot}) FillEllipse(st.posX[object], st.posY[object], r, r);
            Sound(wrapU16(500 - 2 * r));
            Delay(1000);
            NoSound();
        }
        SetFillStyle(kSolidFill, kBlack);
        for (std::uint16_t r = 1; r <= 50; ++r) {
            for (Object object : {kBoss, kUpperShot, kLowerShot}) FillEllipse(st.posX[object], st.posY[object], r, r);
            Delay(1000);
        }
        Delay(60000);
        st.savedLevel = 0;
        bx = 0;
        by = 0;
    }
}

}  // namespace skylaro
