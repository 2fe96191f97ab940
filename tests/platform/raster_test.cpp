// Pixel-exact behaviour of the rasterizer: fills, patterns, lines, circles,
// arcs, filled ellipses, pixels and text, on and far off the screen.
#include "platform/screen/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/fonts.h"

namespace {

using plat::DrawState;
using plat::Framebuffer;
using plat::kScreenHeight;
using plat::kScreenWidth;
using Point = std::pair<int, int>;

// Draws shapes on a freshly filled frame, gathers the pixels that differ from the background into
// a set of points, and compares that set with an expected one. The expected points come from
// tables, from a plain line walk, from the same shape drawn mid-screen and moved, or from the
// glyph bytes; circles and ellipses are also held to properties such as symmetry and unbroken
// outlines. The background must differ from the colours under test, since a pixel painted in the
// background colour does not appear in the set. Tests that fill with a pattern or a black rim
// therefore start from a white screen.
std::unique_ptr<Framebuffer> makeScreen(std::uint8_t c = 0) {
    auto fb = std::make_unique<Framebuffer>();
    fb->fill(c);
    return fb;
}

// The pixels that differ from colour `background`.
std::set<Point> paintedPixels(const Framebuffer& fb, std::uint8_t background = 0) {
    // Only the final colours are compared, so this tells neither the order of painting nor whether
    // a pixel was painted twice. The set sorts by x and then y, which the std::includes check on
    // arcs relies on.
    std::set<Point> out;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x)
            if (fb.at(x, y) != background) out.insert({x, y});
    }
    return out;
}

// Trims expected points that were worked out without clipping; the last pixel on the screen is
// (639, 479).
bool onScreen(Point p) { return p.first >= 0 && p.first < kScreenWidth && p.second >= 0 && p.second < kScreenHeight; }

DrawState drawing(std::uint8_t color, std::uint16_t pattern = plat::kSolidFill, std::uint8_t fill = 15) {
    DrawState st;
    // This colour is used for lines, outlines and text; fillColor goes to the set bits of the fill
    // pattern, and the clear bits paint 0.
    st.color = color;
    st.fillPattern = pattern;
    st.fillColor = fill;
    return st;
}

// True when every pixel of the set has exactly two 8-neighbours in it at
// least, i.e. the outline has no break.
bool everyPixelHasTwoNeighbours(const std::set<Point>& pts) {
    for (auto [x, y] : pts) {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && pts.count({x + dx, y + dy})) ++n;
        }
        // Fewer than two neighbours means a loose end or a lone pixel. An empty set never gets
        // here and returns true, so callers must check separately that something was drawn.
        if (n < 2) return false;
    }
    return true;
}

// True when the set is one 8-connected piece.
bool isConnected(const std::set<Point>& pts) {
    // Nothing drawn counts as a failure, so a caller needs no separate check for an empty outline.
    if (pts.empty()) return false;
    std::set<Point> seen{*pts.begin()};
    std::vector<Point> todo{*pts.begin()};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                Point n{x + dx, y + dy};
                // A point joins the list only when it is newly inserted in seen, so each is
                // visited once and the flood fill ends.
                if (pts.count(n) && seen.insert(n).second) todo.push_back(n);
            }
        }
    }
    // Only members of pts enter seen, so equal sizes mean that every point was reached from the
    // first.
    return seen.size() == pts.size();
}

// ---------------------------------------------------------------- Bar

TEST(RasterBar, FillsTheClippedRectangleWhateverTheCornerOrder) {
    struct Case {
        int x1, y1, x2, y2;
        int left, top, right, bottom;  // expected visible rectangle; left > right when nothing shows
    };
    const Case cases[] = {
        {10, 20, 30, 40, 10, 20, 30, 40},
        {30, 40, 10, 20, 10, 20, 30, 40},
        {30, 20, 10, 40, 10, 20, 30, 40},
        {10, 40, 30, 20, 10, 20, 30, 40},
        {5, 5, 5, 5, 5, 5, 5, 5},
        {-32768, -32768, 32767, 32767, 0, 0, 639, 479},
        {32767, 32767, -32768, -32768, 0, 0, 639, 479},
        {-32768, 100, 3, 200, 0, 100, 3, 200},       // left edge
        {630, 100, 32767, 200, 630, 100, 639, 200},  // right edge
        {100, -32768, 200, 2, 100, 0, 200, 2},       // top edge
        {100, 477, 200, 32767, 100, 477, 200, 479},  // bottom edge
        {0, 480, 640, 450, 0, 450, 639, 479},        // the floor band of the game
        {640, 0, 700, 479, 1, 0, 0, 0},              // wholly right of the screen
        {-32768, -32768, -1, -1, 1, 0, 0, 0},        // wholly above-left
        {0, 480, 639, 32767, 1, 0, 0, 0},            // wholly below
    };
    for (const Case& c : cases) {
        auto fb = makeScreen();
        // The drawing colour 2 differs from the fill colour 9, so a bar that drew an outline or
        // used the wrong colour would be counted below.
        plat::rasterBar(*fb, drawing(2, plat::kSolidFill, 9), c.x1, c.y1, c.x2, c.y2);
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                // For the cases where nothing shows, left is 1 and right 0, so no x passes and the
                // whole screen must stay 0.
                bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                if (fb->at(x, y) != (inside ? 9 : 0)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "Bar(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
    }
}

TEST(RasterBar, PatternBitsPaintTheFillColourAndClearBitsBlackAnchoredToTheScreen) {
    for (std::uint16_t pattern : {plat::kThickBackSlashFill, plat::kCloseDotFill, plat::kEmptyFill}) {
        // White stands behind the bar so that the black painted by clear bits can be told from
        // pixels left alone.
        auto fb = makeScreen(15);
        // An odd corner: the pattern must still follow screen coordinates.
        plat::rasterBar(*fb, drawing(2, pattern, 4), 13, 7, 60, 40);
        const std::uint8_t* rows = plat::fillPatternRows(pattern);
        int wrong = 0, holes = 0;
        for (int y = 7; y <= 40; ++y) {
            for (int x = 13; x <= 60; ++x) {
                // Bit 7 is the leftmost column of each group of eight on the screen: x = 13 is
                // column 5 and so reads bit 2, wherever the bar begins.
                bool set = (rows[y % 8] >> (7 - x % 8)) & 1;
                if (fb->at(x, y) != (set ? 4 : 0)) ++wrong;
                if (fb->at(x, y) == 0) ++holes;
            }
        }
        EXPECT_EQ(wrong, 0) << "pattern " << pattern;
        EXPECT_GT(holes, 0) << "pattern " << pattern << " leaves black holes over white";
        // Columns 13 to 60 are 48 and rows 7 to 40 are 34. Each of those pixels is now 4 or 0,
        // never 15, so any larger count means painting outside the bar.
        EXPECT_EQ(paintedPixels(*fb, 15).size(), 48u * 34u) << "nothing outside the bar changes";
    }
}

TEST(RasterBar, PatternShapes) {
    const std::uint8_t* hatch = plat::fillPatternRows(plat::kThickBackSlashFill);
    for (int r = 0; r < 8; ++r) {
        // "\" on a screen with y downwards: each row is the one above moved one pixel right.
        const std::uint8_t above = hatch[(r + 7) % 8];
        // A rotation, not a plain shift: the bit leaving on the right comes back on the left, as
        // in 0x01 to 0x80. Row 0 is compared with row 7, so the hatch also joins up between tiles.
        const std::uint8_t shiftedRight = static_cast<std::uint8_t>((above >> 1) | (above << 7));
        EXPECT_EQ(hatch[r], shiftedRight) << "row " << r;
        EXPECT_GE(__builtin_popcount(hatch[r]), 2) << "thick hatching, row " << r;
    }
    int dots = 0;
    for (int r = 0; r < 8; ++r) dots += __builtin_popcount(plat::fillPatternRows(plat::kCloseDotFill)[r]);
    EXPECT_GT(dots, 0);
    // A tile has 64 pixels, so fewer than 32 dots is less than half of it.
    EXPECT_LT(dots, 32) << "dots, not a mostly solid fill";
    for (std::uint16_t pattern : {std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{999}})
        for (int r = 0; r < 8; ++r) EXPECT_EQ(plat::fillPatternRows(pattern)[r], 0xFF) << "pattern " << pattern;
}

// ---------------------------------------------------------------- Line

// Every point of the whole, unclipped line by the classic error-accumulating
// walk from the end with the smaller major coordinate: the minor coordinate
// is the nearest to the true line, halves rounded away from that end.
std::vector<Point> referenceLine(int x1, int y1, int x2, int y2) {
    // u is the axis with the longer run and v the other. An exact diagonal counts as not steep, so
    // dv never exceeds du.
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    int u1 = steep ? y1 : x1, v1 = steep ? x1 : y1, u2 = steep ? y2 : x2, v2 = steep ? x2 : y2;
    // Always walking towards larger u makes a line and its reverse give the same pixels, also
    // where a half has to be rounded.
    if (u1 > u2) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    const long long du = u2 - u1, dv = std::abs(v2 - v1);
    const int sv = v2 >= v1 ? 1 : -1;
    std::vector<Point> pts;
    // Starting at du, half of the 2 * du that makes a step, gives the rounding to nearest. From
    // (0,0) to (4,2), du is 4 and dv 2: err goes 4 to 8, so v steps at once and the second point
    // is (1,1); then 4, and 8 again after (2,1), giving (3,2) and (4,2).
    long long err = du;
    for (int u = u1, v = v1; u <= u2; ++u) {
        pts.push_back(steep ? Point(v, u) : Point(u, v));
        err += 2 * dv;
        // One step is enough, because 2 * dv is at most 2 * du. For a single point both are 0 and
        // the test holds, but only after that point has been stored.
        if (err >= 2 * du) {
            v += sv;
            err -= 2 * du;
        }
    }
    return pts;
}

TEST(RasterLine, SmallLinesHaveExactPixelsWithBothEndsIncluded) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<Point> pixels;
    };
    const Case cases[] = {
        {3, 3, 3, 3, {{3, 3}}},
        {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {7, 9, 7, 6, {{7, 6}, {7, 7}, {7, 8}, {7, 9}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {10, 10, 11, 14, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}}},
        {639, 479, 637, 479, {{637, 479}, {638, 479}, {639, 479}}},
    };
    for (const Case& c : cases) {
        auto fb = makeScreen();
        plat::rasterLine(*fb, drawing(5), c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(paintedPixels(*fb), c.pixels)
            << "Line(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
        // The set comparison sees only where pixels are, so this checks the colour at the starting
        // end.
        EXPECT_EQ(fb->at(c.x1, c.y1), 5);
    }
}

TEST(RasterLine, ClippedLinesKeepThePixelsOfTheWholeLine) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // The cases catch a clipper that restarts its rounding at the screen edge. From (-7,4) to
    // (9,-4) the whole walk passes (-1,1), (0,0), (1,0) and (2,-1), so exactly two pixels may
    // show.
    const Case cases[] = {
        {-160, -240, 800, 720},                                     // through the screen corner to corner
        {800, 720, -160, -240},         {-32768, 100, 32767, 300},  // long and shallow
        {320, -32768, 330, 32767},                                  // long and steep
        {-32768, 32767, 32767, -32168}, {-1000, 479, 1000, -1},    {-7, 4, 9, -4},  // clips off a corner
        {600, -100, 700, 300},                                 // enters through the top, leaves through the right
        {-50, 460, 100, 500},                                  // crosses the bottom edge
        {100, 200, 32767, 201},                                // starts on the screen
        {-123, 17, 641, 463},           {100, 600, 400, 300},  // rises through the bottom edge
        {300, 900, 350, -400},                                 // steep, bottom to top
        {700, 100, 200, 300},                                  // enters through the right edge
    };
    for (const Case& c : cases) {
        auto fb = makeScreen();
        plat::rasterLine(*fb, drawing(14), c.x1, c.y1, c.x2, c.y2);
        std::set<Point> expected;
        for (Point p : referenceLine(c.x1, c.y1, c.x2, c.y2))
            if (onScreen(p)) expected.insert(p);
        // Guards the table itself: a line that misses the screen would compare two empty sets and
        // prove nothing.
        EXPECT_FALSE(expected.empty()) << "Line(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
        EXPECT_EQ(paintedPixels(*fb), expected)
            << "Line(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
    }
}

TEST(RasterLine, LinesWhollyOffTheScreenDrawNothing) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // The bounding box of (-10,5) to (5,-10) overlaps the screen although x + y is -5 all along
    // the line, so rejecting by box alone would not be enough.
    const Case cases[] = {
        {-10, -10, -100, 500}, {-32768, -32768, 32767, -1},  {640, 0, 640, 479}, {0, 480, 639, 480},
        {-10, 5, 5, -10},  // passes just outside the top-left corner
        {-1, -1, -1, -1},      {32767, 32767, 32767, 32767},
    };
    for (const Case& c : cases) {
        auto fb = makeScreen();
        plat::rasterLine(*fb, drawing(14), c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(paintedPixels(*fb).empty())
            << "Line(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
    }
}

// ---------------------------------------------------------------- Circle

TEST(RasterCircle, OutlineIsSymmetricClosedAndAtTheRadius) {
    // 239 is the largest radius that fits round row 240, since 240 + 239 is 479, the last row; the
    // mirror checks need the whole circle on the screen.
    for (int r : {1, 2, 5, 17, 35, 100, 239}) {
        auto fb = makeScreen();
        plat::rasterCircle(*fb, drawing(3), 320, 240, r);
        const auto pts = paintedPixels(*fb);
        ASSERT_FALSE(pts.empty());
        for (auto [x, y] : pts) {
            const int dx = x - 320, dy = y - 240;
            // Two flips and two diagonal swaps are enough: as each mirrored point is itself in the
            // set and checked in turn, together they cover all eight octants.
            for (Point m : {Point{-dx, dy}, Point{dx, -dy}, Point{dy, dx}, Point{-dy, -dx}}) {
                EXPECT_TRUE(pts.count({320 + m.first, 240 + m.second}))
                    << "r " << r << " mirror of " << dx << "," << dy;
            }
            // Allows three quarters of a pixel off the true radius, because the outline can only
            // use whole coordinates.
            EXPECT_LT(std::abs(std::hypot(dx, dy) - r), 0.75) << "r " << r << " at " << dx << "," << dy;
        }
        for (Point p : {Point{320 + r, 240}, Point{320 - r, 240}, Point{320, 240 + r}, Point{320, 240 - r}})
            EXPECT_TRUE(pts.count(p)) << "r " << r;
        EXPECT_TRUE(everyPixelHasTwoNeighbours(pts)) << "r " << r;
    }
}

TEST(RasterCircle, RadiusZeroIsTheCentreAndNegativeDrawsNothing) {
    auto fb = makeScreen();
    plat::rasterCircle(*fb, drawing(3), 10, 20, 0);
    EXPECT_EQ(paintedPixels(*fb), (std::set<Point>{{10, 20}}));
    // Clears the centre pixel left by radius 0, so that an empty set really shows the negative
    // radius drew nothing.
    fb->fill(0);
    plat::rasterCircle(*fb, drawing(3), 10, 20, -5);
    EXPECT_TRUE(paintedPixels(*fb).empty());
}

// ---------------------------------------------------------------- Shapes partly off the screen

// A shape drawn partly off the screen shows exactly its on-screen pixels:
// compare with the same shape drawn in the middle and moved.
TEST(RasterClipping, ShapesAcrossTheEdgesAreTheirMovedWholeShapes) {
    using Draw = void (*)(Framebuffer&, int, int);
    struct Case {
        const char* name;
        Draw draw;
    };
    const Case shapes[] = {
        {"circle", [](Framebuffer& fb, int x, int y) { plat::rasterCircle(fb, drawing(3), x, y, 40); }},
        {"arc", [](Framebuffer& fb, int x, int y) { plat::rasterEllipseArc(fb, drawing(3), x, y, 30, 250, 50, 20); }},
        {"filled ellipse",
         [](Framebuffer& fb, int x, int y) {
             plat::rasterFillEllipse(fb, drawing(3, plat::kThickBackSlashFill, 9), x, y, 35, 25);
         }},
        {"text", [](Framebuffer& fb, int x, int y) { plat::rasterText(fb, drawing(3), x, y, "AbZ"); }},
    };
    const Point places[] = {{-10, 240}, {630, 240}, {320, -5}, {320, 470}, {-20, -20}, {650, 490}};
    for (const Case& shape : shapes) {
        auto whole = makeScreen();
        shape.draw(*whole, 320, 240);
        // Clear pattern bits paint 0, the background here, so they are missing from this set and
        // from those of the moved shapes alike.
        const auto reference = paintedPixels(*whole);
        for (Point at : places) {
            // Filled patterns are anchored to the screen, so move by multiples of 8.
            const int x = at.first - (at.first - 320) % 8, y = at.second - (at.second - 240) % 8;
            // The shift above keeps the distance from 320 and 240 a multiple of 8. The remainder
            // takes the sign of its left side, so x = -10 gives -330 % 8 = -2 and moves to -8,
            // which is 328 or 41 tiles from 320.
            auto fb = makeScreen();
            shape.draw(*fb, x, y);
            std::set<Point> expected;
            for (auto [px, py] : reference) {
                Point moved{px - 320 + x, py - 240 + y};
                if (onScreen(moved)) expected.insert(moved);
            }
            EXPECT_EQ(paintedPixels(*fb), expected) << shape.name << " at " << x << "," << y;
            // Equal sets do not mean equal colours, so each visible pixel is also compared with
            // its source, found by undoing the move.
            for (Point p : expected)
                EXPECT_EQ(fb->at(p.first, p.second), whole->at(p.first - x + 320, p.second - y + 240));
        }
    }
}

TEST(RasterClipping, FarOffCentresAndHugeRadiiDoNotCrash) {
    auto fb = makeScreen();
    const auto st = drawing(7, plat::kCloseDotFill, 7);
    for (int c : {-32768, 32767}) {
        plat::rasterCircle(*fb, st, c, c, 32767);
        // The coordinates are ints, so -c for -32768 is 32768, one past the 16-bit range, and does
        // not overflow.
        plat::rasterEllipseArc(*fb, st, c, -c, 0, 360, 32767, 32767);
        plat::rasterFillEllipse(*fb, st, -c, c, 32767, 100);
        plat::rasterText(*fb, st, c, c, "far away");
    }
    // A circle of radius 32767 around (-32768, -32768) reaches no part of the screen
    // except where its outline crosses it; whatever it drew lies on that outline.
    auto one = makeScreen();
    // The rightmost point is at -32000 + 32300 = 300. The outline is so flat that it bends less
    // than a pixel across the screen's height, so it crosses every row near x = 300.
    plat::rasterCircle(*one, st, -32000, 240, 32300);
    const auto pts = paintedPixels(*one);
    EXPECT_FALSE(pts.empty());
    for (auto [x, y] : pts) EXPECT_LT(std::abs(std::hypot(x + 32000.0, y - 240.0) - 32300), 1.0);
}

// ---------------------------------------------------------------- Ellipse arcs

std::set<Point> arcPixels(int start, int end, int rx, int ry, int cx = 320, int cy = 240) {
    // The default centre is the middle of the screen, which is why callers mirror a point as 640 -
    // x and 480 - y. Filled ellipse tests use the same outline to tell rim from interior.
    auto fb = makeScreen();
    plat::rasterEllipseArc(*fb, drawing(6), cx, cy, start, end, rx, ry);
    return paintedPixels(*fb);
}

TEST(RasterEllipse, FullEllipseIsClosedSymmetricAndTouchesItsRadii) {
    for (auto [rx, ry] : {Point{4, 2}, Point{7, 3}, Point{30, 10}, Point{10, 10}, Point{3, 40}, Point{60, 1}}) {
        const auto pts = arcPixels(0, 360, rx, ry);
        EXPECT_TRUE(isConnected(pts)) << rx << "x" << ry;
        // A radius of 1 ends in one-pixel tips; any other outline is a closed loop.
        if (rx > 1 && ry > 1) {
            EXPECT_TRUE(everyPixelHasTwoNeighbours(pts)) << rx << "x" << ry;
        }
        for (Point p : {Point{320 + rx, 240}, Point{320 - rx, 240}, Point{320, 240 - ry}, Point{320, 240 + ry}})
            EXPECT_TRUE(pts.count(p)) << rx << "x" << ry;
        for (auto [x, y] : pts) {
            EXPECT_TRUE(pts.count({640 - x, y}) && pts.count({x, 480 - y})) << rx << "x" << ry;
            // With the check that the four extreme points are present, this makes the outline
            // exactly as wide and as high as its radii.
            EXPECT_LE(std::abs(x - 320), rx);
            EXPECT_LE(std::abs(y - 240), ry);
        }
    }
}

TEST(RasterEllipse, ArcsRunCounterClockwiseFromStartToEnd) {
    for (auto [rx, ry] : {Point{4, 2}, Point{30, 10}, Point{50, 50}}) {
        const auto full = arcPixels(0, 360, rx, ry);
        std::set<Point> upperRight, lowerRight;
        for (Point p : full) {
            // y grows downwards, so the upper half has the smaller y. Pixels on the axes go into
            // both quarters, because an arc includes both its ends.
            if (p.first >= 320 && p.second <= 240) upperRight.insert(p);
            if (p.first >= 320 && p.second >= 240) lowerRight.insert(p);
        }
        EXPECT_EQ(arcPixels(0, 90, rx, ry), upperRight) << rx << "x" << ry;
        EXPECT_EQ(arcPixels(270, 360, rx, ry), lowerRight) << rx << "x" << ry;
        EXPECT_EQ(arcPixels(-90, 0, rx, ry), lowerRight) << "negative angles, " << rx << "x" << ry;
        // 630 and 720 are 270 and 360 plus one full turn, so the same quarter must come back.
        EXPECT_EQ(arcPixels(360 + 270, 720, rx, ry), lowerRight) << "angles past 360, " << rx << "x" << ry;

        // An end below the start wraps through 360: 90 to 0 is all but the open upper-right quarter.
        const auto wrapped = arcPixels(90, 0, rx, ry);
        for (Point p : full) {
            // Strict on both axes: the pixels at exactly 0 and 90 degrees are the ends of the
            // wrapped arc and so must be present.
            const bool strictlyUpperRight = p.first > 320 && p.second < 240;
            EXPECT_EQ(wrapped.count(p), strictlyUpperRight ? 0u : 1u)
                << rx << "x" << ry << " at " << p.first << "," << p.second;
        }

        // 4 to 3 misses at most the pixels of one degree.
        const auto almost = arcPixels(4, 3, rx, ry);
        // std::includes needs sorted ranges, which the sets give. That nothing lies outside the
        // full outline also keeps the unsigned subtraction below from wrapping.
        EXPECT_TRUE(std::includes(full.begin(), full.end(), almost.begin(), almost.end()));
        EXPECT_LE(full.size() - almost.size(), 2u) << rx << "x" << ry;
        EXPECT_TRUE(almost.count({320 + rx, 240})) << "angle 0 lies inside the wrapped arc";
    }
    // On a large ellipse the missing degree does show.
    const auto bigFull = arcPixels(0, 360, 300, 200), bigAlmost = arcPixels(4, 3, 300, 200);
    EXPECT_GT(bigFull.size(), bigAlmost.size());
    for (Point p : bigFull) {
        if (!bigAlmost.count(p)) {
            // Arc angles are those of the circle before it is stretched, so y is scaled by the x
            // radius and x by the y radius. At 3.5 degrees on 300x200 the point is about (299.4,
            // 12.2): its plain angle is only 2.3, while the scaled one is 3.5 again.
            const double t = std::atan2((240.0 - p.second) * 300.0, (p.first - 320.0) * 200.0) * 180.0 / M_PI;
            // The gap runs from 3 to 4 degrees; the extra tenth at each end allows for pixels
            // rounded to whole coordinates.
            EXPECT_GT(t, 2.9);
            EXPECT_LT(t, 4.1);
        }
    }
}

TEST(RasterEllipse, DegenerateCases) {
    EXPECT_EQ(arcPixels(0, 360, 0, 0), (std::set<Point>{{320, 240}}));
    EXPECT_EQ(arcPixels(0, 360, 2, 0), (std::set<Point>{{318, 240}, {319, 240}, {320, 240}, {321, 240}, {322, 240}}));
    // With no x radius the shape is a vertical line, and 0 to 90 keeps the centre and the part
    // above it, not the half below.
    EXPECT_EQ(arcPixels(0, 90, 0, 2), (std::set<Point>{{320, 240}, {320, 239}, {320, 238}}));
    // The same start and end: the one point at that angle.
    EXPECT_EQ(arcPixels(90, 90, 10, 5), (std::set<Point>{{320, 235}}));
    // 180 degrees points left, so the single pixel is at 320 - 10 = 310 on the centre row.
    EXPECT_EQ(arcPixels(180, 180, 10, 5), (std::set<Point>{{310, 240}}));
}

// ---------------------------------------------------------------- Filled ellipse

TEST(RasterFillEllipse, FillMeetsTheOutlineWithNoGapAndStaysInside) {
    for (auto [rx, ry] :
         {Point{7, 3}, Point{6, 3}, Point{35, 35}, Point{30, 10}, Point{10, 10}, Point{1, 1}, Point{50, 2}}) {
        // Rim colour 0 over a white screen: as the explosions draw it.
        auto fb = makeScreen(15);
        // Three colours keep the parts apart: 15 is untouched screen, 0 the rim and 14 the
        // interior.
        plat::rasterFillEllipse(*fb, drawing(0, plat::kSolidFill, 14), 320, 240, rx, ry);
        auto outline = arcPixels(0, 360, rx, ry);
        // Goes one row past the top and bottom, where any painted pixel would fail the check that
        // a run is bounded by the outline.
        for (int y = 240 - ry - 1; y <= 240 + ry + 1; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint8_t c = fb->at(x, y);
                const bool onOutline = outline.count({x, y}) > 0;
                if (onOutline) {
                    EXPECT_EQ(c, 0) << rx << "x" << ry << " outline at " << x << "," << y;
                }
                if (c != 15) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            if (first < 0) continue;
            // One unbroken run per row, bounded by outline pixels, yellow between them.
            EXPECT_TRUE(outline.count({first, y}) && outline.count({last, y})) << rx << "x" << ry << " row " << y;
            for (int x = first; x <= last; ++x) {
                // A white pixel inside the run is a gap between fill and rim, and a black one off
                // the outline is a stray rim pixel; both fail.
                EXPECT_TRUE(fb->at(x, y) == 14 || (fb->at(x, y) == 0 && outline.count({x, y})))
                    << rx << "x" << ry << " at " << x << "," << y;
            }
        }
        int yellow = 0;
        for (std::uint8_t c : fb->pixels) yellow += c == 14;
        // With a radius of 1 the outline may leave no interior to fill, so yellow is asked for
        // only on larger shapes.
        if (rx > 1 && ry > 1) {
            EXPECT_GT(yellow, 0) << rx << "x" << ry;
        }
    }
}

TEST(RasterFillEllipse, InteriorUsesTheFillPattern) {
    auto fb = makeScreen(15);
    plat::rasterFillEllipse(*fb, drawing(4, plat::kThickBackSlashFill, 2), 320, 240, 30, 20);
    const std::uint8_t* rows = plat::fillPatternRows(plat::kThickBackSlashFill);
    const auto outline = arcPixels(0, 360, 30, 20);
    // Well inside the outline every pixel follows the pattern.
    for (int y = 232; y <= 248; ++y) {
        // The box stays clear of the rim: at its corners, 20 across and 8 down from the centre,
        // (20/30)^2 + (8/20)^2 is about 0.60, well under 1.
        for (int x = 300; x <= 340; ++x) {
            const bool set = (rows[y % 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(fb->at(x, y), set ? 2 : 0) << x << "," << y;
        }
    }
    // Every outline pixel must keep the drawing colour, so the pattern may not show through on the
    // rim.
    for (Point p : outline) EXPECT_EQ(fb->at(p.first, p.second), 4);
}

// ---------------------------------------------------------------- PutPixel

TEST(RasterPixel, OnlyPixelsOnTheScreenAreSet) {
    // The points just past an edge matter most: in a buffer stored row by row, an unchecked (640,
    // 0) would land on (0, 1) and show up as a painted pixel.
    const Point outside[] = {{-1, 0},          {0, -1},        {640, 0},   {0, 480},
                             {-32768, -32768}, {32767, 32767}, {640, 479}, {639, 480}};
    auto fb = makeScreen();
    for (Point p : outside) plat::rasterPixel(*fb, p.first, p.second, 9);
    EXPECT_TRUE(paintedPixels(*fb).empty());
    for (Point p : {Point{0, 0}, Point{639, 0}, Point{0, 479}, Point{639, 479}, Point{100, 200}}) {
        fb->fill(0);
        plat::rasterPixel(*fb, p.first, p.second, 9);
        EXPECT_EQ(paintedPixels(*fb), std::set<Point>{p});
        EXPECT_EQ(fb->at(p.first, p.second), 9);
    }
}

// ---------------------------------------------------------------- Text

// The pixels glyph `code` sets with its top-left corner at (x, y).
std::set<Point> glyphPixels(std::uint8_t code, int x, int y) {
    std::set<Point> out;
    // One byte a row, top row first, with bit 7 leftmost. The points are not clipped, so callers
    // near an edge must drop those off the screen.
    const std::uint8_t* g = plat::glyph8x8(code);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c)
            if (g[r] & (0x80 >> c)) out.insert({x + c, y + r});
    }
    return out;
}

TEST(RasterText, GlyphsInTheDrawingColourOverAnUntouchedBackground) {
    auto fb = makeScreen(3);
    plat::rasterText(*fb, drawing(12), 100, 50, "AB\xDB");
    // Each character starts 8 pixels after the one before: 100, 108, 116.
    std::set<Point> expected = glyphPixels('A', 100, 50);
    for (Point p : glyphPixels('B', 108, 50)) expected.insert(p);
    for (Point p : glyphPixels(219, 116, 50)) expected.insert(p);  // the byte as an unsigned CP437 code
    // If the font gave no pixels, the comparison below could pass with two empty sets.
    ASSERT_FALSE(glyphPixels('A', 0, 0).empty());
    // Also shows that the clear bits of a glyph paint nothing: a pixel changed around the strokes
    // would be an extra point here.
    EXPECT_EQ(paintedPixels(*fb, 3), expected);
    for (Point p : expected) EXPECT_EQ(fb->at(p.first, p.second), 12);
}

TEST(RasterText, ClipsAtTheEdgesWithoutWrapping) {
    struct Case {
        int x, y;
    };
    // At x = 636 only the left four columns of 'M' show and 'W' starts at 644, wholly outside; at
    // 632 'M' ends exactly on column 639. At y = 475 five of the eight rows remain. Pixels that
    // wrapped to the next row would be extra points in the set.
    for (Case c : {Case{636, 10}, Case{-5, 10}, Case{300, -4}, Case{300, 476}, Case{632, 475}}) {
        auto fb = makeScreen();
        plat::rasterText(*fb, drawing(15), c.x, c.y, "MW");
        std::set<Point> expected;
        for (Point p : glyphPixels('M', c.x, c.y))
            if (onScreen(p)) expected.insert(p);
        for (Point p : glyphPixels('W', c.x + 8, c.y))
            if (onScreen(p)) expected.insert(p);
        EXPECT_EQ(paintedPixels(*fb), expected) << c.x << "," << c.y;
    }
}

}  // namespace
