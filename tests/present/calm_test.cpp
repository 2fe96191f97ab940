// Flashes and recolourings: how they are measured, and calm presenting,
// which holds them to 3 a second while motion and typing show at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/output/render.h"
#include "platform/present/calm_filter.h"
#include "platform/present/flash_meter.h"

namespace {

using plat::DisplayMode;
using plat::Screen;
using plat::present::CalmFilter;
using plat::present::FlashMeter;
using plat::present::FlashReport;

constexpr std::uint64_t kFrame = 16'667;  // microseconds: 60 pictures a second

std::unique_ptr<Screen> graphicsScreen(std::uint8_t colour) {
    auto s = std::make_unique<Screen>();
    s->mode = DisplayMode::Graphics;
    s->graphics.fill(colour);
    return s;
}

void square(Screen& s, int left, int top, int size, std::uint8_t colour) {
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x) s.graphics.set(x, y, colour);
}

// Feeds `frames` pictures of `make(i)` 60 a second to a meter, through a calm
// filter when asked.
template <class Make>
FlashReport measure(int frames, Make make, bool calm) {
    FlashMeter meter;
    CalmFilter filter;
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < frames; ++i) {
        const auto screen = make(i);
        const std::uint64_t time = static_cast<std::uint64_t>(i) * kFrame;
        int width = 0, height = 0;
        plat::renderScreen(calm ? filter.filter(*screen, time) : *screen, true, pixels, width, height);
        meter.frame(time, pixels, width, height);
    }
    return meter.report();
}

TEST(FlashMeter, CountsLargeOpposingChangesAndNotSmallOrSlowOnes) {
    struct Case {
        const char* name;
        int size;          // side of the square that changes
        int period;        // frames between changes
        std::uint8_t lit;  // its colour when on (black when off)
        int atLeast, atMost;
    };
    const Case cases[] = {
        // 7.5 changes a second, the whole screen: 3-4 flashes in any second.
        {"whole screen black-white every 8 frames", 480, 8, 15, 3, 4},
        // 250x250 is more than a quarter of the 341x256 field.
        {"a 250-pixel square", 250, 4, 15, 7, 8},
        {"a 100-pixel square", 100, 4, 15, 0, 0},
        {"whole screen, once a second", 480, 60, 15, 0, 1},
        // Dark grey to black is a change of luminance of under 10%.
        {"whole screen black to dark blue", 480, 4, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FlashReport r = measure(
            180,
            [&](int i) {
                auto s = graphicsScreen(0);
                if ((i / c.period) % 2) square(*s, 0, 0, c.size, c.lit);
                return s;
            },
            false);
        EXPECT_EQ(r.frames, 180);
        EXPECT_GE(r.mostFlashesInASecond, c.atLeast);
        EXPECT_LE(r.mostFlashesInASecond, c.atMost);
    }
}

TEST(FlashMeter, ARedFlashCountsWhereLuminanceAloneWouldNot) {
    // Red on dark blue changes luminance by less than 10%, but it is a
    // transition to and from a saturated red.
    const FlashReport r = measure(
        120, [](int i) { return graphicsScreen((i / 4) % 2 ? 4 : 1); }, false);
    EXPECT_GE(r.mostFlashesInASecond, 7);
}

TEST(CalmFilter, HoldsFlashesToThreeASecondAndKeepsMotionAtItsPace) {
    // The whole screen flashes every other frame while a small square moves
    // one pixel a frame in a corner.
    const auto make = [](int i) {
        auto s = graphicsScreen(i % 2 ? 15 : 0);
        square(*s, 10 + i, 400, 20, 10);
        return s;
    };
    EXPECT_GE(measure(240, make, false).mostFlashesInASecond, 25);
    const FlashReport calm = measure(240, make, true);
    EXPECT_LE(calm.mostFlashesInASecond, 3);
    EXPECT_GE(calm.transitions, 10);  // the flashing still shows, slowly

    // The square is where the program put it in every presented picture.
    CalmFilter filter;
    for (int i = 0; i < 120; ++i) {
        const auto screen = make(i);
        const Screen& shown = filter.filter(*screen, static_cast<std::uint64_t>(i) * kFrame);
        ASSERT_EQ(shown.graphics.at(10 + i + 19, 410), 10) << "frame " << i;
        ASSERT_NE(shown.graphics.at(10 + i + 20, 410), 10) << "frame " << i;
    }
}

TEST(CalmFilter, RecolouredTextWaitsWhileTypedTextShowsAtOnce) {
    // A banner changes colour every frame; the row below is typed into.
    const auto make = [](int i) {
        auto s = std::make_unique<Screen>();
        for (int c = 1; c <= 20; ++c) s->text.at(c, 1) = {'M', static_cast<std::uint8_t>(9 + i % 6)};
        for (int c = 1; c <= 1 + i % 80; ++c) s->text.at(c, 3) = {'a', 7};
        return s;
    };
    EXPECT_GE(measure(120, make, false).mostRecoloursInASecond, 30);
    EXPECT_LE(measure(120, make, true).mostRecoloursInASecond, 3);

    CalmFilter filter;
    for (int i = 0; i < 60; ++i) {
        const auto screen = make(i);
        const Screen& shown = filter.filter(*screen, static_cast<std::uint64_t>(i) * kFrame);
        ASSERT_EQ(shown.text.at(1 + i % 80, 3).code, 'a') << "frame " << i;
    }
}

TEST(CalmFilter, AHeldChangeShowsOnceItMayEvenWhenTheProgramDrawsNoMore) {
    CalmFilter filter;
    const auto black = graphicsScreen(0), white = graphicsScreen(15);
    filter.filter(*black, 0);
    filter.filter(*white, kFrame);      // a flash transition: shows
    filter.filter(*black, 2 * kFrame);  // the opposite one, too soon: held
    EXPECT_TRUE(filter.holding());
    EXPECT_EQ(filter.filter(*black, 3 * kFrame).graphics.at(0, 0), 15);
    // The program's screen stays black; presented again later, it shows.
    EXPECT_EQ(filter.filter(*black, 20 * kFrame).graphics.at(0, 0), 0);
    EXPECT_FALSE(filter.holding());
}

TEST(CalmFilter, AChangeOfModeShowsWhole) {
    CalmFilter filter;
    auto graphics = graphicsScreen(15);
    filter.filter(*graphics, 0);
    Screen text;
    text.text.at(1, 1) = {'X', 0x1F};
    const Screen& shown = filter.filter(text, kFrame);
    EXPECT_EQ(shown.mode, DisplayMode::Text);
    EXPECT_EQ(shown.text.at(1, 1).code, 'X');
}

}  // namespace
