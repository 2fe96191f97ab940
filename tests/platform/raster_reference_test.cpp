// Arcs and filled ellipses give exactly the pixels of a plain reference
// written apart from the rasterizer: the outline from the midpoint rule's
// definition (each decision from the ellipse's equation, not carried along),
// each arc pixel's angle from atan2, each filled row from the outline points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/screen/raster.h"

namespace {

using plat::DrawState;
using plat::Framebuffer;

namespace reference {

// A centre clamped to 2^24 is still much farther from the screen than the largest radius, 2^15,
// can reach. Clamping therefore brings no far-off shape into view.
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 24;
constexpr std::int64_t kRadiusLimit = std::int64_t{1} << 15;
std::int64_t clampCoord(std::int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

// Clips each pixel while the coordinates still have 64 bits; only values inside the screen are
// narrowed to int.
void plot(Framebuffer& fb, std::int64_t x, std::int64_t y, std::uint8_t c) {
    if (x >= 0 && x < plat::kScreenWidth && y >= 0 && y < plat::kScreenHeight)
        fb.set(static_cast<int>(x), static_cast<int>(y), c);
}

// The pattern is tied to the screen and not to the shape: y & 7 picks the row and x & 7 the bit,
// with bit 7 at the left. Clear bits are painted in colour 0, so the background does not show
// through. A span wholly beside the screen ends up with x1 > x2 and draws nothing.
void fillSpanClipped(Framebuffer& fb, const DrawState& st, std::int64_t x1, std::int64_t x2, std::int64_t y) {
    if (y < 0 || y >= plat::kScreenHeight) return;
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, plat::kScreenWidth - 1);
    const std::uint8_t bits = plat::fillPatternRows(st.fillPattern)[y & 7];
    for (std::int64_t x = x1; x <= x2; ++x)
        fb.set(static_cast<int>(x), static_cast<int>(y), ((bits >> (7 - (x & 7))) & 1) ? st.fillColor : 0);
}

// The midpoint rule as it is defined, each decision worked out afresh from
// F(X, Y) = b^2 X^2 + a^2 Y^2 - a^2 b^2 (negative inside the ellipse) rather
// than carried along: from (0, ry), while the outline is flatter than 45
// degrees (b^2 x < a^2 y at the pixel) the next column's pixel stays on the
// row if the midpoint below it, (x + 1, y - 1/2), is inside, else drops a
// row; then each next row's pixel stays in the column if the midpoint to its
// right, (x + 1/2, y - 1), is outside, else moves a column right; a last row
// on the x axis runs out to the x radius.
std::vector<std::pair<std::int64_t, std::int64_t>> quarterEllipse(std::int64_t rx, std::int64_t ry) {
    using Wide = __int128;
    const Wide a2 = Wide{rx} * rx, b2 = Wide{ry} * ry;
    // 4 F at (twiceX / 2, twiceY / 2).
    auto fourF = [&](std::int64_t twiceX, std::int64_t twiceY) {
        return b2 * twiceX * twiceX + a2 * twiceY * twiceY - 4 * a2 * b2;
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> pts;
    std::int64_t x = 0, y = ry;
    while (b2 * x < a2 * y) {
        pts.emplace_back(x, y);
        if (fourF(2 * x + 2, 2 * y - 1) >= 0) --y;
        ++x;
    }
    while (y >= 0) {
        pts.emplace_back(x, y);
        if (fourF(2 * x + 1, 2 * y - 2) <= 0) ++x;
        --y;
    }
    for (std::int64_t xe = pts.back().first + 1; xe <= rx && pts.back().second == 0; ++xe) pts.emplace_back(xe, 0);
    return pts;
}

template <typename F>
void forEllipsePoint(std::int64_t rx, std::int64_t ry, F&& f) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    // With a zero radius the ellipse is a line along one axis, or the single centre point if both
    // are zero. The second loop leaves out 0 because the first has already given the centre.
    if (rx == 0 || ry == 0) {
        for (std::int64_t i = -rx; i <= rx; ++i) f(i, std::int64_t{0});
        for (std::int64_t j = -ry; j <= ry; ++j)
            if (j != 0) f(std::int64_t{0}, j);
        return;
    }
    for (auto [px, py] : quarterEllipse(rx, ry)) {
        // One quarter point is mirrored into the other three. The tests against zero keep points
        // on an axis from being given twice.
        f(px, py);
        if (px != 0) f(-px, py);
        if (py != 0) f(px, -py);
        if (px != 0 && py != 0) f(-px, -py);
    }
}

// The remainder of a negative number is negative in C++, so 360 is added before the second one:
// -90 becomes 270, and both 360 and -720 become 0.
int normaliseDegrees(int deg) { return ((deg % 360) + 360) % 360; }

void ellipseArc(Framebuffer& fb, const DrawState& st, int cx, int cy, int startDeg, int endDeg, int rx, int ry) {
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const std::int64_t a = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(rx)), kRadiusLimit);
    const std::int64_t b = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(ry)), kRadiusLimit);
    constexpr double kPi = 3.14159265358979323846;
    // The angles are compared as given. 90 to 90 is a single pixel, while 0 to 360 goes on,
    // becomes equal only after normalising and draws the full ellipse.
    if (startDeg == endDeg) {
        const double t = normaliseDegrees(startDeg) * kPi / 180.0;
        plot(fb, x0 + std::llround(static_cast<double>(a) * std::cos(t)),
             y0 - std::llround(static_cast<double>(b) * std::sin(t)), st.color);
        return;
    }
    const int s = normaliseDegrees(startDeg), e = normaliseDegrees(endDeg);
    const bool full = s == e;
    forEllipsePoint(a, b, [&](std::int64_t px, std::int64_t py) {
        if (!full) {
            // A zero radius as a factor would wipe out the coordinate that tells the direction, so
            // a flat shape uses its plain coordinates.
            const bool flat = a == 0 || b == 0;
            // Scaling by the opposite radius gives the angle t of (a cos t, b sin t), not the
            // angle seen on the screen. With a = 20 and b = 10 the point (14, 7) gives 140 and
            // 140, which is 45 degrees.
            const double ys = static_cast<double>(py) * (flat ? 1.0 : static_cast<double>(a));
            const double xs = static_cast<double>(px) * (flat ? 1.0 : static_cast<double>(b));
            double t = std::atan2(ys, xs) * 180.0 / kPi;
            if (t < 0) t += 360.0;
            constexpr double kEps = 1e-9;
            // A start above the end means that the arc passes through 0: 270 to 90 takes angles
            // from 270 up or up to 90. The small margin keeps pixels that fall exactly on an end
            // despite rounding.
            const bool in = s < e ? (t >= s - kEps && t <= e + kEps) : (t >= s - kEps || t <= e + kEps);
            if (!in) return;
        }
        // Angles run counterclockwise with y upwards, while screen rows grow downwards, hence the
        // minus.
        plot(fb, x0 + px, y0 - py, st.color);
    });
}

void fillEllipse(Framebuffer& fb, const DrawState& st, int cx, int cy, int rx, int ry) {
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const std::int64_t a = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(rx)), kRadiusLimit);
    const std::int64_t b = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(ry)), kRadiusLimit);
    // Holds the widest outline point for each distance from the centre row; -1 marks a row without
    // one.
    std::vector<std::int64_t> halfWidth(static_cast<std::size_t>(b) + 1, -1);
    // Only the upper half is collected, because the row below the centre at the same distance has
    // the same width.
    forEllipsePoint(a, b, [&](std::int64_t px, std::int64_t py) {
        if (py >= 0)
            halfWidth[static_cast<std::size_t>(py)] = std::max(halfWidth[static_cast<std::size_t>(py)], std::abs(px));
    });
    for (std::int64_t j = 0; j <= b; ++j) {
        const std::int64_t w = halfWidth[static_cast<std::size_t>(j)];
        if (w < 0) continue;
        fillSpanClipped(fb, st, x0 - w, x0 + w, y0 - j);
        // The centre row is its own mirror image and is filled once.
        if (j != 0) fillSpanClipped(fb, st, x0 - w, x0 + w, y0 + j);
    }
    // The outline comes last, so that the fill does not cover its pixels.
    forEllipsePoint(a, b, [&](std::int64_t px, std::int64_t py) { plot(fb, x0 + px, y0 - py, st.color); });
}

}  // namespace reference

// Mostly small shapes near the screen, now and then huge or far off ones.
struct RandomShape {
    // Radii may be slightly negative and angles may lie well outside 0 to 359, so the clean-up of
    // the arguments is compared too.
    int x, y, rx, ry, start, end;
};

RandomShape randomShape(std::mt19937& rng, int i) {
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RandomShape s{};
    s.x = uniform(-100, 740);
    s.y = uniform(-100, 580);
    // 128 is where the rasterizer's walk leaves 32-bit arithmetic.
    const int big = i % 50 == 0 ? 32767 : i % 7 == 0 ? 700 : i % 5 == 0 ? 130 : 80;
    s.rx = uniform(i % 11 == 0 ? -5 : 0, big);
    s.ry = i % 13 == 0 ? 0 : uniform(0, big);
    if (i % 17 == 0) s.rx = 0;
    // Whole multiples of 45 degrees are where pixels fall exactly on an end.
    s.start = i % 3 == 0 ? 45 * uniform(-8, 8) : uniform(-720, 720);
    s.end = i % 4 == 0 ? 45 * uniform(-8, 8) : uniform(-720, 720);
    if (i % 29 == 0) s.end = s.start;
    return s;
}

TEST(RasterReference, ArcsAndFilledEllipsesMatchTheReferenceOnRandomShapes) {
    auto got = std::make_unique<Framebuffer>(), want = std::make_unique<Framebuffer>();
    std::mt19937 rng(2024);
    const std::uint16_t patterns[] = {plat::kSolidFill, plat::kThickBackSlashFill, plat::kCloseDotFill,
                                      plat::kEmptyFill};
    for (int i = 0; i < 1500; ++i) {
        const RandomShape s = randomShape(rng, i);
        DrawState st;
        // The colour runs from 1 to 15 and is never 0, so each outline pixel differs from a
        // cleared background.
        st.color = static_cast<std::uint8_t>(1 + i % 15);
        st.fillColor = static_cast<std::uint8_t>(15 - i % 15);
        // The patterns change in steps of 4 and the filled ellipses come every 3 shapes, so these
        // meet all four patterns in turn.
        st.fillPattern = patterns[i % 4];
        plat::rasterEllipseArc(*got, st, s.x, s.y, s.start, s.end, s.rx, s.ry);
        reference::ellipseArc(*want, st, s.x, s.y, s.start, s.end, s.rx, s.ry);
        // Both pictures keep the earlier shapes, and the whole screen is compared after each
        // drawing. The test stops at the first difference, so the shape in the message is the one
        // that caused it.
        ASSERT_EQ(std::memcmp(got->pixels.data(), want->pixels.data(), got->pixels.size()), 0)
            << "arc " << i << " at " << s.x << "," << s.y << " radii " << s.rx << "," << s.ry << " from " << s.start
            << " to " << s.end;
        if (i % 3 == 0) {
            plat::rasterFillEllipse(*got, st, s.x, s.y, s.rx, s.ry);
            reference::fillEllipse(*want, st, s.x, s.y, s.rx, s.ry);
            ASSERT_EQ(std::memcmp(got->pixels.data(), want->pixels.data(), got->pixels.size()), 0)
                << "filled ellipse " << i << " at " << s.x << "," << s.y << " radii " << s.rx << "," << s.ry;
        }
        // Clearing both now and then keeps old shapes from covering so much that a wrong pixel
        // would fall on its own colour.
        if (i % 40 == 0) {
            got->fill(0);
            want->fill(0);
        }
    }
}

// Every pair of radii from 0 to 72 and the largest that fit, on the screen,
// where the rows are written as whole runs: each run length and its odd or
// even start give the reference's pixels, in each fill pattern.
TEST(RasterReference, FilledEllipsesOnTheScreenMatchTheReferenceForEveryRadius) {
    auto got = std::make_unique<Framebuffer>(), want = std::make_unique<Framebuffer>();
    std::vector<int> radii;
    for (int r = 0; r <= 72; ++r) radii.push_back(r);
    for (int r : {127, 128, 129, 200, 238}) radii.push_back(r);
    const std::uint16_t patterns[] = {plat::kSolidFill, plat::kThickBackSlashFill, plat::kCloseDotFill,
                                      plat::kEmptyFill};
    const std::pair<int, int> centres[] = {{320, 240}, {317, 239}};
    int i = 0;
    for (const auto& [x, y] : centres) {
        for (int rx : radii) {
            for (int ry : radii) {
                DrawState st;
                st.color = static_cast<std::uint8_t>(1 + i % 15);
                st.fillColor = static_cast<std::uint8_t>(15 - i % 15);
                st.fillPattern = patterns[i % 4];
                ++i;
                plat::rasterFillEllipse(*got, st, x, y, rx, ry);
                reference::fillEllipse(*want, st, x, y, rx, ry);
                // The rows the ellipse covers and one beyond each end, then
                // cleared; a stray pixel elsewhere stays for the last check.
                const std::size_t from = static_cast<std::size_t>(y - ry - 1) * plat::kScreenWidth;
                const std::size_t count = static_cast<std::size_t>(2 * ry + 3) * plat::kScreenWidth;
                ASSERT_EQ(std::memcmp(got->pixels.data() + from, want->pixels.data() + from, count), 0)
                    << "filled ellipse at " << x << "," << y << " radii " << rx << "," << ry << " pattern "
                    << st.fillPattern;
                std::memset(got->pixels.data() + from, 0, count);
                std::memset(want->pixels.data() + from, 0, count);
            }
        }
    }
    EXPECT_EQ(std::memcmp(got->pixels.data(), want->pixels.data(), got->pixels.size()), 0);
}

}  // namespace
