/*
 * Works out where the picture sits on a surface and which source pixels colour each output pixel.
 * planScale fits the rectangle first, then plans each axis on its own from the rectangle's width
 * or height. reductionTaps turns a finished plan into weighted lists of source pixels, by covered
 * area when the axis shrinks and from the plan's blend weights otherwise.
 */
#include "platform/present/scale_plan.h"

#include <algorithm>

namespace plat::present {

Rect fitFourByThree(int width, int height) {
    Rect r;
    if (width <= 0 || height <= 0) return r;
    // Cross-multiplied to compare the ratios without rounding: 1000 x 600 is too wide (3000 >=
    // 2400) and gives 800 x 600 at x = 100, while 600 x 600 gives 600 x 450 at y = 75.
    if (width * 3 >= height * 4) {
        r.h = height;
        r.w = height * 4 / 3;
    } else {
        r.w = width;
        r.h = width * 3 / 4;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

AxisPlan planAxis(int source, int output) {
    AxisPlan a;
    a.source = source;
    a.output = std::max(output, 0);
    if (source <= 0) a.output = 0;
    // Rounded up, so the enlarged line is at least as long as the output: 2 source pixels over 3
    // outputs give factor 2 and 4 enlarged pixels.
    a.factor = source > 0 ? std::max(1, (a.output + source - 1) / source) : 1;
    const std::int64_t enlarged = std::int64_t{source} * a.factor;
    a.exact = enlarged == a.output;
    const auto n = static_cast<std::size_t>(a.output);
    a.first.resize(n);
    a.second.resize(n);
    a.weight.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (a.exact) {
            a.first[i] = a.second[i] = static_cast<int>(i);
            continue;
        }
        // The centre of output pixel i in enlarged pixels is
        // (i + 1/2) * enlarged / output - 1/2; in units of 1 / (2 * output):
        const std::int64_t scaled = (2 * static_cast<std::int64_t>(i) + 1) * enlarged - a.output;
        const std::int64_t unit = 2 * std::int64_t{a.output};
        std::int64_t lo = scaled <= 0 ? 0 : scaled / unit;
        std::int64_t frac = scaled <= 0 ? 0 : scaled % unit;
        if (lo >= enlarged - 1) {
            lo = enlarged - 1;
            frac = 0;
        }
        // Rounded to the nearest 256th. For 2 pixels over 3, output 1 has scaled = 9 and unit = 6,
        // so lo = 1, frac = 3 and w = 128: an even blend of both source pixels.
        std::int64_t w = (frac * 256 + unit / 2) / unit;
        std::int64_t hi = lo + 1;
        if (w == 256) {
            lo = hi;
            w = 0;
        }
        // Two positions inside one source pixel have the same colour.
        if (w == 0 || lo / a.factor == hi / a.factor) {
            hi = lo;
            w = 0;
        }
        a.first[i] = static_cast<int>(lo);
        a.second[i] = static_cast<int>(hi);
        a.weight[i] = static_cast<std::uint16_t>(w);
    }
    a.firstSourceOf.resize(n);
    a.secondSourceOf.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        a.firstSourceOf[i] = a.first[i] / a.factor;
        a.secondSourceOf[i] = a.second[i] / a.factor;
    }
    return a;
}

AxisTaps reductionTaps(const AxisPlan& axis) {
    AxisTaps t;
    const int n = axis.output, s = axis.source;
    t.start.reserve(static_cast<std::size_t>(n) + 1);
    if (!axis.reduces()) {
        t.total = 256;
        for (int i = 0; i < n; ++i) {
            t.start.push_back(static_cast<int>(t.taps.size()));
            const int w = axis.weight[static_cast<std::size_t>(i)];
            t.taps.push_back({axis.firstSource(i), 256 - w});
            if (w != 0) t.taps.push_back({axis.secondSource(i), w});
        }
        t.start.push_back(static_cast<int>(t.taps.size()));
        return t;
    }
    // In units of 1 / n of a source pixel, output pixel i spans [i s, (i + 1) s)
    // and source pixel j spans [j n, (j + 1) n).
    t.total = s;
    for (int i = 0; i < n; ++i) {
        t.start.push_back(static_cast<int>(t.taps.size()));
        const std::int64_t from = std::int64_t{i} * s, to = from + s;
        for (auto j = static_cast<int>(from / n); std::int64_t{j} * n < to; ++j) {
            const std::int64_t lo = std::max(from, std::int64_t{j} * n), hi = std::min(to, std::int64_t{j + 1} * n);
            // Reducing 3 pixels to 2, output 0 takes weights 2 and 1 from sources 0 and 1, and
            // output 1 takes 1 and 2 from sources 1 and 2; each pair sums to total = 3.
            if (hi > lo) t.taps.push_back({j, static_cast<int>(hi - lo)});
        }
    }
    // A closing entry, so the last output pixel's taps also end at start[i + 1].
    t.start.push_back(static_cast<int>(t.taps.size()));
    return t;
}

ScalePlan planScale(int sourceWidth, int sourceHeight, int surfaceWidth, int surfaceHeight) {
    ScalePlan p;
    p.sourceWidth = sourceWidth;
    p.sourceHeight = sourceHeight;
    p.surfaceWidth = surfaceWidth;
    p.surfaceHeight = surfaceHeight;
    p.target = fitFourByThree(surfaceWidth, surfaceHeight);
    p.x = planAxis(sourceWidth, p.target.w);
    p.y = planAxis(sourceHeight, p.target.h);
    return p;
}

}  // namespace plat::present
