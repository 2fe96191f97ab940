#pragma once
// Measuring audio in tests: pitch by autocorrelation, and how the energy of
// a spectrum divides between a tone's harmonics and everything else.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace signal_analysis {

// The pitch of a steady periodic stretch in Hz, by autocorrelation: the
// first lag whose correlation peaks high gives the period roughly; peaks at
// 2, 4, 8, ... periods out refine it to a small fraction of a sample.
// 0 when nothing periodic is found.
inline double pitchHz(const std::vector<float>& x, int sampleRate, double lowestHz = 30) {
    const auto maxLag = static_cast<std::size_t>(sampleRate / lowestHz) + 2;
    if (x.size() < 2 * maxLag) return 0;
    const std::size_t window = std::min<std::size_t>(x.size() / 2, 16384);
    const std::size_t longestLag = x.size() - window - 1;
    std::vector<double> cache(longestLag + 2, 2.0);  // 2: not computed yet
    auto r = [&](std::size_t lag) {
        if (cache[lag] > 1.5) {
            double sum = 0, e0 = 0, e1 = 0;
            for (std::size_t i = 0; i < window; ++i) {
                sum += static_cast<double>(x[i]) * x[i + lag];
                e0 += static_cast<double>(x[i]) * x[i];
                e1 += static_cast<double>(x[i + lag]) * x[i + lag];
            }
            cache[lag] = e0 > 0 && e1 > 0 ? sum / std::sqrt(e0 * e1) : 0.0;
        }
        return cache[lag];
    };
    // The peak near `lag`, to a fraction of a sample.
    auto peakNear = [&](double lag) {
        auto best = static_cast<std::size_t>(std::lround(lag));
        for (std::size_t l = best > 3 ? best - 3 : 1; l <= std::min(longestLag, best + 3); ++l) {
            if (r(l) > r(best)) best = l;
        }
        const double a = r(best - 1), b = r(best), c = r(best + 1);
        const double denom = a - 2 * b + c;
        return static_cast<double>(best) + (denom != 0 ? 0.5 * (a - c) / denom : 0.0);
    };
    std::size_t first = 0;
    bool dipped = false;
    for (std::size_t lag = 1; lag < maxLag; ++lag) {
        if (r(lag) < 0.5) dipped = true;
        if (dipped && r(lag) > 0.9 && r(lag) >= r(lag - 1) && r(lag) >= r(lag + 1)) {
            first = lag;
            break;
        }
    }
    if (first == 0) return 0;
    double period = peakNear(static_cast<double>(first));
    for (double periods = 2; periods * period + 4 < static_cast<double>(longestLag); periods *= 2) {
        period = peakNear(periods * period) / periods;
    }
    return sampleRate / period;
}

// The power spectrum of the first power-of-two samples of x (Hann window).
inline std::vector<double> powerSpectrum(const std::vector<float>& x) {
    std::size_t n = 1;
    while (n * 2 <= x.size()) n *= 2;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const auto w = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    std::vector<double> power(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) power[k] = std::norm(a[k]);
    return power;
}

// Fraction of the energy between 20 Hz and 20 kHz that lies above `cutoffHz`.
inline double fractionAbove(const std::vector<double>& power, int sampleRate, double cutoffHz) {
    const double binHz = sampleRate / (2.0 * static_cast<double>(power.size()));
    double above = 0, total = 0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f < 20 || f > 20000) continue;
        total += power[k];
        if (f > cutoffHz) above += power[k];
    }
    return total > 0 ? above / total : 0;
}

// Fraction of the energy between 20 Hz and 20 kHz that is not at a harmonic
// of `fundamentalHz`: what aliasing folds in.
inline double inharmonicFraction(const std::vector<double>& power, int sampleRate, double fundamentalHz) {
    const double binHz = sampleRate / (2.0 * static_cast<double>(power.size()));
    double off = 0, total = 0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f < 20 || f > 20000) continue;
        total += power[k];
        const double h = f / fundamentalHz;
        if (std::fabs(h - std::round(h)) * fundamentalHz > 4 * binHz) off += power[k];
    }
    return total > 0 ? off / total : 0;
}

}  // namespace signal_analysis
