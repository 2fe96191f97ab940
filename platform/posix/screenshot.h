#pragma once
// Saving the screen as a PNG file on F12, for any backend that shows it.
//
// A screenshot of PROGRAM goes to the current folder as PROGRAM-001.png,
// PROGRAM-002.png, ... up to PROGRAM-999.png, under the first name that is
// free. An existing file is never written over, nor one that something else
// puts in place of the name while the picture is written: the file is
// created exclusively and written through the descriptor that created it.
#include <cstdint>
#include <string>

#include "platform/screen/screen.h"

namespace plat {

inline constexpr int kMaxScreenshots = 999;

// A screenshot file, created under a fresh name and open for writing.
class ScreenshotFile {
public:
    // Creates the first free PROGRAM-NNN.png in `folder` (the current folder
    // when empty). When none can be created, isOpen() is false and error()
    // says why.
    static ScreenshotFile reserve(const std::string& program, const std::string& folder = {});
    ~ScreenshotFile();
    ScreenshotFile(ScreenshotFile&& other) noexcept;
    ScreenshotFile& operator=(ScreenshotFile&&) = delete;
    ScreenshotFile(const ScreenshotFile&) = delete;
    ScreenshotFile& operator=(const ScreenshotFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Writes the picture as PNG into the reserved file and closes it; false
    // (and error() says why) when it cannot be written, and then the file is
    // removed again.
    bool write(const std::uint32_t* pixels, int width, int height);

private:
    ScreenshotFile() = default;

    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// Saves the screen as it shows now (blinking characters in the given phase)
// and says on stderr where, or why not. Returns the path written, or an
// empty string when nothing was saved.
std::string saveScreenshot(const std::string& program, const Screen& screen, bool blinkVisible,
                           const std::string& folder = {});

}  // namespace plat
