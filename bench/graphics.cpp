// Speed of the graphics surface: clearing, lines, circles, filled ellipses,
// text and the conversion of the screen to RGB pixels. Next to the arcs,
// circles, filled ellipses, the spiral's lines and the clear run
// straightforward kernels written for just the case measured, the yardstick
// for the general ones; each is checked to give the same pixels before it is
// timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/output/render.h"
#include "platform/platform.h"
#include "platform/screen/palette.h"
#include "platform/screen/raster.h"

namespace {

// The end points of one frame of the spiral demo: 480 points, each turned
// 12 degrees further out than the last, around the centre of the screen.
std::vector<std::pair<int, int>> spiralPoints() {
    std::vector<std::pair<int, int>> pts;
    double angle = 0;
    for (int i = 1; i <= 480; ++i) {
        // The turn comes before the point, so the first lies at 12 degrees and the last at 5760,
        // which is 16 full turns.
        angle += 12;
        const double r = angle * 3.14159265358979323846 / 180.0;
        // trunc rounds toward zero on both sides of the centre. For i = 5 the angle is 60 degrees,
        // the offsets 2.5 and 4.33 become 2 and 4, and the point is (322, 244). Radii above 240
        // carry some points past the top and bottom of a 480-row screen.
        pts.emplace_back(320 + static_cast<int>(std::trunc(std::cos(r) * i)),
                         240 + static_cast<int>(std::trunc(std::sin(r) * i)));
    }
    return pts;
}

void BM_ClearDevice(benchmark::State& state) {
    plat::HeadlessBackend backend;
    plat::Platform platform(backend);
    std::int16_t driver = 0, mode = 0;
    // Graphics mode is entered before the loop, so its cost stays out of the timing.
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
        // Starts at 1 because each line runs from the previous point to this one.
        for (std::size_t i = 1; i < pts.size(); ++i)
            plat::rasterLine(*fb, st, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second);
        benchmark::ClobberMemory();
    }
    // 480 points make 479 lines, so the reported rate is lines per second; it must follow any
    // change to spiralPoints().
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 479);
}
BENCHMARK(BM_SpiralFrameLines);

// Lines that reach far beyond the screen cost only their visible part.
void BM_FarOffLine(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    plat::DrawState st;
    for (auto _ : state) {
        // The ends are the extremes of a 16-bit coordinate. The line runs along x = y, so of its
        // 65536 steps only those from (0, 0) to (479, 479) fall on a 640x480 screen.
        plat::rasterLine(*fb, st, -32768, -32768, 32767, 32767);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FarOffLine);

// ---- Straightforward kernels for the shapes measured ----

namespace reference {

void putPixel(plat::Framebuffer& fb, int x, int y, std::uint8_t c) {
    if (x >= 0 && x < plat::kScreenWidth && y >= 0 && y < plat::kScreenHeight) fb.set(x, y, c);
}

// The midpoint walk of the quarter ellipse from (0, ry) to (rx, 0), y upwards.
template <typename F>
void quarterEllipse(int rx, int ry, F&& f) {
    const int a2 = rx * rx, b2 = ry * ry;
    int x = 0, y = ry;
    int d = 4 * b2 - 4 * a2 * ry + a2;
    while (b2 * x < a2 * y) {
        f(x, y);
        ++x;
        if (d < 0) {
            d += 4 * b2 * (2 * x + 1);
        } else {
            --y;
            d += 4 * b2 * (2 * x + 1) - 8 * a2 * y;
        }
    }
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
        f(x, y);
        --y;
        if (d > 0) {
            d += 4 * a2 - 8 * a2 * y;
        } else {
            ++x;
            d += 8 * b2 * x + 4 * a2 - 8 * a2 * y;
        }
    }
}

// The upper half of an ellipse: the arc from 0 to 180 degrees.
void upperHalfEllipse(plat::Framebuffer& fb, int cx, int cy, int rx, int ry, std::uint8_t c) {
    quarterEllipse(rx, ry, [&](int x, int y) {
        putPixel(fb, cx + x, cy - y, c);
        putPixel(fb, cx - x, cy - y, c);
    });
}

// A solid filled ellipse: each row filled out to its outermost outline pixel, then the outline.
void fillEllipse(plat::Framebuffer& fb, int cx, int cy, int rx, int ry, std::uint8_t outline, std::uint8_t fill) {
    int halfWidth[plat::kScreenHeight];
    std::fill_n(halfWidth, ry + 1, -1);
    quarterEllipse(rx, ry, [&](int x, int y) { halfWidth[y] = std::max(halfWidth[y], x); });
    for (int j = 0; j <= ry; ++j) {
        const int w = halfWidth[j];
        std::memset(fb.pixels.data() + (cy - j) * plat::kScreenWidth + cx - w, fill,
                    static_cast<std::size_t>(2 * w + 1));
        std::memset(fb.pixels.data() + (cy + j) * plat::kScreenWidth + cx - w, fill,
                    static_cast<std::size_t>(2 * w + 1));
    }
    quarterEllipse(rx, ry, [&](int x, int y) {
        putPixel(fb, cx + x, cy - y, outline);
        putPixel(fb, cx - x, cy - y, outline);
        putPixel(fb, cx + x, cy + y, outline);
        putPixel(fb, cx - x, cy + y, outline);
    });
}

void circle(plat::Framebuffer& fb, int cx, int cy, int r, std::uint8_t c) {
    int x = 0, y = r, d = 1 - r;
    while (x <= y) {
        putPixel(fb, cx + x, cy + y, c);
        putPixel(fb, cx - x, cy + y, c);
        putPixel(fb, cx + x, cy - y, c);
        putPixel(fb, cx - x, cy - y, c);
        putPixel(fb, cx + y, cy + x, c);
        putPixel(fb, cx - y, cy + x, c);
        putPixel(fb, cx + y, cy - x, c);
        putPixel(fb, cx - y, cy - x, c);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
}

// A line walked along its longer axis, always towards growing coordinates,
// the other coordinate rounded to the nearest with halves away from the start.
void line(plat::Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t c) {
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    if (steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
    int err = dx, y = y1;
    for (int x = x1; x <= x2; ++x) {
        if (steep) {
            putPixel(fb, y, x, c);
        } else {
            putPixel(fb, x, y, c);
        }
        err += 2 * dy;
        if (err >= 2 * dx) {
            err -= 2 * dx;
            y += sy;
        }
    }
}

}  // namespace reference

// Runs the general kernel and the reference once on blank screens; a
// benchmark whose two kernels disagree is not timed.
template <typename Ours, typename Reference>
bool sameAsReference(benchmark::State& state, Ours&& ours, Reference&& ref) {
    auto a = std::make_unique<plat::Framebuffer>(), b = std::make_unique<plat::Framebuffer>();
    ours(*a);
    ref(*b);
    if (a->pixels != b->pixels) {
        state.SkipWithError("the reference kernel draws other pixels");
        return false;
    }
    return true;
}

// Both kernels of one shape, ours (range 0) or the reference (range 1).
template <typename Ours, typename Reference>
void runShape(benchmark::State& state, Ours&& ours, Reference&& ref) {
    if (!sameAsReference(state, ours, ref)) return;
    auto fb = std::make_unique<plat::Framebuffer>();
    const bool useReference = state.range(0) == 1;
    state.SetLabel(useReference ? "reference" : "ours");
    for (auto _ : state) {
        if (useReference) {
            ref(*fb);
        } else {
            ours(*fb);
        }
        benchmark::ClobberMemory();
    }
}

void BM_UpperHalfArc12(benchmark::State& state) {
    plat::DrawState st;
    st.color = 11;
    runShape(
        state, [&](plat::Framebuffer& fb) { plat::rasterEllipseArc(fb, st, 320, 240, 0, 180, 12, 12); },
        [](plat::Framebuffer& fb) { reference::upperHalfEllipse(fb, 320, 240, 12, 12, 11); });
}
BENCHMARK(BM_UpperHalfArc12)->ArgName("reference")->DenseRange(0, 1);

void BM_FillEllipse35VsReference(benchmark::State& state) {
    plat::DrawState st;
    st.color = 1;
    st.fillColor = 14;
    runShape(
        state, [&](plat::Framebuffer& fb) { plat::rasterFillEllipse(fb, st, 320, 240, 35, 35); },
        [](plat::Framebuffer& fb) { reference::fillEllipse(fb, 320, 240, 35, 35, 1, 14); });
}
BENCHMARK(BM_FillEllipse35VsReference)->ArgName("reference")->DenseRange(0, 1);

void BM_Circles1To100VsReference(benchmark::State& state) {
    plat::DrawState st;
    st.color = 12;
    runShape(
        state,
        [&](plat::Framebuffer& fb) {
            for (int r = 1; r <= 100; ++r) plat::rasterCircle(fb, st, 320, 240, r);
        },
        [](plat::Framebuffer& fb) {
            for (int r = 1; r <= 100; ++r) reference::circle(fb, 320, 240, r, 12);
        });
}
BENCHMARK(BM_Circles1To100VsReference)->ArgName("reference")->DenseRange(0, 1);

// One frame of the spiral's lines, most of them partly off the screen.
void BM_SpiralFrameLinesVsReference(benchmark::State& state) {
    plat::DrawState st;
    st.color = 10;
    const auto pts = spiralPoints();
    runShape(
        state,
        [&](plat::Framebuffer& fb) {
            for (std::size_t i = 1; i < pts.size(); ++i)
                plat::rasterLine(fb, st, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second);
        },
        [&](plat::Framebuffer& fb) {
            for (std::size_t i = 1; i < pts.size(); ++i)
                reference::line(fb, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second, 10);
        });
}
BENCHMARK(BM_SpiralFrameLinesVsReference)->ArgName("reference")->DenseRange(0, 1);

// ClearDevice through the platform (range 0) against clearing the pixels
// with memset (range 1), each after a drawing that the clear must remove.
void BM_ClearDeviceVsReference(benchmark::State& state) {
    plat::HeadlessBackend backend;
    plat::Platform platform(backend);
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    auto ref = std::make_unique<plat::Framebuffer>();
    const plat::Framebuffer& ours = platform.screen().graphics;
    platform.Bar(0, 0, plat::kScreenWidth - 1, plat::kScreenHeight - 1);
    ref->fill(15);
    platform.ClearDevice();
    std::memset(ref->pixels.data(), 0, ref->pixels.size());
    if (ours.pixels != ref->pixels) {
        state.SkipWithError("the reference kernel draws other pixels");
        return;
    }
    const bool useReference = state.range(0) == 1;
    state.SetLabel(useReference ? "reference" : "ours");
    for (auto _ : state) {
        if (useReference) {
            std::memset(ref->pixels.data(), 0, ref->pixels.size());
            benchmark::DoNotOptimize(ref->pixels.data());
        } else {
            platform.ClearDevice();
            benchmark::DoNotOptimize(ours.pixels.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearDeviceVsReference)->ArgName("reference")->DenseRange(0, 1);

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
        // One iteration draws all 100 circles, so the reported time is for the set, not for one
        // circle.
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
    // A fixed pattern keeps runs comparable. As 7 is odd, the second byte also passes through all
    // 256 values: cell 40 gets 40 and 280 % 256 = 24.
    for (std::size_t i = 0; i < text->cells.size(); ++i)
        text->cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i * 7 % 256)};
    std::vector<std::uint32_t> out(plat::kTextPixelWidth * plat::kTextPixelHeight);
    for (auto _ : state) {
        plat::renderText(*text, true, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderTextScreen);

// The graphics screen as RGB (screenshots, PNG files): ours (range 0) and a
// straightforward table lookup per pixel (range 1).
void referenceRenderGraphics(const plat::Framebuffer& fb, std::uint32_t* out) {
    std::uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = plat::kPalette[static_cast<std::size_t>(i & 0x0F)];
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) out[i] = table[fb.pixels[i]];
}

void BM_RenderGraphics(benchmark::State& state) {
    auto fb = std::make_unique<plat::Framebuffer>();
    for (std::size_t i = 0; i < fb->pixels.size(); ++i) fb->pixels[i] = static_cast<std::uint8_t>(i * 7 % 256);
    std::vector<std::uint32_t> out(plat::kScreenWidth * plat::kScreenHeight), ref(out.size());
    plat::renderGraphics(*fb, out.data());
    referenceRenderGraphics(*fb, ref.data());
    if (out != ref) {
        state.SkipWithError("the reference kernel gives other pixels");
        return;
    }
    const bool useReference = state.range(0) == 1;
    state.SetLabel(useReference ? "reference" : "ours");
    for (auto _ : state) {
        if (useReference) {
            referenceRenderGraphics(*fb, out.data());
        } else {
            plat::renderGraphics(*fb, out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderGraphics)->ArgName("reference")->DenseRange(0, 1);

}  // namespace
