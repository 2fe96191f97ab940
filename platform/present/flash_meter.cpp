/*
 * Compares each presented picture with the one before it and keeps running figures of flashes and
 * recolourings. frame classifies every changed pixel, gathers the results by area and by tile, and
 * turns them into at most one event of each kind per picture. The times of these events wait in
 * four queues, which countWithin trims to the last second to give the current rate. The report
 * keeps the highest rates and the totals.
 */
#include "platform/present/flash_meter.h"

#include <algorithm>

namespace plat::present {

namespace {
constexpr std::uint64_t kSecond = 1'000'000;
}

// How many of `times` lie in the second up to `now`; older ones are dropped.
int FlashMeter::countWithin(std::deque<std::uint64_t>& times, std::uint64_t now) {
    while (!times.empty() && times.front() + kSecond <= now) times.pop_front();
    // Trimming from the front is enough because frame appends times in order. An event exactly one
    // second old is already gone.
    return static_cast<int>(times.size());
}

// Pictures hold few colours: each pair is classified once.
std::uint8_t FlashMeter::changeOf(std::uint32_t before, std::uint32_t after) {
    // The order matters: black to white and white to black get different keys, as one brightens
    // and the other darkens.
    const std::uint64_t key = (static_cast<std::uint64_t>(before) << 32) | after;
    const auto it = changes_.find(key);
    if (it != changes_.end()) return it->second;
    const std::uint8_t bits = classifyChange(before, after);
    // The limit bounds the memory; further pairs are simply classified each time they occur.
    if (changes_.size() < 65536) changes_.emplace(key, bits);
    return bits;
}

void FlashMeter::frame(std::uint64_t time, const std::vector<std::uint32_t>& pixels, int width, int height) {
    if (report_.frames == 0) first_ = time;
    ++report_.frames;
    report_.seconds = static_cast<double>(time - first_) / kSecond;
    if (width != width_ || height != height_ || last_.size() != pixels.size()) {
        last_ = pixels;
        width_ = width;
        height_ = height;
        return;
    }
    FieldCounter up(width, height), down(width, height), red(width, height);
    // Rounded up, so that a partial tile at the right or lower edge has a counter too.
    const int tilesWide = (width + kTileWidth - 1) / kTileWidth;
    const int tilesHigh = (height + kTileHeight - 1) / kTileHeight;
    std::vector<int> recoloured(static_cast<std::size_t>(tilesWide * tilesHigh));
    std::vector<bool> reshaped(recoloured.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x);
            if (pixels[i] == last_[i]) continue;
            const std::uint8_t bits = changeOf(last_[i], pixels[i]);
            if (bits & kBrighter) up.add(x, y);
            if (bits & kDarker) down.add(x, y);
            if (bits & kRed) red.add(x, y);
            const auto tile = static_cast<std::size_t>((y / kTileHeight) * tilesWide + x / kTileWidth);
            if (bits & kRecolour) ++recoloured[tile];
            if (bits & kReshape) reshaped[tile] = true;
        }
    }
    last_ = pixels;

    bool recolouring = false;
    for (std::size_t t = 0; t < recoloured.size(); ++t) recolouring |= recoloured[t] >= kRecolourPixels && !reshaped[t];
    const auto note = [&](bool happened, std::deque<std::uint64_t>& times, int& total) {
        if (happened) {
            times.push_back(time);
            ++total;
        }
        return countWithin(times, time);
    };
    // note runs for every picture, even without an event, so that old times expire. Brightening
    // and darkening are counted apart, and a picture that does both adds two transitions.
    const int ups = note(up.coversQuarterField(), brighter_, report_.transitions);
    const int downs = note(down.coversQuarterField(), darker_, report_.transitions);
    const int reds = note(red.coversQuarterField(), red_, report_.transitions);
    const int recolours = note(recolouring, recolours_, report_.recolourings);
    // A flash is a pair of opposing transitions.
    const int flashes = std::max(std::min(ups, downs), reds / 2);
    report_.mostFlashesInASecond = std::max(report_.mostFlashesInASecond, flashes);
    report_.mostRecoloursInASecond = std::max(report_.mostRecoloursInASecond, recolours);
}

}  // namespace plat::present
