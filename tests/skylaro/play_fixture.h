#pragma once
// A game of skylaro in progress on the headless backend, with a field that
// stays out of the way unless a test puts something in it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/headless/headless_backend.h"
#include "skylaro/game.h"
#include "support/program_end.h"

namespace skylaro_test {

using skylaro::kBlockA;
using skylaro::kBlockB;
using skylaro::kBoss;
using skylaro::kEnemyA;
using skylaro::kEnemyB;
using skylaro::kLowerShot;
using skylaro::kPlayer;
using skylaro::kRocket;
using skylaro::kUpperShot;
using skylaro::Object;

struct Play {
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};
    skylaro::Skylaro game{platform};
    skylaro::GameState& state = game.state;
    skylaro::GameSettings& settings = game.settings;

    // Start-up settings and graphics; the plane level at py 240 with no
    // gravity, the rocket parked behind it, blocks and enemy planes so far to
    // the right that they never arrive, score 1 (no boss due) and level 1.
    Play() {
        backend.setLimit(std::numeric_limits<std::uint64_t>::max() / 2);
        game.startUp();
        settings.gravity = 0;
        state.posX[kPlayer] = 36;
        setPlayer(240, 0);
        for (const Object block : {kBlockA, kBlockB}) {
            state.posX[block] = 30000;
            state.posY[block] = 240;
            state.blockHalfHeight[block - kBlockA] = 10;
        }
        for (const Object enemy : {kEnemyA, kEnemyB}) {
            state.posX[enemy] = 30000;
            state.posY[enemy] = 240;
        }
        state.score = 1;
        state.level = 1;
        state.bossHealth = 10;
    }

    // The plane at height py with speed v; the resting rocket follows it.
    void setPlayer(std::int16_t py, std::int16_t v) {
        state.posY[kPlayer] = py;
        state.velocity = v;
        state.posX[kRocket] = 36 - 43;
        state.posY[kRocket] = py;
    }

    // A boss of level L present at (620, by) with both shots at their guns.
    void setBoss(std::int16_t L, std::int16_t by) {
        state.savedLevel = L;
        state.level = 0;
        state.posX[kBoss] = state.posX[kUpperShot] = state.posX[kLowerShot] = 620;
        state.posY[kBoss] = by;
        state.posY[kUpperShot] = static_cast<std::int16_t>(by - 30);
        state.posY[kLowerShot] = static_cast<std::int16_t>(by + 30);
        state.bossHealth = static_cast<std::int16_t>(L * 5 + 5);
    }

    void keys(const std::string& script) { backend.addKeys(script); }

    // Runs one frame; the exit code if the program ended in it, else
    // test_support::kReturned.
    int frame() {
        return test_support::endCode([this] { game.playFrame(); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.playFrame();
    }

    std::uint8_t pixel(int x, int y) const { return platform.screen().graphics.at(x, y); }

    // How many pixels of colour c lie in the rectangle x0..x1, y0..y1 (clipped to the screen).
    int count(int x0, int y0, int x1, int y1, std::uint8_t c) const {
        int n = 0;
        for (int y = std::max(y0, 0); y <= std::min(y1, 479); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, 639); ++x) n += pixel(x, y) == c;
        return n;
    }
    int nonBlack(int x0, int y0, int x1, int y1) const {
        return (std::min(x1, 639) - std::max(x0, 0) + 1) * (std::min(y1, 479) - std::max(y0, 0) + 1) -
               count(x0, y0, x1, y1, 0);
    }
};

}  // namespace skylaro_test
