#include "platform/screen/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
void forQuarterEllipseIn(std::int64_t rx, std::int64_t ry, F&& f) {
    const Wide a2 = Wide{rx} * rx, b2 = Wide{ry} * ry;
    std::int64_t x = 0, y = ry;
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
    std::int64_t lastX = x, lastY = y;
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
        for (std::int64_t xe = lastX + 1; xe <= rx; ++xe) f(xe, std::int64_t{0});
}

template <typename F>
void forQuarterEllipse(std::int64_t rx, std::int64_t ry, F&& f) {
    // a2 * b2 terms of 16-bit radii need more than 63 bits; those of radii up
    // to 2^13 stay far below.
    constexpr std::int64_t kNarrowRadius = std::int64_t{1} << 13;
    if (rx <= kNarrowRadius && ry <= kNarrowRadius) {
        forQuarterEllipseIn<std::int64_t>(rx, ry, f);
    } else {
        forQuarterEllipseIn<__int128>(rx, ry, f);
    }
}

// The outline pixels of an ellipse as offsets from its centre, y upwards, all
// four quarters; degenerate radii give a line or a point. Radii are >= 0.
template <typename F>
void forEllipsePoint(std::int64_t rx, std::int64_t ry, F&& f) {
    if (rx == 0 || ry == 0) {
        for (std::int64_t i = -rx; i <= rx; ++i) f(i, std::int64_t{0});
        for (std::int64_t j = -ry; j <= ry; ++j)
            if (j != 0) f(std::int64_t{0}, j);
        return;
    }
    forQuarterEllipse(rx, ry, [&](std::int64_t px, std::int64_t py) {
        f(px, py);
        if (px != 0) f(-px, py);
        if (py != 0) f(px, -py);
        if (px != 0 && py != 0) f(-px, -py);
    });
}

// A direction in the plane, compared by its angle counter-clockwise from the
// positive x axis, 0 <= angle < 360 degrees.
struct Direction {
    double x, y;
    // 0 for angles in [0, 180), 1 for [180, 360); the null vector counts as angle 0.
    int half() const { return (y > 0 || (y == 0 && x >= 0)) ? 0 : 1; }
};

// Whether direction v has a smaller angle than d.
bool angleBelow(const Direction& v, const Direction& d) {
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

int normaliseDegrees(int deg) { return ((deg % 360) + 360) % 360; }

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
    const std::int64_t rr = std::min<std::int64_t>(r, kRadiusLimit);
    // A circle wholly beside the screen draws nothing.
    if (x0 + rr < 0 || x0 - rr > kMaxX || y0 + rr < 0 || y0 - rr > kMaxY) return;
    std::int64_t x = 0, y = rr, d = 1 - rr;
    while (x <= y) {
        plot(fb, x0 + x, y0 + y, st.color);
        plot(fb, x0 - x, y0 + y, st.color);
        plot(fb, x0 + x, y0 - y, st.color);
        plot(fb, x0 - x, y0 - y, st.color);
        plot(fb, x0 + y, y0 + x, st.color);
        plot(fb, x0 - y, y0 + x, st.color);
        plot(fb, x0 + y, y0 - x, st.color);
        plot(fb, x0 - y, y0 - x, st.color);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
}

void rasterEllipseArc(Framebuffer& fb, const DrawState& st, int cx, int cy, int startDeg, int endDeg, int rx, int ry) {
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const std::int64_t a = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(rx)), kRadiusLimit);
    const std::int64_t b = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(ry)), kRadiusLimit);
    constexpr double kPi = 3.14159265358979323846;
    if (startDeg == endDeg) {  // an empty sweep: just the point at that angle
        const double t = normaliseDegrees(startDeg) * kPi / 180.0;
        plot(fb, x0 + std::llround(static_cast<double>(a) * std::cos(t)),
             y0 - std::llround(static_cast<double>(b) * std::sin(t)), st.color);
        return;
    }
    const int s = normaliseDegrees(startDeg), e = normaliseDegrees(endDeg);
    const bool full = s == e;  // 0 to 360 and the like
    const Direction from = directionOf(s), to = directionOf(e);
    // The angle of the ellipse parameter at a pixel: (px, py) = (a cos t, b sin t);
    // a flat ellipse (a line) takes the plain angle of the pixel. Both ends
    // of the sweep are included.
    const bool flat = a == 0 || b == 0;
    forEllipsePoint(a, b, [&](std::int64_t px, std::int64_t py) {
        if (!full) {
            const Direction v{static_cast<double>(flat ? px : px * b), static_cast<double>(flat ? py : py * a)};
            const bool afterStart = !angleBelow(v, from), beforeEnd = !angleBelow(to, v);
            if (!(s < e ? afterStart && beforeEnd : afterStart || beforeEnd)) return;
        }
        plot(fb, x0 + px, y0 - py, st.color);
    });
}

void rasterFillEllipse(Framebuffer& fb, const DrawState& st, int cx, int cy, int rx, int ry) {
    const std::int64_t x0 = clampCoord(cx), y0 = clampCoord(cy);
    const std::int64_t a = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(rx)), kRadiusLimit);
    const std::int64_t b = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(ry)), kRadiusLimit);
    // Each row is filled out to its outermost outline pixel, so the outline
    // drawn afterwards closes the fill with no gap and nothing sticks out.
    auto fillRows = [&](std::int64_t j, std::int64_t w) {
        fillSpanClipped(fb, st, x0 - w, x0 + w, y0 - j);
        if (j != 0) fillSpanClipped(fb, st, x0 - w, x0 + w, y0 + j);
    };
    if (a == 0 || b == 0) {
        fillRows(0, a);
        for (std::int64_t j = 1; j <= b; ++j) fillRows(j, 0);
        forEllipsePoint(a, b, [&](std::int64_t px, std::int64_t py) { plot(fb, x0 + px, y0 - py, st.color); });
        return;
    }
    // The quarter's points come row by row from the top, x growing by one
    // along a row: each row is filled out to its last point, then its
    // outline drawn over the fill as two runs a side.
    auto finishRow = [&](std::int64_t j, std::int64_t first, std::int64_t last) {
        fillRows(j, last);
        for (std::int64_t y : {y0 - j, y0 + j}) {
            solidRunClipped(fb, x0 + first, x0 + last, y, st.color);
            solidRunClipped(fb, x0 - last, x0 - first, y, st.color);
            if (j == 0) break;
        }
    };
    std::int64_t row = b, first = 0, last = 0;
    forQuarterEllipse(a, b, [&](std::int64_t px, std::int64_t py) {
        if (py != row) {
            finishRow(row, first, last);
            row = py;
            first = px;
        }
        last = px;
    });
    finishRow(row, first, last);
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
