/*
 * Packs 0x00RRGGBB pixels into a temporary three-byte RGB buffer and has libpng's simplified API
 * encode it. Both writePng overloads go through writeRgb, which does the size checks, the
 * conversion and the error text. Each passes a lambda that supplies only the destination, a path
 * or an open stream.
 */
#include "platform/output/png_writer.h"

#include <png.h>

#include <vector>

namespace plat {
namespace {

// Converts the pixels to RGB rows and hands them to `write` (one of
// png_image_write_to_file or _to_stdio).
template <typename Write>
bool writeRgb(const std::uint32_t* pixels, int width, int height, std::string* error, const std::string& name,
              Write write) {
    // Must precede the casts below: a negative int turned into size_t would become a huge count.
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        if (error) *error = "no picture to write";
        return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height); i < n; ++i) {
        // The top byte is dropped: 0x00FF8040 is stored as FF, 80, 40.
        rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The positive stride means top row first, rows unpadded: 640 pixels take 1920 bytes.
    const bool ok = write(image, rgb.data(), width * 3) != 0;
    // An empty name, as the stream overload passes, leaves libpng's message without a prefix.
    if (!ok && error)
        *error = name.empty() ? std::string(image.message) : "cannot write " + name + ": " + image.message;
    png_image_free(&image);
    return ok;
}

}  // namespace

bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height, std::string* error) {
    return writeRgb(pixels, width, height, error, path, [&](png_image& image, const void* rgb, int stride) {
        return png_image_write_to_file(&image, path.c_str(), 0, rgb, stride, nullptr);
    });
}

bool writePng(std::FILE* file, const std::uint32_t* pixels, int width, int height, std::string* error) {
    if (!file) {
        if (error) *error = "no file to write to";
        return false;
    }
    return writeRgb(pixels, width, height, error, {}, [&](png_image& image, const void* rgb, int stride) {
        return png_image_write_to_stdio(&image, file, 0, rgb, stride, nullptr);
    });
}

}  // namespace plat
