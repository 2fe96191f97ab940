// PNG output: a written picture reads back pixel for pixel.
#include "platform/output/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes small pictures with writePng and reads the good one back through libpng to compare size,
// format and pixels. scratchPath puts the process id in the name, so test runs side by side do not
// share a file. The second test expects a failed write to return false and leave a message.
std::string scratchPath(const char* name) {
    return std::string(::testing::TempDir()) + name + std::to_string(::getpid()) + ".png";
}

TEST(PngWriter, WrittenPixelsReadBackExactly) {
    const int w = 7, h = 3;  // odd sizes catch row-stride mistakes
    std::vector<std::uint32_t> pixels(w * h);
    // Gives the pixels different bytes in each channel, so a shifted row or pixel shows: pixel 3
    // is 0x1E5184.
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<std::uint32_t>(i * 0x0A1B2C) & 0xFFFFFF;
    // Pure red, green and blue would reveal swapped channels.
    pixels[0] = 0xFF0000;
    pixels[1] = 0x00FF00;
    pixels[2] = 0x0000FF;
    const std::string path = scratchPath("png_writer_roundtrip_");
    std::string error;
    ASSERT_TRUE(plat::writePng(path, pixels.data(), w, h, &error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(w));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(h));
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "plain RGB, no alpha";
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLOR);
    // Set after the checks above, which look at the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it: 7 x 3 pixels of 3 bytes make 63.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    std::remove(path.c_str());
    for (int i = 0; i < w * h; ++i) {
        const std::uint32_t back = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                                   static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        EXPECT_EQ(back, pixels[i]) << "pixel " << i;
    }
}

TEST(PngWriter, FailureIsReportedNotThrown) {
    const std::uint32_t pixel = 0;
    std::string error;
    EXPECT_FALSE(plat::writePng("/nonexistent-directory/x.png", &pixel, 1, 1, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(plat::writePng(scratchPath("png_writer_empty_"), &pixel, 0, 1, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
