// Speed of turning the screen into window pixels, stage by stage and whole,
// with the scalar reference kernels next to the SSSE3 and AVX2 ones: colour
// conversion, text rendering, the smooth scaling step, a full present and the
// changed-region path, at 1x, 2x, 3x and two fractional window sizes, each of the
// last two in the sharp and the CRT look.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/present/frame_presenter.h"
#include "platform/present/kernels.h"
#include "platform/screen/palette.h"

namespace {

using plat::present::Kernels;

// 0 scalar, 1 SSSE3, 2 AVX2, 3 AVX-512; nullptr where this processor has none.
const Kernels* kernelSet(std::int64_t i) {
    return i == 0   ? &plat::present::scalarKernels()
           : i == 1 ? plat::present::ssse3Kernels()
           : i == 2 ? plat::present::avx2Kernels()
                    : plat::present::avx512Kernels();
}

const Kernels* kernelsFor(benchmark::State& state) {
    const Kernels* k = kernelSet(state.range(0));
    if (!k) {
        state.SkipWithError("not supported on this processor");
    } else {
        state.SetLabel(k->name);
    }
    return k;
}

std::unique_ptr<plat::Screen> busyScreen(plat::DisplayMode mode) {
    auto screen = std::make_unique<plat::Screen>();
    std::mt19937 rng(1);
    for (auto& p : screen->graphics.pixels) p = static_cast<std::uint8_t>(rng() % 16);
    for (auto& c : screen->text.cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng() & 0x7F)};
    screen->mode = mode;
    return screen;
}

// ---- Stages, on a whole screen ----

// Colour numbers to pixels, each repeated k times across (k = range 1).
void BM_ConvertIndexRows(benchmark::State& state) {
    const Kernels* k = kernelsFor(state);
    if (!k) return;
    const int factor = static_cast<int>(state.range(1));
    auto screen = busyScreen(plat::DisplayMode::Graphics);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(640 * factor));
    for (auto _ : state) {
        for (int y = 0; y < 480; ++y) k->indexRow(screen->graphics.pixels.data() + y * 640, 640, factor, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_ConvertIndexRows)->ArgNames({"kernels", "k"})->ArgsProduct({{0, 1, 2, 3}, {1, 2}});

// The 80x25 text screen to pixel rows, each pixel repeated k times across.
void BM_RenderTextRows(benchmark::State& state) {
    const Kernels* k = kernelsFor(state);
    if (!k) return;
    const int factor = static_cast<int>(state.range(1));
    auto screen = busyScreen(plat::DisplayMode::Text);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(640 * factor));
    for (auto _ : state) {
        for (int y = 0; y < 400; ++y)
            k->textRow(screen->text.cells.data() + (y / 16) * 80, 80, y % 16, true, -1, factor, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 400);
}
BENCHMARK(BM_RenderTextRows)->ArgNames({"kernels", "k"})->ArgsProduct({{0, 1, 2}, {1, 2}});

// The whole 80x25 text screen into a 640x400 picture: the window's kernel
// (a text row at a time, range 0) against a straightforward loop (range 1)
// that does the same, after a check that both give the same pixels.
namespace reference {
void textScreen(const plat::TextScreen& text, bool blinkVisible, std::uint32_t* out) {
    const std::uint8_t* font = plat::present::consoleFont();
    for (int row = 0; row < plat::kTextRows; ++row) {
        for (int column = 0; column < plat::kTextColumns; ++column) {
            const plat::TextCell cell = text.cells[static_cast<std::size_t>(row * plat::kTextColumns + column)];
            const std::uint32_t fg = plat::kPalette[plat::foregroundOf(cell.attribute)];
            const std::uint32_t bg = plat::kPalette[plat::backgroundOf(cell.attribute)];
            const bool hidden = plat::blinks(cell.attribute) && !blinkVisible;
            for (int line = 0; line < 16; ++line) {
                const unsigned bits = hidden ? 0u : font[cell.code * 16 + line];
                std::uint32_t* p = out + (row * 16 + line) * 640 + column * 8;
                for (int c = 0; c < 8; ++c) p[c] = (bits & (0x80u >> c)) ? fg : bg;
            }
        }
    }
}
}  // namespace reference

void windowTextScreen(const Kernels& k, const plat::TextScreen& text, std::uint32_t* out) {
    for (int row = 0; row < plat::kTextRows; ++row) {
        k.textLines(text.cells.data() + row * plat::kTextColumns, plat::kTextColumns, 0, 16, true, -1, 1,
                    out + row * 16 * 640, 640);
    }
}

void BM_TextScreenVsReference(benchmark::State& state) {
    const Kernels& k = plat::present::bestKernels();
    auto screen = busyScreen(plat::DisplayMode::Text);
    std::vector<std::uint32_t> ours(640 * 400), ref(640 * 400);
    windowTextScreen(k, screen->text, ours.data());
    reference::textScreen(screen->text, true, ref.data());
    if (ours != ref) {
        state.SkipWithError("the reference kernel draws other pixels");
        return;
    }
    const bool useReference = state.range(0) == 1;
    state.SetLabel(useReference ? "reference" : k.name);
    for (auto _ : state) {
        if (useReference) {
            reference::textScreen(screen->text, true, ref.data());
        } else {
            windowTextScreen(k, screen->text, ours.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextScreenVsReference)->ArgName("reference")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The smooth step's row blend, as many rows as a 640x480 window's text mode blends (160).
void BM_BlendRows(benchmark::State& state) {
    const Kernels* k = kernelsFor(state);
    if (!k) return;
    std::vector<std::uint32_t> a(640, 0x123456), b(640, 0xFEDCBA), out(640);
    for (auto _ : state) {
        for (int i = 0; i < 160; ++i) k->blendRow(a.data(), b.data(), 640, 85 + (i & 1) * 86, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BlendRows)->ArgNames({"kernels"})->DenseRange(0, 3);

// ---- The whole pipeline into a window surface ----

// Window sizes: 1x, 2x, fractional, 3x and fractional above twice the
// picture's height (where the CRT look has its scan lines).
constexpr int kSizes[5][2] = {{640, 480}, {1280, 960}, {1000, 750}, {1920, 1440}, {1600, 1200}};

struct Rig {
    // With a fourth argument, the look: 0 sharp, 1 CRT.
    Rig(benchmark::State& state, const Kernels& kernels, bool withLook = false)
        : width(kSizes[state.range(2)][0]),
          height(kSizes[state.range(2)][1]),
          pixels(static_cast<std::size_t>(width * height)),
          presenter(kernels),
          screen(busyScreen(state.range(1) == 0 ? plat::DisplayMode::Graphics : plat::DisplayMode::Text)) {
        const bool crt = withLook && state.range(3) == 1;
        if (crt) presenter.setLook(plat::present::Look::Crt);
        state.SetLabel(std::string(kernels.name) + (state.range(1) == 0 ? " graphics " : " text ") +
                       std::to_string(width) + "x" + std::to_string(height) + (crt ? " crt" : " sharp"));
    }
    plat::present::Surface surface() { return {pixels.data(), width, height, width}; }
    int width, height;
    std::vector<std::uint32_t> pixels;
    plat::present::FramePresenter presenter;
    std::unique_ptr<plat::Screen> screen;
};

// Everything redrawn: a new window, or a screen changed all over.
void BM_PresentFull(benchmark::State& state) {
    const Kernels* k = kernelsFor(state);
    if (!k) return;
    Rig rig(state, *k, true);
    const plat::present::FrameInput frame{rig.screen.get(), true, true};
    for (auto _ : state) {
        rig.presenter.invalidate();
        benchmark::DoNotOptimize(rig.presenter.update(frame, rig.surface()).data());
    }
}
BENCHMARK(BM_PresentFull)
    ->ArgNames({"kernels", "text", "size", "crt"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The yardstick of a full present: copying a picture of the window's size.
void BM_CopyWindowPicture(benchmark::State& state) {
    const int width = kSizes[state.range(0)][0], height = kSizes[state.range(0)][1];
    std::vector<std::uint32_t> from(static_cast<std::size_t>(width * height), 0x123456), to(from.size());
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyWindowPicture)->ArgName("size")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A typical frame: in graphics a few small objects move (a game frame), in
// text the cursor blinks and a line of text is written.
void BM_PresentChanged(benchmark::State& state) {
    const Kernels* k = kernelsFor(state);
    if (!k) return;
    Rig rig(state, *k, true);
    plat::present::FrameInput frame{rig.screen.get(), true, true};
    rig.presenter.update(frame, rig.surface());
    int t = 0;
    for (auto _ : state) {
        ++t;
        if (rig.screen->mode == plat::DisplayMode::Graphics) {
            for (int object = 0; object < 4; ++object) {
                const int x0 = (object * 150 + t * 3) % 600, y0 = 60 + object * 90;
                for (int y = y0; y < y0 + 24; ++y) {
                    for (int x = x0; x < x0 + 40; ++x) {
                        rig.screen->graphics.set(x, y, static_cast<std::uint8_t>((t + object) % 16));
                    }
                }
            }
        } else {
            frame.cursorVisible = !frame.cursorVisible;
            if (t % 2 == 0) {
                for (int c = 1; c <= 40; ++c)
                    rig.screen->text.at(c, 1 + t % 25) = {static_cast<std::uint8_t>('a' + (t + c) % 26), 0x07};
            }
        }
        rig.screen->touch();
        benchmark::DoNotOptimize(rig.presenter.update(frame, rig.surface()).data());
    }
}
BENCHMARK(BM_PresentChanged)
    ->ArgNames({"kernels", "text", "size", "crt"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Nothing changed: what every idle look at the screen costs.
void BM_PresentUnchanged(benchmark::State& state) {
    const Kernels* k = kernelsFor(state);
    if (!k) return;
    Rig rig(state, *k);
    const plat::present::FrameInput frame{rig.screen.get(), true, true};
    rig.presenter.update(frame, rig.surface());
    for (auto _ : state) {
        rig.screen->touch();  // touched, but the same picture: the comparison runs
        benchmark::DoNotOptimize(rig.presenter.update(frame, rig.surface()).data());
    }
}
BENCHMARK(BM_PresentUnchanged)->ArgNames({"kernels", "text", "size"})->ArgsProduct({{2}, {0, 1}, {0}});

}  // namespace
