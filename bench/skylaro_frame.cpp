// One frame of skylaro in flight: blocks, enemy planes, the plane and a
// rocket on the screen. Delays cost no real time on the headless backend, so
// this measures the frame's own work: its rules and its drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "platform/headless/headless_backend.h"
#include "skylaro/game.h"

namespace {

void BM_PlayFrame(benchmark::State& bench) {
    plat::HeadlessBackend backend;
    backend.setLimit(std::numeric_limits<std::uint64_t>::max() / 2);
    plat::Platform platform(backend);
    skylaro::Skylaro game(platform);
    game.startUp();

    // A frame in the middle of a game: both blocks and both enemies on the
    // screen, a rocket in level flight, the plane level.
    skylaro::GameState& s = game.state;
    s.score = 7;
    s.level = 1;
    s.posX[skylaro::kPlayer] = 36;
    s.posY[skylaro::kPlayer] = 240;
    s.posX[skylaro::kBlockA] = 300;
    s.posY[skylaro::kBlockA] = 150;
    s.blockHalfHeight[0] = 80;
    s.posX[skylaro::kBlockB] = 500;
    s.posY[skylaro::kBlockB] = 330;
    s.blockHalfHeight[1] = 60;
    s.posX[skylaro::kEnemyA] = 420;
    s.posY[skylaro::kEnemyA] = 120;
    s.posX[skylaro::kEnemyB] = 560;
    s.posY[skylaro::kEnemyB] = 400;
    s.rocketFlying = true;
    s.posX[skylaro::kRocket] = 100;
    s.posY[skylaro::kRocket] = 300;
    game.settings.gravity = 0;
    const skylaro::GameState start = s;

    for (auto _ : bench) {
        game.playFrame();
        s = start;  // every iteration runs the same frame; the copy is a few bytes
    }
    benchmark::DoNotOptimize(platform.screen().generation);
}

// Aggregates over the repetitions include the median.
BENCHMARK(BM_PlayFrame)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
