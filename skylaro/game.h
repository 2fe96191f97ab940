#pragma once
// skylaro: the flying game. The program object holds the settings, the play
// state and the graphics driver variables; its member functions are the
// game's procedures, split over one source file per concern:
//   game.cpp          start-up, main menu, startGame, gameOver
//   shapes.cpp        the player's and enemy planes and their erase shapes
//   flight.cpp        playFrame, the player's flight, crashAnimation
//   obstacles.cpp     blocks and enemy planes
//   weapons.cpp       rocket, minigun, explosion
//   boss.cpp          the boss encounter
//   options.cpp       the options page
//   colour_screens.cpp the three colour selection screens
#include <array>
#include <cstdint>

#include "platform/program.h"

namespace skylaro {

using namespace plat::key_codes;
using namespace plat::colours;

// |v| in 16 bits, as the game's distance tests take it: -32768 stays -32768.
inline std::int16_t abs16(std::int16_t v) { return plat::wrap16(v < 0 ? -static_cast<int>(v) : v); }

struct GameSettings {
    std::int16_t gravity = 0;
    std::int16_t lightness = 0;
    std::int16_t sensivity = 0;
    bool jumpers = false;
    bool plainer = false;
    std::uint8_t primaryColor = 0;
    std::uint8_t secondaryColor = 0;
    std::uint8_t cockpitColor = 0;
    std::uint8_t flameColor = 0;
    std::uint8_t enemyPrimaryColor = 0;
    std::uint8_t enemySecondaryColor = 0;
    std::uint8_t blockColor = 0;
};

// Object numbers of the position table.
enum Object : int {
    kPlayer = 1,
    kRocket = 2,
    kBlockA = 3,
    kBlockB = 4,
    kEnemyA = 5,
    kEnemyB = 6,
    kBoss = 7,
    kUpperShot = 8,
    kLowerShot = 9,
};

struct GameState {
    std::int16_t score = 0;
    std::int16_t scoreBase = 0;
    std::int16_t level = 0;
    std::int16_t savedLevel = 0;
    std::int16_t bossHealth = 0;
    std::int16_t velocity = 0;
    std::int16_t gravityCounter = 0;
    std::uint16_t key = 0;
    bool rocketFlying = false;
    std::int16_t rocketVelocity = 0;
    bool minigunFiring = false;
    std::int16_t minigunBurst = 0;
    std::array<std::int16_t, 2> blockHalfHeight{};  // [0] block A, [1] block B
    // Indexed 1-9 by Object; entry 0 is unused.
    std::array<std::int16_t, 10> posX{};
    std::array<std::int16_t, 10> posY{};
};

class Skylaro : public plat::ProgramBase {
public:
    explicit Skylaro(plat::Platform& platform) : ProgramBase(platform) {}

    // Start-up, then the main menu until the program ends.
    void run() override;

    GameSettings settings;
    GameState state;
    std::int16_t graphDriver = 0;
    std::int16_t graphMode = 0;

    // ---- state and flow (game.cpp) ----
    void startUp();
    void mainMenu();
    void startGame();
    void gameOver();
    void openGraphics();  // InitGraph with the stored driver and mode and an empty path

    // ---- shapes (shapes.cpp) ----
    void drawPlayerPlane(std::int16_t px, std::int16_t py);
    void drawEnemyPlane(std::int16_t ex, std::int16_t ey);
    // Elements first..last (numbered from 1, in drawing order) of each shape;
    // the colour screens draw the shapes in groups between their labels.
    void drawPlayerElements(std::int16_t px, std::int16_t py, int first, int last);
    void drawEnemyElements(std::int16_t ex, std::int16_t ey, int first, int last);
    // The player's erase steps: 1-2, 3-5 and 6 of a frame.
    void erasePlayerPlaneFront(std::int16_t px, std::int16_t py);
    void erasePlayerPlaneBody(std::int16_t px, std::int16_t py);
    void erasePlayerPlaneWhole(std::int16_t px, std::int16_t py);
    void eraseEnemyPlane(std::int16_t ex, std::int16_t ey);

    // ---- frame and flight (flight.cpp) ----
    void playFrame();
    void crashAnimation();

    // ---- blocks and enemies (obstacles.cpp) ----
    void moveBlockA();
    void moveBlockB();
    void moveEnemyA();
    void moveEnemyB();

    // ---- weapons (weapons.cpp) ----
    void rocketStep();
    void minigunStep();
    void explosion();
    void drawScoreBar(std::uint16_t colour);

    // ---- boss (boss.cpp) ----
    void bossStep();

    // ---- options page (options.cpp) ----
    void options();

    // ---- colour screens (colour_screens.cpp) ----
    void playerColorScreen();
    void enemyColorScreen();
    void blockColorScreen();
    static std::uint8_t nextColor(std::uint8_t c);

private:
    // One block (object kBlockA or kBlockB) for one frame; a re-entered block's
    // half height is lowestHalfHeight plus Random(100).
    void moveBlock(Object object, std::int16_t lowestHalfHeight);
    // One enemy plane (kEnemyA or kEnemyB) for one frame.
    void moveEnemy(Object object);
    // A shot-down enemy comes back at the right edge at a new height.
    void respawnEnemy(Object object);
    // The minigun's test against one enemy, which it reaches up to x maxX.
    void minigunHit(Object object, std::int16_t maxX);
    // The boss's homing of one shot's height s towards the player's py, for level L.
    static std::int16_t homeShot(std::int16_t s, std::int16_t py, std::int16_t L);
    // One boss shot that has reached the left edge: hits the player or goes back to the gun at gunY.
    void shotAtEdge(Object object, std::int16_t gunY);
    void drawBoss(std::uint16_t colour);
};

}  // namespace skylaro
