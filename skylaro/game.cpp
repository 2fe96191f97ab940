// Start-up, the main menu, the start of a game and the game-over screen.
#include "skylaro/game.h"

namespace skylaro {

using plat::wrap16;

void Skylaro::run() {
    startUp();
    mainMenu();
}

// With these defaults playFrame adds gravity / 10 = 1 to the velocity every second frame, as
// gravityCounter climbs from 0 to lightness before it is reset.
void Skylaro::startUp() {
    settings.sensivity = 9;
    state.level = 1;
    settings.gravity = 10;
    settings.lightness = 1;
    settings.primaryColor = kDarkGray;
    settings.secondaryColor = kLightGray;
    settings.cockpitColor = kWhite;
    settings.flameColor = kRed;
    settings.blockColor = kYellow;
    settings.enemyPrimaryColor = kLightRed;
    settings.enemySecondaryColor = kLightGreen;
    openGraphics();
}

void Skylaro::openGraphics() { InitGraph(graphDriver, graphMode, ""); }

// Each pass draws in graphics mode, so startGame and options must return with graphics open.
void Skylaro::mainMenu() {
    for (;;) {
        TextColor(kDarkGray);
        ClrScr();
        SetColor(kLightGreen);
        state.key = 0;
        OutTextXY(200, 200, "      SKYLARO v.1.3       ");
        OutTextXY(200, 210, "  created by jk.Tarvolm   ");
        OutTextXY(200, 230, "[S]   start the game      ");
        OutTextXY(200, 240, "[P]   pause (when playing)");
        OutTextXY(200, 250, "[O]   options             ");
        OutTextXY(200, 260, "[Esc] exit                ");
        state.key = ReadKey();
        switch (state.key) {
            case kEsc:
                Halt(0);  // graphics stays open
            case 'o':
                options();
                break;
            case 's':
                startGame();
                break;
            default:
                break;
        }
    }
}

void Skylaro::startGame() {
    ClearDevice();
    // An arriving boss replaces this with savedLevel * 5 + 5; a boss fight carried over by [C]
    // resumes with 10.
    state.bossHealth = 10;
    Randomize();
    state.velocity = -8;
    // Already past the left limit of -5, so the first moveBlockA scores a point and re-enters the
    // block at 640. A first game's score is thus 1, not 0, when bossStep tests for multiples of
    // 15.
    state.posX[kBlockA] = -21;
    state.posX[kBlockB] = 320;
    state.posY[kPlayer] = 320;
    state.posX[kPlayer] = 36;
    state.posX[kEnemyB] = 700;
    state.posX[kEnemyA] = 700;
    state.posY[kEnemyA] = wrap16(Random(340) + 100);
    state.posY[kEnemyB] = wrap16(Random(329) + 100);

    SetColor(kGreen);
    SetFillStyle(kThickBackSlashFill, kLightBlue);
    Bar(0, 0, 640, 30);
    SetFillStyle(kThickBackSlashFill, kGreen);
    Bar(0, 480, 640, 450);

    // playFrame clears key, then sets it to Esc on a crash, so a lost game and a pressed Esc end
    // the loop alike.
    do {
        playFrame();
    } while (state.key != kEsc);
    gameOver();
}

void Skylaro::gameOver() {
    NoSound();
    CloseGraph();
    TextColor(kLightGreen);
    // Points since the last [C]: continued at 22 and lost at 30 shows 8.
    WriteLn("YOUR SCORE: ", wrap16(state.score - state.scoreBase));
    // During a boss fight level is 0 and the real one waits in savedLevel.
    WriteLn("LEVEL: ", state.level == 0 ? state.savedLevel : state.level);
    WriteLn();
    WriteLn("press [C] to continue");
    WriteLn("press [P] to play again");
    WriteLn("press [Esc] to exit");
    for (;;) {
        state.key = ReadKey();
        if (state.key == 'p') {
            // Play again: a fresh score and level, and no boss left behind
            // anywhere a rocket could still meet it.
            state.score = 1;
            state.level = 1;
            state.minigunBurst = 0;
            state.savedLevel = 0;
            state.scoreBase = 0;
            state.posX[kBoss] = 0;
            state.posY[kBoss] = 0;
            openGraphics();
            return;
        }
        if (state.key == 'c') {
            // Score, level and a boss in progress stay; the main menu's [S] then starts the next
            // round.
            state.scoreBase = state.score;
            openGraphics();
            return;
        }
        if (state.key == kEsc) Halt(0);
    }
}

}  // namespace skylaro
