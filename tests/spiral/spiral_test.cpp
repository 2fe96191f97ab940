// The spiral demo: its frames against the spiral's formula, the turn from
// frame to frame, the keys of the frame loop and the end of the run.
#include "spiral/spiral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "platform/headless/headless_backend.h"
#include "replay/replay_core.h"
#include "support/program_end.h"

namespace {

using spiral::Spiral;

constexpr std::uint8_t kLightGreen = 10;
constexpr std::int64_t kFrameTurn = 480 * 12 - 10;

// A point of the spiral relative to the centre: point n of a frame that
// starts at `startAngle` lies at startAngle + 12n degrees, n pixels out.
struct Point {
    int x;
    int y;
};

Point spiralPoint(std::int64_t startAngle, int n) {
    const std::int32_t degrees = plat::wrap32(startAngle + 12 * n);
    const double r = degrees * std::numbers::pi / 180.0;
    return {static_cast<int>(std::cos(r) * n), static_cast<int>(std::sin(r) * n)};
}

// The picture of one frame drawn from the formula on a screen of its own,
// optionally with "end" written over it.
plat::Framebuffer expectedFrame(std::int64_t startAngle, bool withEnd = false) {
    plat::HeadlessBackend backend;
    plat::Platform platform(backend);
    std::int16_t driver = 0, mode = 0;
    platform.InitGraph(driver, mode, "");
    platform.SetColor(kLightGreen);
    for (int n = 2; n <= 480; ++n) {
        const Point a = spiralPoint(startAngle, n);
        const Point b = spiralPoint(startAngle, n - 1);
        platform.Line(plat::wrap16(a.x + 320), plat::wrap16(a.y + 240), plat::wrap16(b.x + 320),
                      plat::wrap16(b.y + 240));
    }
    if (withEnd) platform.OutTextXY(1, 1, "end");
    return platform.screen().graphics;
}

// How many pixels two pictures differ in.
int differences(const plat::Framebuffer& a, const plat::Framebuffer& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
    return count;
}

// A direct run of the whole program on a headless backend; the limit stops a
// run whose frame loop never ends.
struct SpiralRun {
    int status = -1;
    std::int32_t angle = 0;
    std::uint16_t lastKey = 0;
    bool graphicsOpen = false;
    plat::Framebuffer picture;
};

SpiralRun runSpiral(const std::string& keys) {
    plat::HeadlessBackend backend;
    backend.addKeys(keys);
    backend.setLimit(200'000);
    plat::Platform platform(backend);
    Spiral program(platform);
    SpiralRun result;
    result.status = test_support::endCode([&] { program.run(); });
    result.angle = program.angle;
    result.lastKey = program.lastKey;
    result.graphicsOpen = platform.graphicsOpen();
    result.picture = platform.screen().graphics;
    return result;
}

class SpiralFrame : public testing::Test {
protected:
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};
    Spiral program{platform};
};

TEST_F(SpiralFrame, StartPutsTheRedCentrePixel) {
    program.start();
    EXPECT_TRUE(platform.graphicsOpen());
    EXPECT_EQ(platform.screen().graphics.at(320, 240), 4);
    int lit = 0;
    for (std::uint8_t c : platform.screen().graphics.pixels) lit += c != 0;
    EXPECT_EQ(lit, 1);
}

TEST_F(SpiralFrame, FirstFrameIsTheSpiralFromTwelveDegrees) {
    program.start();
    program.drawFrame();
    const plat::Framebuffer& picture = platform.screen().graphics;
    EXPECT_EQ(differences(picture, expectedFrame(0)), 0);
    // Points on the horizontal axis: 15 at 180 degrees, 30 at 360, 45 at 540, 60 at 720.
    EXPECT_EQ(picture.at(305, 240), kLightGreen);
    EXPECT_EQ(picture.at(350, 240), kLightGreen);
    EXPECT_EQ(picture.at(275, 240), kLightGreen);
    EXPECT_EQ(picture.at(380, 240), kLightGreen);
    for (std::uint8_t c : picture.pixels) ASSERT_TRUE(c == 0 || c == kLightGreen) << int(c);
    EXPECT_EQ(program.angle, 5760);
    EXPECT_EQ(program.pointX, 480);  // the last point, at 16 whole turns
    EXPECT_EQ(program.pointY, 0);
}

TEST_F(SpiralFrame, EachFrameStartsTenDegreesLower) {
    program.start();
    EXPECT_FALSE(program.playFrame());
    EXPECT_EQ(program.angle, kFrameTurn);
    EXPECT_EQ(backend.now(), 4000u);
    EXPECT_FALSE(program.playFrame());
    EXPECT_EQ(program.angle, 2 * kFrameTurn);
    EXPECT_EQ(backend.now(), 8000u);
    // The second frame is cleared and redrawn whole: nothing of the first is
    // left and no line joins the two.
    EXPECT_EQ(differences(platform.screen().graphics, expectedFrame(kFrameTurn)), 0);
    EXPECT_GT(differences(expectedFrame(0), expectedFrame(kFrameTurn)), 1000);
}

TEST_F(SpiralFrame, AngleWrapsAsTwosComplement) {
    // Frame 373,476 is the first to pass the 32-bit limit.
    program.start();
    program.angle = plat::wrap32(kFrameTurn * 373474);
    program.drawFrame();
    EXPECT_GT(program.angle, 0);

    program.angle = plat::wrap32(kFrameTurn * 373475);
    program.drawFrame();
    EXPECT_EQ(program.angle, plat::wrap32(kFrameTurn * 373475 + 5760));
    EXPECT_LT(program.angle, 0);
    EXPECT_EQ(differences(platform.screen().graphics, expectedFrame(kFrameTurn * 373475)), 0);

    program.angle = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(program.playFrame());
    EXPECT_EQ(program.angle, plat::wrap32(std::int64_t{std::numeric_limits<std::int32_t>::max()} + kFrameTurn));
}

struct KeyCase {
    const char* keys;
    int frames;  // frames drawn until the loop ends
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << '"' << c.keys << "\" -> " << c.frames << " frames"; }

class SpiralKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(SpiralKeys, OneKeyPerFrameAndEscEndsTheLoop) {
    const KeyCase& c = GetParam();
    // The trailing key answers the wait after "end".
    const SpiralRun run = runSpiral(std::string(c.keys) + "{wait 100000}x");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.angle, plat::wrap32(kFrameTurn * c.frames));
    EXPECT_EQ(run.lastKey, 27);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SpiralKeys,
                         testing::Values(KeyCase{"{esc}", 1}, KeyCase{"ab{esc}", 3},
                                         KeyCase{"{space}{enter}{bs}q{esc}", 5},
                                         // an extended key is two codes taken in two frames
                                         KeyCase{"{up}{esc}", 3}, KeyCase{"{wait 6000}{esc}", 2},
                                         KeyCase{"{wait 10000}{esc}", 3}, KeyCase{"{wait 10000}z{wait 3000}{esc}", 4}));

TEST(SpiralEnd, EndIsWrittenOverTheLastFrameAndWaitsForAKey) {
    const SpiralRun waiting = runSpiral("{esc}");
    EXPECT_EQ(waiting.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(differences(waiting.picture, expectedFrame(0, true)), 0);
    EXPECT_GT(differences(waiting.picture, expectedFrame(0)), 0);

    const SpiralRun ended = runSpiral("{esc}{wait 5000}{esc}");
    EXPECT_EQ(ended.status, 0);
    EXPECT_TRUE(ended.graphicsOpen);
    EXPECT_EQ(differences(ended.picture, expectedFrame(0, true)), 0);
}

TEST(SpiralEnd, WithoutEscTheFramesGoOn) {
    const SpiralRun run = runSpiral("abc");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);  // the time limit, not the program
    EXPECT_EQ(run.lastKey, 'c');
    EXPECT_GE(run.angle, kFrameTurn * 49);
}

TEST(SpiralReplay, ReplayRunShowsTheEndScreen) {
    const replay::Run run = replay::runInMemory("spiral", "ab{esc}{wait 20000}x");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screen.mode, plat::DisplayMode::Graphics);
    EXPECT_EQ(differences(run.screen.graphics, expectedFrame(2 * kFrameTurn, true)), 0);
}

}  // namespace
