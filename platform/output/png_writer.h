#pragma once
// Writing 0x00RRGGBB pixels as a PNG file.
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Writes width x height pixels to path; false (and a message in `error`) on failure.
bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string* error = nullptr);

// The same into an open file, from its current position; the file stays open.
bool writePng(std::FILE* file, const std::uint32_t* pixels, int width, int height, std::string* error = nullptr);

}  // namespace plat
