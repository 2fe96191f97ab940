// The strings drawn on the graphics screen that can still be read: what a
// screen reader is given of a graphics screen.
#include "platform/screen/drawn_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

using plat::VisibleString;

// Opens a fresh graphics screen for each test, so no strings carry over from one test to the next.
// A test that sets no colour draws in 15, as the last test's expected entries show.
struct DrawnStrings : ::testing::Test {
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};

    void SetUp() override {
        std::int16_t driver = 0, mode = 0;
        platform.InitGraph(driver, mode, "");
    }
    std::vector<VisibleString> visible() const { return plat::visibleStrings(platform.screen()); }
};

TEST_F(DrawnStrings, AreListedInReadingOrderWithTheirPlaceAndColourTrimmed) {
    platform.SetColor(14);
    platform.OutTextXY(300, 40, "second");
    platform.SetColor(10);
    // The two leading blanks are trimmed and the position moves with them: 200 + 2 * 8 = 216.
    platform.OutTextXY(200, 40, "  first  ");
    platform.OutTextXY(10, 300, "last");
    platform.OutTextXY(500, 10, "top");
    // Order is by y, then by x, not by time of drawing: "second" was drawn first but follows
    // "first" on row 40.
    const std::vector<VisibleString> expected = {
        {500, 10, 10, "top"}, {216, 40, 10, "first"}, {300, 40, 14, "second"}, {10, 300, 10, "last"}};
    EXPECT_EQ(visible(), expected);
    EXPECT_EQ(plat::visibleStringsDump(platform.screen()),
              "500 10 10 top\n216 40 10 first\n300 40 14 second\n10 300 10 last\n");
}

TEST_F(DrawnStrings, LeaveViewWhenDrawnOverClearedOrErasedInTheBackgroundColour) {
    struct Case {
        const char* name;
        void (*after)(plat::Platform&);
        bool stillVisible;
    };
    const Case cases[] = {
        {"nothing drawn after", [](plat::Platform&) {}, true},
        {"a line elsewhere", [](plat::Platform& p) { p.Line(0, 400, 639, 400); }, true},
        {"a red bar over one corner",
         [](plat::Platform& p) {
             p.SetFillStyle(1, 4);
             // Four pixels at the corner of the "H" are enough to drop the whole string, not just
             // that letter.
             p.Bar(100, 100, 101, 101);
         },
         false},
        {"a pixel inside its box between glyphs", [](plat::Platform& p) { p.PutPixel(100 + 7, 100 + 7, 3); }, false},
        {"the screen cleared", [](plat::Platform& p) { p.ClearDevice(); }, false},
        {"the same text again in black",
         [](plat::Platform& p) {
             p.SetColor(0);
             p.OutTextXY(100, 100, "HELLO");
         },
         false},
        {"graphics closed", [](plat::Platform& p) { p.CloseGraph(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, so that each case starts with "HELLO" as the only
        // string.
        platform.ClearDevice();
        platform.SetColor(15);
        platform.OutTextXY(100, 100, "HELLO");
        c.after(platform);
        const auto strings = visible();
        // The emptiness test must come first, since strings[0] on an empty vector is undefined.
        EXPECT_EQ(!strings.empty() && strings[0].text == "HELLO", c.stillVisible);
        if (!c.stillVisible) {
            EXPECT_TRUE(strings.empty());
        }
        // The case that closes graphics leaves the screen in another mode; reopening it lets a
        // case added after it still draw.
        if (platform.screen().mode != plat::DisplayMode::Graphics) SetUp();
    }
}

TEST_F(DrawnStrings, ARedrawReplacesTheOlderCopyAndANewStringOverAnOldOneHidesIt) {
    platform.OutTextXY(300, 230, "PAUSED");
    platform.OutTextXY(300, 230, "PAUSED");
    EXPECT_EQ(visible().size(), 1U);

    platform.OutTextXY(0, 0, "SCORE 10");
    platform.SetFillStyle(1, 0);
    // The text is 8 * 8 = 64 pixels wide and 8 high, so this bar covers all of it.
    platform.Bar(0, 0, 100, 7);
    platform.OutTextXY(0, 0, "SCORE 20");
    const auto strings = visible();
    ASSERT_EQ(strings.size(), 2U);
    EXPECT_EQ(strings[0].text, "SCORE 20");
}

TEST_F(DrawnStrings, OffTheScreenAndAStormOfStringsAreSafe) {
    platform.OutTextXY(-20000, -20000, "nowhere");
    platform.OutTextXY(32000, 100, "far right");
    // 632 + 8 = 640 and 472 + 8 = 480, so only the "c" fits on the screen.
    platform.OutTextXY(632, 472, "corner");  // one character's worth shows
    platform.OutTextXY(-8, 200, "xleft");    // the first character is off the screen
    const auto strings = visible();
    ASSERT_EQ(strings.size(), 2U);
    EXPECT_EQ(strings[0], (VisibleString{0, 200, 15, "left"}));
    EXPECT_EQ(strings[1], (VisibleString{632, 472, 15, "c"}));

    // Thousands of strings in the same few places keep the list bounded and
    // the newest in view.
    for (int i = 0; i < 5000; ++i) platform.OutTextXY(static_cast<std::int16_t>(i % 600), 300, std::to_string(i));
    EXPECT_LE(platform.screen().strings.size(), 64U);
    const auto after = visible();
    ASSERT_FALSE(after.empty());
    // Row 472 sorts after row 300, so this holds only if "corner" has left the list by now. The
    // same goes for "4799" at x = 599, since "4999" stands at 4999 % 600 = 199.
    EXPECT_EQ(after.back().text, "4999");
}

}  // namespace
