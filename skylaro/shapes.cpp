// The player's and the enemy planes, drawn relative to their anchors, and the
// black shapes that erase them.

#include <span>

#include "skylaro/game.h"

namespace skylaro {

using plat::wrap16;

namespace {

// A line of a shape as offsets from its anchor.
struct Segment {
    int dx1, dy1, dx2, dy2;
};

constexpr Segment kPlayerSecondary[] = {
    {-29, 2, -10, 2},
    {-30, 1, -3, 1},
};

constexpr Segment kPlayerPrimary[] = {
    {-29, -2, -7, -2}, {-30, -1, -3, -1}, {-29, 0, 0, 0},   {-25, -3, -30, -3}, {-27, -4, -30, -4}, {-29, -5, -31, -5},
    {-12, 1, -23, 1},  {-16, 2, -24, 2},  {-20, 3, -25, 3}, {-26, 1, -30, 1},   {-28, 2, -31, 2},
};

constexpr Segment kPlayerCockpit[] = {
    {-10, -3, -17, -3},
    {-12, -4, -14, -4},
};

constexpr Segment kPlayerFlame[] = {
    {-30, 0, -37, 0},
    {-32, -1, -33, -1},
    {-32, 1, -33, 1},
};

constexpr Segment kEnemyOutline[] = {
    {0, 3, 10, 1},   {-2, -3, 8, -2}, {8, -2, 10, 1},   {0, 3, 7, 5},   {-2, -3, 5, -5},  {7, 5, 15, 6},
    {5, -5, 13, -6}, {15, 6, 20, 6},  {13, -6, 18, -6}, {21, 6, 21, 2}, {18, -6, 20, -4}, {20, -4, 21, 2},
};

constexpr int kPlayerElements = 20;
constexpr int kEnemyElements = 13;

}  // namespace

void Skylaro::drawPlayerPlane(std::int16_t px, std::int16_t py) { drawPlayerElements(px, py, 1, kPlayerElements); }

void Skylaro::drawEnemyPlane(std::int16_t ex, std::int16_t ey) { drawEnemyElements(ex, ey, 1, kEnemyElements); }

// The shapes element by element, in drawing order; later elements paint over
// earlier ones. The colour previews draw them in groups between their labels.
// Player: lines 1-18 are the four role tables in order, 19 and 20 the yellow
// pixels; enemy: lines 1-12, the cockpit 13 (the whole small ellipse but for
// one degree). The drawing colour is set at the first element of each role in
// the range.
void Skylaro::drawPlayerElements(std::int16_t px, std::int16_t py, int first, int last) {
    struct Role {
        std::span<const Segment> lines;
        std::uint8_t colour;
    };
    const Role roles[] = {
        {kPlayerSecondary, settings.secondaryColor},
        {kPlayerPrimary, settings.primaryColor},
        {kPlayerCockpit, settings.cockpitColor},
        {kPlayerFlame, settings.flameColor},
    };
    int number = 0;
    for (const Role& role : roles) {
        bool colourSet = false;
        for (const Segment& s : role.lines) {
            ++number;
            if (number < first || number > last) continue;
            if (!colourSet) SetColor(role.colour);
            colourSet = true;
            Line(wrap16(px + s.dx1), wrap16(py + s.dy1), wrap16(px + s.dx2), wrap16(py + s.dy2));
        }
    }
    for (int dx : {-30, -31}) {
        ++number;
        if (number >= first && number <= last) PutPixel(wrap16(px + dx), py, kYellow);
    }
}

void Skylaro::drawEnemyElements(std::int16_t ex, std::int16_t ey, int first, int last) {
    int number = 0;
    bool colourSet = false;
    for (const Segment& s : kEnemyOutline) {
        ++number;
        if (number < first || number > last) continue;
        if (!colourSet) SetColor(settings.enemyPrimaryColor);
        colourSet = true;
        Line(wrap16(ex + s.dx1), wrap16(ey + s.dy1), wrap16(ex + s.dx2), wrap16(ey + s.dy2));
    }
    ++number;
    if (number >= first && number <= last) {
        SetColor(settings.enemySecondaryColor);
        Ellipse(wrap16(ex + 13), wrap16(ey - 2), 4, 3, 4, 2);
    }
}

void Skylaro::erasePlayerPlaneFront(std::int16_t px, std::int16_t py) {
    SetColor(kBlack);
    SetFillStyle(kSolidFill, kBlack);
    Bar(wrap16(px - 19), wrap16(py - 3), wrap16(px - 15), wrap16(py - 7));
    Bar(wrap16(px - 20), wrap16(py - 3), px, wrap16(py + 3));
}

void Skylaro::erasePlayerPlaneBody(std::int16_t px, std::int16_t py) {
    SetColor(kBlack);
    SetFillStyle(kSolidFill, kBlack);
    FillEllipse(30, py, 7, 3);  // a fixed x, which is px - 6 in play
    FillEllipse(wrap16(px - 7), wrap16(py - 2), 6, 3);
    Line(wrap16(px - 20), wrap16(py + 3), wrap16(px + 1), wrap16(py + 3));
}

void Skylaro::erasePlayerPlaneWhole(std::int16_t px, std::int16_t py) {
    SetColor(kBlack);
    SetFillStyle(kSolidFill, kBlack);
    Bar(wrap16(px + 1), wrap16(py + 5), wrap16(px - 36), wrap16(py - 5));
}

void Skylaro::eraseEnemyPlane(std::int16_t ex, std::int16_t ey) {
    SetColor(kBlack);
    SetFillStyle(kSolidFill, kBlack);
    Bar(wrap16(ex - 2), wrap16(ey + 6), wrap16(ex + 21), wrap16(ey - 6));
}

}  // namespace skylaro
