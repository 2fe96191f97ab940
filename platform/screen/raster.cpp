#include "platform/screen/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/fonts/fonts.h"

namespace plat {
namespace {

constexpr int kMaxX = kScreenWidth - 1;
constexpr int kMaxY = kScreenHeight - 1;

// Coordinates come from 16-bit values; anything wider is pulled in to a range
// where every product below still fits in 64 bits.
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 24;
constexpr std::int64_t kRadiusLimit = std::int64_t{1} << 15;
std::int64_t clampCoord(std::int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

constexpr std::uint8_t kSolidRows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kEmptyRows[8] = {0, 0, 0, 0, 0, 0, 0, 0};
// A thick "\" diagonal: each row is the one above shifted one pixel right.
constexpr std::uint8_t kThickBackSlashRows[8] = {0x07, 0x83, 0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E};
constexpr std::uint8_t kCloseDotRows[8] = {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00};

inline void plot(Framebuffer& fb, std::int64_t x, std::int64_t y, std::uint8_t c) {
    if (x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY) fb.set(static_cast<int>(x), static_cast<int>(y), c);
}

// Floor and ceiling of n / d for d > 0.
std::int64_t floorDiv(std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
std::int64_t ceilDiv(std::int64_t n, std::int64_t d) { return -floorDiv(-n, d); }

// One horizontal run [x1, x2] of row y in the fill pattern (already clipped).
void fillSpan(Framebuffer& fb, const DrawState& st, int x1, int x2, int y) {
    std::uint8_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth;
    const std::uint8_t bits = fillPatternRows(st.fillPattern)[y & 7];
    if (bits == 0xFF) {
        std::memset(row + x1, st.fillColor, static_cast<std::size_t>(x2 - x1 + 1));
        return;
    }
    for (int x = x1; x <= x2; ++x) row[x] = ((bits >> (7 - (x & 7))) & 1) ? st.fillColor : 0;
}

// Clipped run of row y from x1 to x2 (any values, x1 <= x2) in the fill pattern.
void fillSpanClipped(Framebuffer& fb, const DrawState& st, std::int64_t x1, std::int64_t x2, std::int64_t y) {
    if (y < 0 || y > kMaxY) return;
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, kMaxX);
    if (x1 > x2) return;
    fillSpan(fb, st, static_cast<int>(x1), static_cast<int>(x2), static_cast<int>(y));
}

// Clipped run of row y from x1 to x2 (any values, x1 <= x2) in colour c.
void solidRunClipped(Framebuffer& fb, std::int64_t x1, std::int64_t x2, std::int64_t y, std::uint8_t c) {
    if (y < 0 || y > kMaxY) return;
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, kMaxX);
    if (x1 > x2) return;
    std::memset(fb.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + x1, c,
                static_cast<std::size_t>(x2 - x1 + 1));
}

// Calls f(x, y) for the outline points of the quarter ellipse with x >= 0,
// y >= 0 (y upwards here), from (0, ry) to (rx, 0), each next to the one
// before (8-connected), by the midpoint algorithm. rx, ry > 0.
template <typename Wide, typename F>
void forQuarterEllipseIn(int rx, int ry, F&& f) {
    const Wide a2 = Wide{rx} * rx, b2 = Wide{ry} * ry;
    int x = 0, y = ry;
    // Decision values are f(x, y) = b2 x^2 + a2 y^2 - a2 b2 at the midpoint
    // between the two candidate pixels, times 4 to stay integral.
    Wide d = 4 * b2 - 4 * a2 * ry + a2;  // f(1, ry - 1/2)
    while (b2 * x < a2 * y) {            // slope above -1: step in x
        f(x, y);
        ++x;
        if (d < 0) {
            d += 4 * b2 * (2 * x + 1);
        } else {
            --y;
            d += 4 * b2 * (2 * x + 1) - 8 * a2 * y;
        }
    }
    // f(x + 1/2, y - 1)
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    int lastX = x, lastY = y;
    while (y >= 0) {  // slope below -1: step in y
        f(x, y);
        lastX = x;
        lastY = y;
        --y;
        if (d > 0) {
            d += 4 * a2 - 8 * a2 * y;
        } else {
            ++x;
            d += 8 * b2 * x + 4 * a2 - 8 * a2 * y;
        }
    }
    // Very flat ellipses leave the last row short of the x radius.
    if (lastY == 0)
        for (int xe = lastX + 1; xe <= rx; ++xe) f(xe, 0);
}

template <typename F>
void forQuarterEllipse(int rx, int ry, F&& f) {
    // The largest decision terms are about 4 a2 b2 (8 a2 b2 at most): 32 bits
    // hold them for radii up to 2^7, 64 bits up to 2^13; 16-bit radii need more.
    constexpr int kNarrowRadius = 1 << 7;
    constexpr int kWideRadius = 1 << 13;
    if (rx <= kNarrowRadius && ry <= kNarrowRadius) {
        forQuarterEllipseIn<std::int32_t>(rx, ry, f);
    } else if (rx <= kWideRadius && ry <= kWideRadius) {
        forQuarterEllipseIn<std::int64_t>(rx, ry, f);
    } else {
        forQuarterEllipseIn<__int128>(rx, ry, f);
    }
}

// The outline pixels of an ellipse as offsets from its centre, y upwards, all
// four quarters; degenerate radii give a line or a point. Radii are >= 0.
template <typename F>
void forEllipsePoint(int rx, int ry, F&& f) {
    if (rx == 0 || ry == 0) {
        for (int i = -rx; i <= rx; ++i) f(i, 0);
        for (int j = -ry; j <= ry; ++j)
            if (j != 0) f(0, j);
        return;
    }
    forQuarterEllipse(rx, ry, [&](int px, int py) {
        f(px, py);
        if (px != 0) f(-px, py);
        if (py != 0) f(px, -py);
        if (px != 0 && py != 0) f(-px, -py);
    });
}

// Whether the box of half-widths rx, ry around (x0, y0) lies on the screen,
// so that nothing drawn in it needs clipping.
bool boxOnScreen(std::int64_t x0, std::int64_t y0, std::int64_t rx, std::int64_t ry) {
    return x0 - rx >= 0 && x0 + rx <= kMaxX && y0 - ry >= 0 && y0 + ry <= kMaxY;
}

// Hands draw() a pixel writer taking offsets (dx, dy) from (x0, y0), dy
// counted downwards: an unclipped one when the box of half-widths rx, ry is
// on the screen, a clipped one otherwise.
template <typename Draw>
void withPen(Framebuffer& fb, std::int64_t x0, std::int64_t y0, std::int64_t rx, std::int64_t ry, std::uint8_t c,
             Draw&& draw) {
    if (boxOnScreen(x0, y0, rx, ry)) {
        std::uint8_t* origin = fb.pixels.data() + static_cast<int>(y0) * kScreenWidth + static_cast<int>(x0);
        draw([origin, c](int dx, int dy) { origin[dy * kScreenWidth + dx] = c; });
    } else {
        draw([&fb, x0, y0, c](int dx, int dy) { plot(fb, x0 + dx, y0 + dy, c); });
    }
}

// A direction in the plane, compared by its angle counter-clockwise from the
// positive x axis, 0 <= angle < 360 degrees.
struct Direction {
    double x, y;
    // 0 for angles in [0, 180), 1 for [180, 360); the null vector counts as angle 0.
    int half() const { return (y > 0 || (y == 0 && x >= 0)) ? 0 : 1; }
};

// Whether direction v has a smaller angle than d.
inline bool angleBelow(const Direction& v, const Direction& d) {
    const int hv = v.half(), hd = d.half();
    if (hv != hd) return hv < hd;
    if (v.x == 0 && v.y == 0) return !(d.x == 0 && d.y == 0) && !(d.y == 0 && d.x > 0);
    return v.x * d.y - v.y * d.x > 0;
}

// The direction of a whole number of degrees, 0-359: exact on the multiples
// of 45 (where pixels lie exactly on the boundary), else to double precision.
Direction directionOf(int deg) {
    constexpr double kPi = 3.14159265358979323846;
    if (deg % 45 == 0) {
        constexpr int kX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
        constexpr int kY[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        const int octant = deg / 45;  // exact: deg is a multiple of 45
        return {static_cast<double>(kX[octant]), static_cast<double>(kY[octant])};
    }
    const double t = deg * kPi / 180.0;
    return {std::cos(t), std::sin(t)};
}

// Angles are mostly 0-359 already; only others pay for the divisions.
int normaliseDegrees(int deg) {
    if (deg >= 0 && deg < 360) return deg;
    return ((deg % 360) + 360) % 360;
}

}  // namespace

const std::uint8_t* fillPatternRows(std::uint16_t pattern) {
    switch (pattern) {
        case kEmptyFill:
            return kEmptyRows;
        case kThickBackSlashFill:
            return kThickBackSlashRows;
        case kCloseDotFill:
            return kCloseDotRows;
        default:
            return kSolidRows;
    }
}

void rasterPixel(Framebuffer& fb, int x, int y, std::uint8_t c) { plot(fb, x, y, c); }

void rasterBar(Framebuffer& fb, const DrawState& st, int x1, int y1, int x2, int y2) {
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kMaxX);
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kMaxY);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) fillSpan(fb, st, left, right, y);
}

void rasterLine(Framebuffer& fb, const DrawState& st, int x1in, int y1in, int x2in, int y2in) {
    std::int64_t x1 = clampCoord(x1in), y1 = clampCoord(y1in), x2 = clampCoord(x2in), y2 = clampCoord(y2in);
    // Work along the major axis u (the one with the larger extent), minor axis v.
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    std::int64_t u1 = steep ? y1 : x1, v1 = steep ? x1 : y1, u2 = steep ? y2 : x2, v2 = steep ? x2 : y2;
    // Always walk towards growing u, so a line and its reverse are the same pixels.
    if (u1 > u2) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    const std::int64_t du = u2 - u1, dv = std::abs(v2 - v1), sv = v2 >= v1 ? 1 : -1;
    const std::int64_t uMax = steep ? kMaxY : kMaxX, vMax = steep ? kMaxX : kMaxY;
    if (du == 0) {
        plot(fb, x1, y1, st.color);
        return;
    }
    // Step i (0..du) is at u1 + i with minor offset m(i) = floor((2 i dv + du) / (2 du)):
    // the minor coordinate rounded to the nearest, halves away from the start.
    std::int64_t iLo = std::max<std::int64_t>(0, -u1), iHi = std::min(du, uMax - u1);
    // Keep v1 + sv * m(i) within 0..vMax: m(i) in [mLo, mHi].
    const std::int64_t mLo = sv > 0 ? -v1 : v1 - vMax, mHi = sv > 0 ? vMax - v1 : v1;
    if (mHi < 0 || mLo > dv) return;
    if (dv > 0) {
        // m(i) >= k  <=>  i >= (2 k du - du) / (2 dv)
        if (mLo > 0) iLo = std::max(iLo, ceilDiv(2 * mLo * du - du, 2 * dv));
        if (mHi < dv) iHi = std::min(iHi, ceilDiv(2 * (mHi + 1) * du - du, 2 * dv) - 1);
    }
    if (iLo > iHi) return;
    const std::int64_t twoDu = 2 * du, twoDv = 2 * dv;
    std::int64_t num = 2 * iLo * dv + du;
    std::int64_t m = num / twoDu, rem = num % twoDu;
    for (std::int64_t i = iLo; i <= iHi; ++i) {
        const std::int64_t u = u1 + i, v = v1 + sv * m;
        if (steep) {
            plot(fb, v, u, st.color);
        } else {
            plot(fb, u, v, st.color);
        }
        rem += twoDv;
        if (rem >= twoDu) {
            rem -= twoDu;
            ++m;
        }
    }
}

void rasterCircle(Framebuffer& fb, const DrawState& st, int cx, int cy, int r) {
    if (r < 0) return;
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const int rr = static_cast<int>(std::min<std::int64_t>(r, kRadiusLimit));
    // A circle wholly beside the screen draws nothing.
    if (x0 + rr < 0 || x0 - rr > kMaxX || y0 + rr < 0 || y0 - rr > kMaxY) return;
    withPen(fb, x0, y0, rr, rr, st.color, [rr](auto put) {
        int x = 0, y = rr, d = 1 - rr;
        while (x <= y) {
            put(x, y);
            put(-x, y);
            put(x, -y);
            put(-x, -y);
            put(y, x);
            put(-y, x);
            put(y, -x);
            put(-y, -x);
            if (d < 0) {
                d += 2 * x + 3;
            } else {
                d += 2 * (x - y) + 5;
                --y;
            }
            ++x;
        }
    });
}

namespace {

struct QuarterPoint {
    int x, y;
};

// One quarter of an ellipse mirrored into a quadrant: walk points lo..hi-1,
// with their angles between degLo and degHi (an end marked open is not
// reached). Along the walk the angle changes monotonically.
struct Quadrant {
    int sx, sy;
    int lo, hi;
    int degLo, degHi;
    bool loOpen, hiOpen;
};

enum class Coverage { None, All, Part };

// How much of a quadrant the sweep from s to e (0-359, s != e, wrapping
// through 360 when e < s) covers, judged on whole degrees alone.
[[gnu::always_inline]] inline Coverage coverageOf(const Quadrant& q, int s, int e) {
    auto meetsFrom = [&](int from) { return q.degHi > from || (q.degHi == from && !q.hiOpen); };  // reaches [from, ..
    auto meetsTo = [&](int to) { return q.degLo < to || (q.degLo == to && !q.loOpen); };          // reaches .., to]
    if (s < e) {
        if (q.degLo >= s && q.degHi <= e) return Coverage::All;
        return meetsFrom(s) && meetsTo(e) ? Coverage::Part : Coverage::None;
    }
    if (q.degLo >= s || q.degHi <= e) return Coverage::All;
    return meetsFrom(s) || meetsTo(e) ? Coverage::Part : Coverage::None;
}

// The part [first, last) of lo..hi-1 where a test that holds on a prefix or
// a suffix of it holds, found by bisection.
template <typename Test>
std::pair<int, int> holdingRange(int lo, int hi, Test&& test) {
    const bool atLo = test(lo);
    if (atLo == test(hi - 1)) return atLo ? std::pair{lo, hi} : std::pair{lo, lo};
    int l = lo + 1, h = hi - 1;  // the first index where the test changes lies in (lo, hi - 1]
    while (l < h) {
        const int mid = l + (h - l) / 2;
        if (test(mid) == atLo) {
            l = mid + 1;
        } else {
            h = mid;
        }
    }
    return atLo ? std::pair{lo, l} : std::pair{l, hi};
}

// The arc of a proper ellipse (a, b > 0) quadrant by quadrant: quadrants the
// sweep covers whole are drawn without a look at any angle, those it misses
// are skipped, and in the others the sweep's ends are found by bisection
// along the walk, whose angles are monotonic there. put(dx, dy), dy downwards.
template <typename Put>
void arcOfWalk(const QuarterPoint* walk, int n, int a, int b, int s, int e, Put&& put) {
    // Only the first point lies on the y axis; the points on the x axis end the walk.
    int m = n;
    while (m > 0 && walk[m - 1].y == 0) --m;
    // Each outline point once: the axis points belong to the quadrant that
    // draws them when the whole ellipse is drawn.
    const Quadrant quadrants[4] = {{1, 1, 0, n, 0, 90, false, false},
                                   {-1, 1, 1, n, 90, 180, true, false},
                                   {-1, -1, 1, m, 180, 270, true, true},
                                   {1, -1, 0, m, 270, 360, false, true}};
    Direction from{}, to{};
    bool directionsKnown = false;
    for (const Quadrant& q : quadrants) {
        if (q.lo >= q.hi) continue;
        auto drawRange = [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                const QuarterPoint p = walk[i];
                put(q.sx * p.x, -q.sy * p.y);
            }
        };
        const Coverage coverage = coverageOf(q, s, e);
        if (coverage == Coverage::None) continue;
        if (coverage == Coverage::All) {
            drawRange(q.lo, q.hi);
            continue;
        }
        if (!directionsKnown) {
            from = directionOf(s);
            to = directionOf(e);
            directionsKnown = true;
        }
        // The angle of the ellipse parameter at a pixel: (px, py) = (a cos t, b sin t).
        auto direction = [&](int i) {
            const QuarterPoint p = walk[i];
            return Direction{static_cast<double>(q.sx * p.x) * b, static_cast<double>(q.sy * p.y) * a};
        };
        const auto [s0, s1] = holdingRange(q.lo, q.hi, [&](int i) { return !angleBelow(direction(i), from); });
        const auto [e0, e1] = holdingRange(q.lo, q.hi, [&](int i) { return !angleBelow(to, direction(i)); });
        if (s < e) {
            drawRange(std::max(s0, e0), std::min(s1, e1));
        } else {
            drawRange(s0, s1);  // the two may overlap: the pixels are the same
            drawRange(e0, e1);
        }
    }
}

// When every quadrant is drawn whole or not at all the walk is drawn as it
// goes; otherwise it is kept (on the stack for all but huge ellipses).
template <typename Put>
void arcByQuadrants(int a, int b, int s, int e, Put&& put) {
    const Quadrant bounds[4] = {{1, 1, 0, 0, 0, 90, false, false},
                                {-1, 1, 0, 0, 90, 180, true, false},
                                {-1, -1, 0, 0, 180, 270, true, true},
                                {1, -1, 0, 0, 270, 360, false, true}};
    bool whole[4];
    bool anyPart = false;
    for (int q = 0; q < 4; ++q) {
        const Coverage c = coverageOf(bounds[q], s, e);
        whole[q] = c == Coverage::All;
        anyPart = anyPart || c == Coverage::Part;
    }
    if (!anyPart) {
        forQuarterEllipse(a, b, [&](int x, int y) {
            if (whole[0]) put(x, -y);
            if (whole[1] && x != 0) put(-x, -y);
            if (whole[2] && x != 0 && y != 0) put(-x, y);
            if (whole[3] && y != 0) put(x, y);
        });
        return;
    }
    constexpr int kStackPoints = 1024;
    if (a + b < kStackPoints) {  // a quarter has at most a + b + 1 points
        std::array<QuarterPoint, kStackPoints> walk;
        int n = 0;
        forQuarterEllipse(a, b, [&](int x, int y) { walk[static_cast<std::size_t>(n++)] = {x, y}; });
        arcOfWalk(walk.data(), n, a, b, s, e, put);
    } else {
        std::vector<QuarterPoint> walk;
        forQuarterEllipse(a, b, [&](int x, int y) { walk.push_back({x, y}); });
        arcOfWalk(walk.data(), static_cast<int>(walk.size()), a, b, s, e, put);
    }
}

}  // namespace

void rasterEllipseArc(Framebuffer& fb, const DrawState& st, int cx, int cy, int startDeg, int endDeg, int rx, int ry) {
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const int a = static_cast<int>(std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(rx)), kRadiusLimit));
    const int b = static_cast<int>(std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(ry)), kRadiusLimit));
    constexpr double kPi = 3.14159265358979323846;
    if (startDeg == endDeg) {  // an empty sweep: just the point at that angle
        const double t = normaliseDegrees(startDeg) * kPi / 180.0;
        plot(fb, x0 + std::llround(static_cast<double>(a) * std::cos(t)),
             y0 - std::llround(static_cast<double>(b) * std::sin(t)), st.color);
        return;
    }
    const int s = normaliseDegrees(startDeg), e = normaliseDegrees(endDeg);
    // Both ends of the sweep are included; 0 to 360 and the like are the whole ellipse.
    withPen(fb, x0, y0, a, b, st.color, [&](auto put) {
        if (s == e) {
            forEllipsePoint(a, b, [&](int px, int py) { put(px, -py); });
        } else if (a == 0 || b == 0) {
            // A flat ellipse (a line) takes the plain angle of each pixel.
            const Direction from = directionOf(s), to = directionOf(e);
            forEllipsePoint(a, b, [&](int px, int py) {
                const Direction v{static_cast<double>(px), static_cast<double>(py)};
                const bool afterStart = !angleBelow(v, from), beforeEnd = !angleBelow(to, v);
                if (s < e ? afterStart && beforeEnd : afterStart || beforeEnd) put(px, -py);
            });
        } else {
            arcByQuadrants(a, b, s, e, put);
        }
    });
}

namespace {

// Calls row(j, first, last) for the rows j = b down to 0 of the quarter
// ellipse's outline (y upwards), whose points on row j run from x = first to
// x = last: the walk gives a row's points one after another, x growing.
template <typename Row>
void forQuarterEllipseRows(int a, int b, Row&& row) {
    int current = b, first = 0, last = 0;
    forQuarterEllipse(a, b, [&](int px, int py) {
        if (py != current) {
            row(current, first, last);
            current = py;
            first = px;
        }
        last = px;
    });
    row(current, first, last);
}

// Rows of a filled ellipse: each filled out to its outermost outline pixel,
// with the outline over the fill as a run on each side. Clip is false only
// when the whole ellipse is on the screen.
template <bool Clip>
struct EllipseRows {
    Framebuffer& fb;
    const DrawState& st;
    std::int64_t x0, y0;

    void fill(std::int64_t x1, std::int64_t x2, std::int64_t y) const {
        if constexpr (Clip) {
            fillSpanClipped(fb, st, x1, x2, y);
        } else {
            fillSpan(fb, st, static_cast<int>(x1), static_cast<int>(x2), static_cast<int>(y));
        }
    }
    void outline(std::int64_t x1, std::int64_t x2, std::int64_t y) const {
        if constexpr (Clip) {
            solidRunClipped(fb, x1, x2, y, st.color);
        } else {
            std::memset(fb.pixels.data() + static_cast<int>(y) * kScreenWidth + static_cast<int>(x1), st.color,
                        static_cast<std::size_t>(x2 - x1 + 1));
        }
    }
    // Row j above and below the centre, filled to half-width w.
    void fillRows(int j, int w) const {
        fill(x0 - w, x0 + w, y0 - j);
        if (j != 0) fill(x0 - w, x0 + w, y0 + j);
    }
    // Row j, whose outline points on the right run from x0 + first to x0 + last:
    // the outline's colour across the row, the fill inside its inner ends.
    void finishRow(int j, int first, int last) const {
        for (std::int64_t y : {y0 - j, y0 + j}) {
            outline(x0 - last, x0 + last, y);
            if (first > 0) fill(x0 - first + 1, x0 + first - 1, y);
            if (j == 0) break;
        }
    }
    void draw(int a, int b) const {
        if (a == 0 || b == 0) {
            fillRows(0, a);
            for (int j = 1; j <= b; ++j) fillRows(j, 0);
            forEllipsePoint(a, b, [&](int px, int py) { plot(fb, x0 + px, y0 - py, st.color); });
            return;
        }
        forQuarterEllipseRows(a, b, [&](int j, int first, int last) { finishRow(j, first, last); });
    }
};

// n bytes at p set to the byte repeated in v (n >= 1): a few overlapping
// stores of 16, 8 or 4 bytes or single bytes, inline, as the runs of a shape
// are short.
[[gnu::always_inline]] inline void fillBytes(std::uint8_t* p, int n, const std::array<std::uint8_t, 16>& v) {
    if (n >= 16) {
        std::uint8_t* const last = p + n - 16;
        for (; p < last; p += 16) std::memcpy(p, v.data(), 16);
        std::memcpy(last, v.data(), 16);
    } else if (n >= 8) {
        std::memcpy(p, v.data(), 8);
        std::memcpy(p + n - 8, v.data(), 8);
    } else if (n >= 4) {
        std::memcpy(p, v.data(), 4);
        std::memcpy(p + n - 4, v.data(), 4);
    } else {
        p[0] = v[0];
        p[n - 1] = v[0];
        p[n / 2] = v[0];
    }
}

// A proper ellipse (a, b > 0) wholly on the screen: the walk notes each
// row's outline run, then each row above the centre and its mirror below are
// drawn together, the outline's run on each side and the fill between them.
void fillEllipseOnScreen(Framebuffer& fb, const DrawState& st, int x0, int y0, int a, int b) {
    constexpr int kMaxRows = kScreenHeight / 2;
    std::array<int, kMaxRows> firsts, lasts;  // the right run of row j: firsts[j]..lasts[j]
    forQuarterEllipseRows(a, b, [&](int j, int f, int l) {
        firsts[static_cast<std::size_t>(j)] = f;
        lasts[static_cast<std::size_t>(j)] = l;
    });
    const std::uint8_t* patternRows = fillPatternRows(st.fillPattern);
    const bool solid = patternRows == fillPatternRows(kSolidFill);  // unknown patterns fill solid too
    const std::uint8_t fillColour = st.fillColor;
    std::array<std::uint8_t, 16> outline, fill;
    outline.fill(st.color);
    fill.fill(fillColour);
    std::uint8_t* const centre = fb.pixels.data() + y0 * kScreenWidth + x0;
    for (int j = 0; j <= b; ++j) {
        const int f = firsts[static_cast<std::size_t>(j)], l = lasts[static_cast<std::size_t>(j)];
        std::uint8_t* const up = centre - j * kScreenWidth;
        std::uint8_t* const down = centre + j * kScreenWidth;  // the same row as up for j = 0
        if (f == 0) {
            // The outline across the whole row.
            fillBytes(up - l, 2 * l + 1, outline);
            fillBytes(down - l, 2 * l + 1, outline);
            continue;
        }
        const int side = l - f + 1;
        fillBytes(up - l, side, outline);
        fillBytes(up + f, side, outline);
        fillBytes(down - l, side, outline);
        fillBytes(down + f, side, outline);
        if (solid) {
            fillBytes(up - f + 1, 2 * f - 1, fill);
            fillBytes(down - f + 1, 2 * f - 1, fill);
            continue;
        }
        for (const int y : {y0 - j, y0 + j}) {
            std::uint8_t* const row = centre + (y - y0) * kScreenWidth;
            const std::uint8_t bits = patternRows[y & 7];
            for (int x = x0 - f + 1; x < x0 + f; ++x) row[x - x0] = ((bits >> (7 - (x & 7))) & 1) ? fillColour : 0;
        }
    }
}

}  // namespace

void rasterFillEllipse(Framebuffer& fb, const DrawState& st, int cx, int cy, int rx, int ry) {
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const int a = static_cast<int>(std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(rx)), kRadiusLimit));
    const int b = static_cast<int>(std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(ry)), kRadiusLimit));
    if (a > 0 && b > 0 && boxOnScreen(x0, y0, a, b)) {
        fillEllipseOnScreen(fb, st, static_cast<int>(x0), static_cast<int>(y0), a, b);
    } else if (boxOnScreen(x0, y0, a, b)) {
        EllipseRows<false>{fb, st, x0, y0}.draw(a, b);
    } else {
        EllipseRows<true>{fb, st, x0, y0}.draw(a, b);
    }
}

void rasterText(Framebuffer& fb, const DrawState& st, int x, int y, std::string_view text) {
    if (y > kMaxY || y + 7 < 0) return;
    std::int64_t cellX = x;
    for (unsigned char ch : text) {
        if (cellX > kMaxX) break;
        if (cellX + 7 >= 0) {
            const std::uint8_t* glyph = glyph8x8(ch);
            for (int r = 0; r < 8; ++r) {
                const std::uint8_t bits = glyph[r];
                if (bits == 0) continue;
                for (int c = 0; c < 8; ++c)
                    if (bits & (0x80 >> c)) plot(fb, cellX + c, static_cast<std::int64_t>(y) + r, st.color);
            }
        }
        cellX += 8;
    }
}

}  // namespace plat
