// Screenshots: the next free name, never a file that is there already, and
// a message whenever nothing could be saved.
#include "platform/posix/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/output/render.h"
#include "support/e2e_support.h"

namespace {

// The pixels of a PNG file as 0x00RRGGBB; empty when it cannot be read.
std::vector<std::uint32_t> readPng(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On failure width and height keep the values the caller gave them.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Has to come before PNG_IMAGE_SIZE, which works out the buffer from the format: three bytes a
    // pixel, without alpha.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint32_t> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Red goes in the high byte: 0x12, 0x34, 0x56 become 0x123456, the layout renderScreen's
        // pixels are compared in.
        pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    }
    return pixels;
}

// Draws one pixel in each column, going down a row each time and starting again at the top after
// the last row, with colours running through 0 to 15. A picture that is shifted, flipped or has
// its colours mixed up then differs from the expected one.
plat::Screen someGraphics() {
    plat::Screen screen;
    screen.mode = plat::DisplayMode::Graphics;
    for (int x = 0; x < plat::kScreenWidth; ++x)
        screen.graphics.set(x, x % plat::kScreenHeight, static_cast<std::uint8_t>(x % 16));
    return screen;
}

TEST(Screenshot, TakesTheNextFreeNameAndShowsTheScreen) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    { std::ofstream(dir.file("prog-001.png")) << "older"; }
    // A link under the next name, even one to nowhere, counts as taken and is not followed.
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("prog-002.png").c_str()), 0);

    const plat::Screen screen = someGraphics();
    testing::internal::CaptureStderr();
    const std::string path = plat::saveScreenshot("prog", screen, true, dir.path());
    const std::string message = testing::internal::GetCapturedStderr();

    // The file holds 001 and the dangling link 002, so 003 is the first free name.
    EXPECT_EQ(path, dir.file("prog-003.png"));
    EXPECT_NE(message.find("prog: screen saved to " + dir.file("prog-003.png")), std::string::npos) << message;
    EXPECT_EQ(dir.read("prog-001.png"), "older");
    // Writing through the link would have created its target.
    EXPECT_FALSE(dir.exists("target"));

    int width = 0, height = 0;
    const auto pixels = readPng(dir.file("prog-003.png"), width, height);
    std::vector<std::uint32_t> expected;
    int expectedWidth = 0, expectedHeight = 0;
    // Renders the same screen with the same flag that saveScreenshot was given, so the two
    // pictures must match exactly.
    plat::renderScreen(screen, true, expected, expectedWidth, expectedHeight);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    // EXPECT_TRUE on the comparison keeps a failure from printing both pixel vectors.
    EXPECT_TRUE(pixels == expected) << "the saved picture differs from the screen";
}

TEST(Screenshot, ANameSwappedForALinkAfterReservingIsNotFollowed) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    { std::ofstream(dir.file("precious")) << "keep me"; }

    // reserve picks the name and opens the file, and write fills it later; the test works in the
    // gap between the two.
    auto file = plat::ScreenshotFile::reserve("prog", dir.path());
    ASSERT_TRUE(file.isOpen()) << file.error();
    ASSERT_EQ(file.path(), dir.file("prog-001.png"));
    // Someone replaces the reserved name with a link to another file.
    ASSERT_EQ(::unlink(file.path().c_str()), 0);
    // From here on the path leads to precious, so a write that opened it by name again would
    // replace "keep me".
    ASSERT_EQ(::symlink(dir.file("precious").c_str(), file.path().c_str()), 0);

    const plat::Screen screen = someGraphics();
    std::vector<std::uint32_t> picture;
    int width = 0, height = 0;
    plat::renderScreen(screen, true, picture, width, height);
    // The write must still succeed, although the reserved name no longer leads to the file that
    // was opened.
    EXPECT_TRUE(file.write(picture.data(), width, height)) << file.error();
    const std::string precious = dir.read("precious");
    EXPECT_TRUE(precious == "keep me") << "the link's target was written over: " << precious.size() << " bytes";
}

TEST(Screenshot, SaysWhyNothingWasSaved) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Takes all the names the program may use. %03d pads the number as in the real names, so 1
    // gives full-001.png.
    for (int n = 1; n <= plat::kMaxScreenshots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "full-%03d.png", n);
        // Each file holds its own number, so the check on full-999.png below can tell whether it
        // was overwritten.
        std::ofstream(dir.file(name)) << n;
    }
    struct Case {
        std::string program;
        std::string folder;
        std::string message;
    };
    // The first row runs out of names and reports the whole range. The second fails on its first
    // name because the folder is missing, so it gives that name and the system's reason.
    const Case cases[] = {
        {"full", dir.path(),
         "full: cannot save the screen: " + dir.file("full-001.png") + " to " + dir.file("full-999.png") +
             " all exist\n"},
        {"prog", dir.file("missing"),
         "prog: cannot save the screen as " + dir.file("missing/prog-001.png") + ": No such file or directory\n"},
    };
    const plat::Screen screen = someGraphics();
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const std::string path = plat::saveScreenshot(c.program, screen, true, c.folder);
        // Compares the whole output, so an extra line on stderr fails as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(path, "") << c.folder;
    }
    EXPECT_EQ(dir.read("full-999.png"), "999");
    // The numbering must stop at the limit and not go on to a fourth digit.
    EXPECT_FALSE(dir.exists("full-1000.png"));
}

}  // namespace
