// The three colour selection screens of the options page: a preview at the
// top-left corner inside a light green ring, one label per colour in the
// colour it names, number keys stepping the colours, Esc back to the page.
//
// A screen is never cleared between passes: each pass paints the same pixels
// again, so the new colours simply replace the old ones.
#include "skylaro/game.h"

namespace skylaro {

std::uint8_t Skylaro::nextColor(std::uint8_t c) {
    const int next = c + 1;
    return next > kWhite ? kBlue : static_cast<std::uint8_t>(next);
}

// Each screen is entered with graphics closed and returns, after Esc, with
// graphics closed again.
void Skylaro::playerColorScreen() {
    ClrScr();
    openGraphics();
    do {
        state.posX[kPlayer] = 60;
        state.posY[kPlayer] = 20;
        const std::int16_t px = state.posX[kPlayer];
        const std::int16_t py = state.posY[kPlayer];
        // The light green ring of all three screens; the screen edge clips its top.
        SetColor(kLightGreen);
        Circle(40, 20, 25);
        SetColor(settings.secondaryColor);
        OutTextXY(70, 20, "[2] secondary color");
        drawPlayerElements(px, py, 1, 2);
        SetColor(settings.primaryColor);
        OutTextXY(70, 10, "[1] primary color");
        drawPlayerElements(px, py, 3, 13);
        SetColor(settings.cockpitColor);
        OutTextXY(70, 30, "[3] cockpit color");
        drawPlayerElements(px, py, 14, 15);
        SetColor(settings.flameColor);
        OutTextXY(70, 40, "[4] flame color");
        drawPlayerElements(px, py, 16, 20);

        state.key = ReadKey();
        switch (state.key) {
            case '1':
                settings.primaryColor = nextColor(settings.primaryColor);
                break;
            case '2':
                settings.secondaryColor = nextColor(settings.secondaryColor);
                break;
            case '3':
                settings.cockpitColor = nextColor(settings.cockpitColor);
                break;
            case '4':
                settings.flameColor = nextColor(settings.flameColor);
                break;
            default:
                break;
        }
    } while (state.key != kEsc);
    CloseGraph();
}

void Skylaro::enemyColorScreen() {
    ClrScr();
    openGraphics();
    do {
        SetColor(settings.enemyPrimaryColor);
        state.posX[kEnemyB] = 30;
        state.posY[kEnemyB] = 20;
        const std::int16_t ex = state.posX[kEnemyB];
        const std::int16_t ey = state.posY[kEnemyB];
        OutTextXY(70, 10, "[1] primary color");
        drawEnemyElements(ex, ey, 1, 12);
        SetColor(settings.enemySecondaryColor);
        OutTextXY(70, 20, "[2] secondary color");
        drawEnemyElements(ex, ey, 13, 13);
        SetColor(kLightGreen);
        Circle(40, 20, 25);

        state.key = ReadKey();
        switch (state.key) {
            case '1':
                settings.enemyPrimaryColor = nextColor(settings.enemyPrimaryColor);
                break;
            case '2':
                settings.enemySecondaryColor = nextColor(settings.enemySecondaryColor);
                break;
            default:
                break;
        }
    } while (state.key != kEsc);
    CloseGraph();
}

void Skylaro::blockColorScreen() {
    ClrScr();
    openGraphics();
    do {
        // In play a block is an outline of this width; the preview is filled.
        SetFillStyle(kSolidFill, settings.blockColor);
        Bar(38, 5, 42, 35);
        SetColor(settings.blockColor);
        OutTextXY(70, 10, "[1] block color");
        SetColor(kLightGreen);
        Circle(40, 20, 25);

        state.key = ReadKey();
        if (state.key == '1') settings.blockColor = nextColor(settings.blockColor);
    } while (state.key != kEsc);
    CloseGraph();
}

}  // namespace skylaro
