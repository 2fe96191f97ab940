#pragma once
// How the screen's pixels map onto a window: the largest 4:3 rectangle of
// the window, filled by enlarging each way by a whole factor with nearest
// neighbours and taking any last, fractional step as a blend of the two
// nearest pixels of the enlarged picture.
#include <cstdint>
#include <vector>

namespace plat::present {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle centred in a width x height surface.
Rect fitFourByThree(int width, int height);

// One axis of the mapping. Output pixel i takes its colour from the
// positions first[i] and second[i] of the line enlarged `factor` times,
// weighted (256 - weight[i]) : weight[i]; weight 0 means first[i] alone (and
// then second[i] == first[i]). Positions grow with i.
struct AxisPlan {
    int source = 0;
    int output = 0;
    int factor = 1;
    bool exact = true;  // output == source * factor: nearest neighbours only
    std::vector<int> first, second;
    std::vector<std::uint16_t> weight;
    // The source pixels of first and second (first / factor, second / factor).
    std::vector<int> firstSourceOf, secondSourceOf;

    // Fewer output pixels than source ones: the picture is reduced by area
    // instead (reductionTaps), since two taps would drop pixels.
    bool reduces() const { return output < source; }

    int firstSource(int i) const { return first[static_cast<std::size_t>(i)] / factor; }
    int secondSource(int i) const { return second[static_cast<std::size_t>(i)] / factor; }
};

AxisPlan planAxis(int source, int output);

// One source pixel's share of an output pixel.
struct Tap {
    int source;
    int weight;
};

// Every output pixel's taps along an axis, their weights summing to `total`
// for each: the share of the output pixel's span each source pixel covers
// when the axis reduces, the two blended pixels (out of 256) otherwise.
struct AxisTaps {
    int total = 1;
    std::vector<int> start;  // output pixel i's taps: taps[start[i]] .. taps[start[i + 1] - 1]
    std::vector<Tap> taps;
};

AxisTaps reductionTaps(const AxisPlan& axis);

struct ScalePlan {
    int sourceWidth = 0, sourceHeight = 0;
    int surfaceWidth = 0, surfaceHeight = 0;
    Rect target;  // where the picture goes; the rest of the surface is black
    AxisPlan x, y;
};

ScalePlan planScale(int sourceWidth, int sourceHeight, int surfaceWidth, int surfaceHeight);

}  // namespace plat::present
