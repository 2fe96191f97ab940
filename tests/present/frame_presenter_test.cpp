// The window picture: scaled into the largest 4:3 rectangle with black bars,
// whole-number steps sharp and the last fractional step smooth, and redrawn
// only where the screen changed.
#include "platform/present/frame_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/output/render.h"
#include "platform/present/change_tracker.h"

namespace {

using plat::present::FrameInput;
using plat::present::FramePresenter;
using plat::present::Rect;

// A window surface whose rows are longer than the picture; the padding
// holds a marker that no update may touch.
struct TestSurface {
    // The top byte is non-zero, while picture pixels must have it zero and bar pixels must be 0
    // altogether. A visible pixel left unwritten therefore fails the checks instead of passing for
    // black.
    static constexpr std::uint32_t kPad = 0xFE000000;
    TestSurface(int w, int h) : width(w), height(h), pitch(w + 3), pixels(static_cast<std::size_t>(pitch * h), kPad) {}
    // The pitch is counted in pixels, not bytes. The view points into this surface's vector, so it
    // is valid only while the surface lives.
    plat::present::Surface view() { return {pixels.data(), width, height, pitch}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * pitch + x)]; }
    bool paddingIntact() const {
        for (int y = 0; y < height; ++y) {
            for (int x = width; x < pitch; ++x) {
                if (at(x, y) != kPad) return false;
            }
        }
        return true;
    }
    // The order matters: members are initialised as declared, and the size of pixels is computed
    // from pitch and height. For a 640x480 surface the pitch is 643.
    int width, height, pitch;
    std::vector<std::uint32_t> pixels;
};

// One axis as the window shows it, in real numbers: output pixel i's centre
// in the picture enlarged by the smallest whole factor reaching the output,
// between its two nearest enlarged pixels.
struct Tap {
    // Source pixel indexes of the two neighbours; f is the share of b, and 1 - f that of a.
    int a, b;
    double f;
};
// For 640 shown on 1000, k is 2 and big is 1280. Output pixel 1 has u = 1.5 * 1.28 - 0.5 = 1.42,
// so it lies between enlarged pixels 1 and 2, which are source pixels 0 and 1, with f = 0.42.
Tap modelTap(int source, int output, int i) {
    // Division rounding up: an output of 320 or 640 gives factor 1, while 641 already gives 2.
    const int k = std::max(1, (output + source - 1) / source);
    const int big = source * k;
    // The half pixels convert between edges and centres. When big equals output, u comes out as
    // exactly i and f as 0, which is why whole-number sizes can be compared without tolerance.
    const double u = std::max(0.0, (i + 0.5) * big / output - 0.5);
    int u0 = static_cast<int>(std::floor(u));
    double f = u - u0;
    // The last enlarged pixel has no right neighbour, so it is used alone.
    if (u0 >= big - 1) {
        u0 = big - 1;
        f = 0;
    }
    // Dividing by k turns enlarged pixels back into source pixels. Where both neighbours come from
    // the same source pixel, a equals b and the colour stays flat; only output pixels that
    // straddle a source edge are mixed.
    return {u0 / k, std::min(u0 + 1, big - 1) / k, f};
}

// A window smaller than the picture along an axis shows each output pixel as
// the average of the picture over its span: source pixel j's share is the
// length of [j, j + 1) inside [i, i + 1) * source / output.
struct Share {
    int source;
    double weight;
};
std::vector<Share> modelShares(int source, int output, int i) {
    if (output >= source) {
        const Tap t = modelTap(source, output, i);
        return {{t.a, 1 - t.f}, {t.b, t.f}};
    }
    const double scale = static_cast<double>(source) / output, from = i * scale, to = from + scale;
    std::vector<Share> shares;
    for (int j = static_cast<int>(std::floor(from)); j < to && j < source; ++j) {
        const double overlap = std::min<double>(to, j + 1) - std::max<double>(from, j);
        if (overlap > 0) shares.push_back({j, overlap / scale});
    }
    return shares;
}

double channel(std::uint32_t p, int shift) { return static_cast<double>((p >> shift) & 0xFF); }

// The picture the window should show, from the reference renderer.
std::vector<std::uint32_t> nativePicture(const plat::Screen& screen, bool blink, bool cursor) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    plat::renderScreen(screen, blink, px, w, h);
    // The cursor is drawn over the finished picture, so this must follow renderScreen. Graphics
    // mode has no cursor.
    if (screen.mode == plat::DisplayMode::Text && cursor) plat::renderCursor(screen, px.data());
    return px;
}

struct SizeCase {
    int width, height;
    Rect target;  // where the picture must go
};

// GoogleTest finds this overload by argument lookup and prints the size in place of the raw bytes
// of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class PresenterSize : public testing::TestWithParam<SizeCase> {};

// Full pictures of both modes against the model, pixel by pixel.
TEST_P(PresenterSize, FullPictureMatchesTheScaledReference) {
    const SizeCase c = GetParam();
    auto screen = std::make_unique<plat::Screen>();
    std::mt19937 rng(7);
    for (auto& p : screen->graphics.pixels) p = static_cast<std::uint8_t>(rng() % 16);
    for (auto& cell : screen->text.cells) cell = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
    screen->cursorColumn = 17;
    screen->cursorRow = 25;
    for (auto mode : {plat::DisplayMode::Graphics, plat::DisplayMode::Text}) {
        screen->mode = mode;
        const int sourceWidth = mode == plat::DisplayMode::Text ? 720 : 640;
        const int sourceHeight = mode == plat::DisplayMode::Text ? 400 : 480;
        for (bool blink : {true, false}) {
            TestSurface surface(c.width, c.height);
            FramePresenter presenter;
            const FrameInput frame{screen.get(), blink, !blink};
            const auto& rects = presenter.update(frame, surface.view());
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ(rects[0], (Rect{0, 0, c.width, c.height}));
            ASSERT_TRUE(surface.paddingIntact());

            const auto native = nativePicture(*screen, blink, !blink);
            const bool exact = c.target.w % sourceWidth == 0 && c.target.h % sourceHeight == 0;
            int wrong = 0, outside = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const std::uint32_t got = surface.at(x, y);
                    const bool inside = x >= c.target.x && x < c.target.x + c.target.w && y >= c.target.y &&
                                        y < c.target.y + c.target.h;
                    if (!inside) {
                        outside += got != 0;
                        continue;
                    }
                    const auto sx = modelShares(sourceWidth, c.target.w, x - c.target.x);
                    const auto sy = modelShares(sourceHeight, c.target.h, y - c.target.y);
                    for (int shift : {0, 8, 16}) {
                        double want = 0;
                        for (const Share& row : sy) {
                            for (const Share& column : sx) {
                                want +=
                                    channel(native[static_cast<std::size_t>(row.source * sourceWidth + column.source)],
                                            shift) *
                                    row.weight * column.weight;
                            }
                        }
                        if (std::abs(channel(got, shift) - want) > (exact ? 0.0 : 1.5)) {
                            ++wrong;
                            break;
                        }
                    }
                    wrong += (got >> 24) != 0;
                }
            }
            EXPECT_EQ(wrong, 0) << c.width << "x" << c.height
                                << (mode == plat::DisplayMode::Text ? " text" : " graphics") << " blink " << blink;
            EXPECT_EQ(outside, 0) << "the bars are black";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Present, PresenterSize,
                         testing::Values(SizeCase{640, 480, {0, 0, 640, 480}}, SizeCase{1280, 960, {0, 0, 1280, 960}},
                                         SizeCase{1000, 750, {0, 0, 1000, 750}}, SizeCase{800, 480, {80, 0, 640, 480}},
                                         SizeCase{641, 600, {0, 60, 641, 480}}, SizeCase{320, 240, {0, 0, 320, 240}},
                                         SizeCase{560, 420, {0, 0, 560, 420}}, SizeCase{200, 200, {0, 25, 200, 150}},
                                         SizeCase{1920, 1080, {240, 0, 1440, 1080}}),
                         [](const testing::TestParamInfo<SizeCase>& testCase) {
                             return std::to_string(testCase.param.width) + "x" + std::to_string(testCase.param.height);
                         });

// A random sequence of edits: after each update the surface is what a fresh
// full update shows, every rewritten pixel lies in a returned rectangle, and
// an unchanged screen rewrites nothing.
class PresenterChanges : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PresenterChanges, UpdatesOnlyWhatChangedAndEndsWhereAFullUpdateWould) {
    const auto [width, height] = GetParam();
    for (const auto look : {plat::present::Look::Sharp, plat::present::Look::Crt}) {
        SCOPED_TRACE(look == plat::present::Look::Crt ? "crt" : "sharp");
        auto screen = std::make_unique<plat::Screen>();
        std::mt19937 rng(99);
        TestSurface surface(width, height);
        FramePresenter presenter;
        presenter.setLook(look);
        FrameInput frame{screen.get(), true, true};
        presenter.update(frame, surface.view());
        for (int step = 0; step < 120; ++step) {
            const int what = static_cast<int>(rng() % 8);
            bool changes = true;
            auto& s = *screen;
            switch (what) {
                case 0: {  // a bar of any size, often tiny, or pixels all over
                    if (step % 3 == 1) {
                        for (int i = 0; i < 12; ++i) {
                            s.graphics.set(static_cast<int>(rng() % 640), static_cast<int>(rng() % 480),
                                           static_cast<std::uint8_t>(rng() % 16));
                        }
                        break;
                    }
                    const int x = static_cast<int>(rng() % 640), y = static_cast<int>(rng() % 480);
                    const int w = 1 + static_cast<int>(rng() % (step % 3 == 0 ? 300 : 4));
                    const int h = 1 + static_cast<int>(rng() % (step % 3 == 0 ? 200 : 4));
                    const auto colour = static_cast<std::uint8_t>(rng() % 16);
                    for (int yy = y; yy < std::min(480, y + h); ++yy)
                        for (int xx = x; xx < std::min(640, x + w); ++xx) s.graphics.set(xx, yy, colour);
                    break;
                }
                case 1:
                case 2:  // a few text cells, some blinking
                    for (int i = 0; i < 1 + step % 5; ++i) {
                        s.text.cells[rng() % s.text.cells.size()] = {static_cast<std::uint8_t>(rng()),
                                                                     static_cast<std::uint8_t>(rng())};
                    }
                    break;
                case 3:
                    frame.blinkVisible = !frame.blinkVisible;
                    changes = false;
                    break;
                case 4:
                    frame.cursorVisible = !frame.cursorVisible;
                    changes = false;
                    break;
                case 5:
                    s.cursorColumn = 1 + static_cast<int>(rng() % 80);
                    s.cursorRow = 1 + static_cast<int>(rng() % 25);
                    break;
                case 6:
                    if (step % 4 == 0) {
                        s.mode =
                            s.mode == plat::DisplayMode::Text ? plat::DisplayMode::Graphics : plat::DisplayMode::Text;
                    }
                    break;
                default:
                    changes = false;  // nothing at all
                    break;
            }
            if (changes) s.touch();
            const std::vector<std::uint32_t> before = surface.pixels;
            const std::vector<Rect> rects = presenter.update(frame, surface.view());
            if (what == 7) {
                EXPECT_TRUE(rects.empty()) << "step " << step;
            }

            TestSurface fresh(width, height);
            FramePresenter full;
            full.setLook(look);
            full.update(frame, fresh.view());
            ASSERT_EQ(surface.pixels, fresh.pixels) << "step " << step << " edit " << what;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (before[static_cast<std::size_t>(y * surface.pitch + x)] == surface.at(x, y)) continue;
                    bool covered = false;
                    for (const Rect& r : rects) covered |= x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                    ASSERT_TRUE(covered) << "pixel " << x << "," << y << " changed outside the rectangles at step "
                                         << step;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Present, PresenterChanges,
                         testing::Values(std::pair{640, 480}, std::pair{1280, 960}, std::pair{1000, 750},
                                         std::pair{700, 480}, std::pair{400, 300}, std::pair{1920, 1440}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& testCase) {
                             return std::to_string(testCase.param.first) + "x" + std::to_string(testCase.param.second);
                         });

// A cursor blink redraws about its cell's share of the window, at any size:
// enlarged, reduced across only (text in a 640 x 480 window) and reduced
// both ways; the rectangles hold the cell's output pixels.
TEST(Presenter, ACursorBlinkRedrawsAroundItsCell) {
    auto screen = std::make_unique<plat::Screen>();
    for (auto& cell : screen->text.cells) cell = {'#', 0x1E};
    screen->cursorColumn = 41;
    screen->cursorRow = 13;
    for (auto [w, h] : {std::pair{640, 480}, std::pair{400, 300}, std::pair{1000, 750}, std::pair{1280, 960}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestSurface surface(w, h);
        FramePresenter presenter;
        presenter.update(FrameInput{screen.get(), true, false}, surface.view());
        const std::vector<Rect> rects = presenter.update(FrameInput{screen.get(), true, true}, surface.view());
        ASSERT_FALSE(rects.empty());
        // The cell's output span, a pixel or two more each way for the blends.
        const int targetHeight = w * 3 / 4;
        const double sx = w / 720.0, sy = targetHeight / 400.0;
        const double cellW = 9 * sx + 4, cellH = 16 * sy + 4;
        long area = 0;
        for (const Rect& r : rects) area += static_cast<long>(r.w) * r.h;
        EXPECT_LE(area, static_cast<long>(cellW * cellH)) << "more than the cell's region";
        const int cx = static_cast<int>((40 * 9 + 4) * sx), cy = static_cast<int>((12 * 16 + 15) * sy);
        bool covered = false;
        for (const Rect& r : rects) covered |= cx >= r.x && cx < r.x + r.w && cy >= r.y && cy < r.y + r.h;
        EXPECT_TRUE(covered) << "the cursor's pixels";
    }
}

// Below 1x every output pixel averages what it covers: one-pixel lines of
// the picture, whichever pixel they fall on, still show in the window.
TEST(Presenter, ThinLinesStayVisibleInASmallWindow) {
    auto screen = std::make_unique<plat::Screen>();
    screen->mode = plat::DisplayMode::Graphics;
    for (int y = 0; y < 480; ++y) screen->graphics.set(101, y, 15);  // a column between two output pixels' centres
    for (int x = 0; x < 640; ++x) screen->graphics.set(x, 333, 15);
    for (auto [w, h] : {std::pair{320, 240}, std::pair{212, 159}, std::pair{500, 375}}) {
        TestSurface surface(w, h);
        FramePresenter().update(FrameInput{screen.get(), true, true}, surface.view());
        // A line shares itself out between at most two output pixels across it.
        const int column = 101 * w / 640, row = 333 * h / 480;
        auto across = [&](int x0, int y0, int dx, int dy) {
            std::uint32_t most = 0;
            for (int d = -1; d <= 1; ++d) most = std::max(most, surface.at(x0 + d * dx, y0 + d * dy) & 0xFF);
            return most;
        };
        for (int y = 0; y < h; ++y) EXPECT_GE(across(column, y, 1, 0), 0x28u) << w << "x" << h << " row " << y;
        for (int x = 0; x < w; ++x) EXPECT_GE(across(x, row, 0, 1), 0x28u) << w << "x" << h << " column " << x;
        EXPECT_EQ(surface.at(column + 3, row + 3), 0u) << "nothing beside the lines";
    }
}

// The screen is not touched at any point here, so the full redraws come from the new surface and
// from invalidate() alone.
TEST(Presenter, ANewSurfaceOrInvalidateRedrawsEverything) {
    auto screen = std::make_unique<plat::Screen>();
    TestSurface a(640, 480), b(800, 600);
    FramePresenter presenter;
    const FrameInput frame{screen.get(), true, false};
    EXPECT_EQ(presenter.update(frame, a.view()).size(), 1u);
    EXPECT_TRUE(presenter.update(frame, a.view()).empty());
    EXPECT_EQ(presenter.update(frame, b.view()), (std::vector<Rect>{{0, 0, 800, 600}}));
    presenter.invalidate();
    EXPECT_EQ(presenter.update(frame, b.view()), (std::vector<Rect>{{0, 0, 800, 600}}));
}

// ---- The CRT look ----

// At twice the picture's height and more, each picture line ends in a row at
// half brightness; below that the CRT look is the sharp one.
TEST(PresenterCrt, EachPictureLineEndsInADarkerRowAtTwiceItsHeight) {
    struct Case {
        int width, height;
        plat::DisplayMode mode;
        bool scanLines;
    };
    const Case cases[] = {
        {1280, 960, plat::DisplayMode::Graphics, true},                                                // 2x, whole
        {1440, 1080, plat::DisplayMode::Graphics, true},                                               // 2.25x
        {1440, 1080, plat::DisplayMode::Text, true},                                                   // 2.7x
        {1280, 960, plat::DisplayMode::Text, true},                                                    // 2.4x
        {640, 480, plat::DisplayMode::Graphics, false},  {1000, 750, plat::DisplayMode::Text, false},  // 1.9x
    };
    auto screen = std::make_unique<plat::Screen>();
    screen->graphics.fill(15);
    for (auto& cell : screen->text.cells) cell = {219, 0x0F};  // full blocks: all white
    for (const Case& c : cases) {
        screen->mode = c.mode;
        const int lines = c.mode == plat::DisplayMode::Text ? 400 : 480;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " of " + std::to_string(lines));
        TestSurface crt(c.width, c.height), sharp(c.width, c.height);
        FramePresenter a, b;
        a.setLook(plat::present::Look::Crt);
        a.update(FrameInput{screen.get(), true, false}, crt.view());
        b.update(FrameInput{screen.get(), true, false}, sharp.view());
        if (!c.scanLines) {
            EXPECT_EQ(crt.pixels, sharp.pixels);
            continue;
        }
        const Rect t = plat::present::fitFourByThree(c.width, c.height);
        int dark = 0;
        bool lastDark = true;  // the first row is a bright one
        for (int y = t.y; y < t.y + t.h; ++y) {
            const std::uint32_t p = crt.at(t.x + t.w / 2, y);
            ASSERT_TRUE(p == 0xFFFFFFu || p == 0x808080u) << "row " << y << ": " << std::hex << p;
            const bool isDark = p == 0x808080u;
            EXPECT_FALSE(isDark && lastDark) << "two dark rows at " << y;
            dark += isDark;
            lastDark = isDark;
        }
        EXPECT_EQ(dark, lines) << "one dark row a line";
        EXPECT_TRUE(lastDark) << "the last line has its dark row too";
    }
}

// Along a line, the output pixels at a picture pixel's edges take a little
// of the neighbour across it; the others keep their colour.
TEST(PresenterCrt, PixelEdgesAreSoftenedAlongTheLine) {
    auto screen = std::make_unique<plat::Screen>();
    screen->mode = plat::DisplayMode::Graphics;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x) screen->graphics.set(x, y, 15);
    TestSurface surface(1280, 960);
    FramePresenter presenter;
    presenter.setLook(plat::present::Look::Crt);
    presenter.update(FrameInput{screen.get(), true, false}, surface.view());
    const int y = 100;  // a bright row
    const int soft = plat::present::kEdgeSoftening;
    const auto grey = [](int level) { return static_cast<std::uint32_t>(level * 0x010101); };
    EXPECT_EQ(surface.at(600, y), 0xFFFFFFu);
    EXPECT_EQ(surface.at(638, y), 0xFFFFFFu) << "white beside white";
    EXPECT_EQ(surface.at(639, y), grey((255 * (256 - soft) + 128) >> 8)) << "white's edge towards black";
    EXPECT_EQ(surface.at(640, y), grey((255 * soft + 128) >> 8)) << "black's edge towards white";
    EXPECT_EQ(surface.at(641, y), 0u);
    EXPECT_EQ(surface.at(0, y), 0xFFFFFFu) << "the picture's edge has no neighbour";
}

// At a fractional width the softened row, enlarged by the whole factor, is
// what the last step blends from: across an edge between white and black a
// bright row goes down in steps over both pixels' ends, where the sharp look
// has at most the one column that blends the two; away from edges both looks
// are the same, and each dark row is its bright one at half brightness.
TEST(PresenterCrt, FractionalWidthsSoftenEdgesToo) {
    struct Case {
        int width, height;
        plat::DisplayMode mode;
        int edge;  // the source column where white ends
    };
    const Case cases[] = {
        {1600, 1200, plat::DisplayMode::Graphics, 320},  // 2.5x of 640x480: factor 3, then a fractional step
        {2000, 1500, plat::DisplayMode::Graphics, 317},  // 3.125x: factor 4
        {1280, 960, plat::DisplayMode::Text, 360},       // 1.78x of 720x400: factor 2
        {1920, 1440, plat::DisplayMode::Text, 360},      // 2.67x: factor 3
    };
    auto screen = std::make_unique<plat::Screen>();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) screen->graphics.set(x, y, 0);
    for (auto& cell : screen->text.cells) cell = {' ', 0x00};
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 40; ++column) screen->text.at(column, row) = {219, 0x0F};  // white blocks
    const auto level = [](std::uint32_t p) { return static_cast<int>(p & 0xFF); };
    for (const Case& c : cases) {
        screen->mode = c.mode;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) screen->graphics.set(x, y, x < c.edge ? 15 : 0);
        screen->touch();
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TestSurface crt(c.width, c.height), sharp(c.width, c.height);
        FramePresenter a, b;
        a.setLook(plat::present::Look::Crt);
        a.update(FrameInput{screen.get(), true, false}, crt.view());
        b.update(FrameInput{screen.get(), true, false}, sharp.view());
        const Rect t = plat::present::fitFourByThree(c.width, c.height);
        // A dark row a third of the way down and the bright one above it.
        int dark = t.y + t.h / 3;
        while (level(crt.at(t.x + 1, dark)) == 255) ++dark;
        const int bright = dark - 1;
        ASSERT_EQ(crt.at(t.x + 1, bright), 0xFFFFFFu);
        ASSERT_EQ(crt.at(t.x + 1, dark), 0x808080u);
        int between[2] = {0, 0};  // columns strictly between white and black: crt, sharp
        for (int x = t.x; x < t.x + t.w; ++x) {
            const std::uint32_t soft = crt.at(x, bright), plain = sharp.at(x, bright);
            ASSERT_EQ(soft, (soft & 0xFF) * 0x010101u) << "grey at " << x;
            ASSERT_EQ(crt.at(x, dark), ((soft & 0xFF) * 128 + 128) / 256 * 0x010101u) << "dark row at " << x;
            if (x > t.x) {
                EXPECT_LE(level(soft), level(crt.at(x - 1, bright))) << "white to black at " << x;
                EXPECT_LE(level(plain), level(sharp.at(x - 1, bright))) << "white to black at " << x;
            }
            between[0] += level(soft) != 0 && level(soft) != 255;
            between[1] += level(plain) != 0 && level(plain) != 255;
            const int far = std::abs((x - t.x) * (c.mode == plat::DisplayMode::Text ? 720 : 640) / t.w - c.edge);
            if (far > 2) {
                EXPECT_EQ(soft, plain) << "no edge near " << x;
            }
        }
        EXPECT_GE(between[0], 2) << "both pixels' ends softened";
        EXPECT_LE(between[1], 1) << "the sharp look only blends at the fractional step";
    }
}

// ---- What counts as a change ----

class Tracker : public testing::Test {
protected:
    std::vector<Rect> track(bool blink = true, bool cursor = true) {
        // The same vector is passed each time, so an empty result also shows that the rectangles
        // of the previous call were dropped.
        tracker.track(FrameInput{screen.get(), blink, cursor}, changed);
        return changed;
    }
    std::unique_ptr<plat::Screen> screen = std::make_unique<plat::Screen>();
    plat::present::ChangeTracker tracker;
    std::vector<Rect> changed;
};

TEST_F(Tracker, TextChangesAreTheirCellsAndTheCursorBlinkIsOneCell) {
    screen->cursorColumn = 10;
    screen->cursorRow = 3;
    EXPECT_EQ(track(), (std::vector<Rect>{{0, 0, 720, 400}})) << "the first picture is all new";
    EXPECT_TRUE(track().empty());
    screen->touch();
    EXPECT_TRUE(track().empty()) << "touched but the same";
    EXPECT_EQ(track(true, false), (std::vector<Rect>{{81, 32, 9, 16}})) << "the cursor's cell";
    EXPECT_TRUE(track(false, false).empty()) << "no cell blinks";
    screen->text.at(30, 5) = {'x', 0x8E};
    screen->touch();
    EXPECT_EQ(track(false, false), (std::vector<Rect>{{261, 64, 9, 16}}));
    EXPECT_EQ(track(true, false), (std::vector<Rect>{{261, 64, 9, 16}})) << "the blinking cell";
    // Two cells of one row make one span; the cursor moving touches its old and new cell.
    screen->text.at(2, 7) = {'a', 0x07};
    screen->text.at(5, 7) = {'b', 0x07};
    screen->touch();
    EXPECT_EQ(track(true, false), (std::vector<Rect>{{9, 96, 36, 16}}));
    screen->cursorColumn = 1;
    screen->cursorRow = 25;
    screen->touch();
    EXPECT_TRUE(track(true, false).empty()) << "a hidden cursor moving changes nothing";
    EXPECT_EQ(track(true, true), (std::vector<Rect>{{0, 384, 9, 16}}));
}

// Graphics changes are found in tiles 32 pixels wide: a rectangle covers the
// changed tiles of a band of 16 rows, from the first row changed to the last.
TEST_F(Tracker, GraphicsChangesAreTheirTiles) {
    screen->mode = plat::DisplayMode::Graphics;
    EXPECT_EQ(track(), (std::vector<Rect>{{0, 0, 640, 480}}));
    screen->graphics.set(639, 479, 3);
    screen->touch();
    EXPECT_EQ(track(), (std::vector<Rect>{{608, 479, 32, 1}}));
    screen->graphics.set(5, 20, 1);
    screen->graphics.set(60, 25, 1);
    screen->touch();
    EXPECT_EQ(track(), (std::vector<Rect>{{0, 20, 64, 6}})) << "tiles side by side share a rectangle";
    screen->graphics.set(5, 40, 1);
    screen->graphics.set(70, 41, 1);
    screen->graphics.set(200, 45, 1);
    screen->touch();
    EXPECT_EQ(track(), (std::vector<Rect>{{0, 40, 96, 2}, {192, 45, 32, 1}}))
        << "a one-tile gap is joined over, a wider one is not";
    EXPECT_TRUE(track(false, false).empty()) << "blink and cursor phases do not matter in graphics";
    // Far-apart changes in rows next to each other stay apart; a change of mode is all new.
    for (int y = 16; y < 32; ++y) {
        screen->graphics.set(0, y, 2);
        screen->graphics.set(639, y + 16, 2);
    }
    screen->touch();
    EXPECT_EQ(track(), (std::vector<Rect>{{0, 16, 32, 16}, {608, 32, 32, 16}}));
    screen->mode = plat::DisplayMode::Text;
    screen->touch();
    EXPECT_EQ(track(), (std::vector<Rect>{{0, 0, 720, 400}}));
}

}  // namespace
