// The screen digest a shared run carries: it tells apart screens that differ
// in a single cell or pixel, and says where they differ.
#include "platform/session/screen_digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/screen/screen.h"

namespace {

// Gives a screen that differs from a default one only in its mode; the default shows text, as the
// text cases below rely on.
plat::Screen graphicsScreen() {
    plat::Screen s;
    s.mode = plat::DisplayMode::Graphics;
    return s;
}

TEST(ScreenDigest, SaysWhereTwoScreensDiffer) {
    struct Case {
        const char* name;
        // A plain function pointer, so graphicsScreen and lambdas without captures both fit.
        plat::Screen (*base)();
        std::function<void(plat::Screen&)> change;
        const char* difference;
    };
    const Case cases[] = {
        {"the same", [] { return plat::Screen{}; }, [](plat::Screen&) {}, ""},
        {"a character in row 5", [] { return plat::Screen{}; }, [](plat::Screen& s) { s.text.at(40, 5).code = 'x'; },
         "rows 4-6 differ"},
        {"only a colour, in the last row", [] { return plat::Screen{}; },
         [](plat::Screen& s) { s.text.at(1, 25).attribute = 0x1F; }, "rows 22-25 differ"},
        {"a pixel at the top and one at the bottom", graphicsScreen,
         [](plat::Screen& s) {
             s.graphics.set(0, 0, 4);
             s.graphics.set(639, 479, 4);
         },
         "lines 0-59, 420-479 differ"},
        {"neighbouring bands, as one range", graphicsScreen,
         [](plat::Screen& s) {
             s.graphics.set(10, 70, 1);
             s.graphics.set(10, 130, 1);
         },
         "lines 60-179 differ"},
        {"text shown rather than graphics", graphicsScreen, [](plat::Screen& s) { s.mode = plat::DisplayMode::Text; },
         "the text screen rather than graphics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base is built twice so that the change reaches only the shown screen.
        const plat::Screen expected = c.base();
        plat::Screen shown = c.base();
        c.change(shown);
        const std::string digest = plat::screenDigest(shown);
        EXPECT_TRUE(plat::isScreenDigest(digest)) << digest;
        // Argument order matters: the shown screen comes first, and the wording "text rather than
        // graphics" describes it against the expected one.
        EXPECT_EQ(plat::digestDifference(digest, plat::screenDigest(expected)), c.difference);
    }
}

TEST(ScreenDigest, KnowsItsOwnForm) {
    EXPECT_TRUE(plat::isScreenDigest(plat::screenDigest(graphicsScreen())));
    for (const char* bad : {"", "g", "x0000000000000000000000000000000000", "g000000000000000000000000000000000",
                            "t0000000000000000000000000000000G"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(plat::isScreenDigest(bad));
        // The second digest is well formed, so the message must come from the bad first one.
        EXPECT_EQ(plat::digestDifference(bad, plat::screenDigest(plat::Screen{})), "the screens cannot be compared");
    }
}

}  // namespace
