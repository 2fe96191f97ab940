// Speed of the graphics surface: clearing, lines, circles, filled ellipses,
// text and the conversion of the screen to RGB pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/output/render.h"
#include "platform/platform.h"
#include "platform/screen/raster.h"

namespace {

// The end points of one frame of the spiral demo: 480 points, each turned
// 12 degrees further out than the last, around the centre of the screen.
std::vector<std::pair<int, int>> spiralPoints() {
    std::vector<std::pair<int, int>> pts;
    double angle = 0;
    for (int i = 1; i <= 480; ++i) {
        angle += 12;
        const double r = angle * 3.14159265358979323846 / 180.0;
        pts.emplace_back(320 + static_cast<int>(std::trunc(std::cos(r) * i)),
                         240 + static_cast<int>(std::trunc(std::sin(r) * i)));
    }
    return pts;
}

void BM_ClearDevice(benchmark::State& state) {
    plat::HeadlessBackend backend;
    plat::Platform platform(backend);
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    for (auto _ : state) {
        platform.ClearDevice();
        benchmark::DoNotOptimize(platform.screen().graphics.pixels.data());
    }
}
BENCHMARK(BM_ClearDevice);

void BM_SpiralFrameLines(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    plat::DrawState st;
    st.color = 10;
    const auto pts = spiralPoints();
    for (auto _ : state) {
        for (std::size_t i = 1; i < pts.size(); ++i)
            plat::rasterLine(*fb, st, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 479);
}
BENCHMARK(BM_SpiralFrameLines);

// Lines that reach far beyond the screen cost only their visible part.
void BM_FarOffLine(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    plat::DrawState st;
    for (auto _ : state) {
        plat::rasterLine(*fb, st, -32768, -32768, 32767, 32767);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FarOffLine);

void BM_FillEllipse35(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    plat::DrawState st;
    st.color = 0;
    st.fillColor = 14;
    for (auto _ : state) {
        plat::rasterFillEllipse(*fb, st, 320, 240, 35, 35);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillEllipse35);

void BM_Circles1To100(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    plat::DrawState st;
    st.color = 12;
    for (auto _ : state) {
        for (int r = 1; r <= 100; ++r) plat::rasterCircle(*fb, st, 320, 240, r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Circles1To100);

void BM_EnemyCockpitArc(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    plat::DrawState st;
    for (auto _ : state) {
        plat::rasterEllipseArc(*fb, st, 320, 240, 4, 3, 4, 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EnemyCockpitArc);

void BM_RenderTextScreen(benchmark::State& state) {
    auto text = std::make_unique<plat::TextScreen>();
    for (std::size_t i = 0; i < text->cells.size(); ++i)
        text->cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i * 7 % 256)};
    std::vector<std::uint32_t> out(plat::kTextPixelWidth * plat::kTextPixelHeight);
    for (auto _ : state) {
        plat::renderText(*text, true, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderTextScreen);

void BM_RenderGraphics(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    for (std::size_t i = 0; i < fb->pixels.size(); ++i) fb->pixels[i] = static_cast<std::uint8_t>(i % 16);
    std::vector<std::uint32_t> out(plat::kScreenWidth * plat::kScreenHeight);
    for (auto _ : state) {
        plat::renderGraphics(*fb, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderGraphics);

}  // namespace
