/*
 * Saves a rendered picture of the screen under the first free numbered name. saveScreenshot
 * renders first, then reserve creates the file and write turns its descriptor into a stream for
 * the PNG encoder. A failure in either step travels as text in error_, which saveScreenshot prints
 * to stderr. The descriptor belongs to the object until write hands it to the stream.
 */
#include "platform/posix/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/output/png_writer.h"
#include "platform/output/render.h"

namespace plat {
namespace {

std::string numberedPath(const std::string& program, const std::string& folder, int number) {
    // Room for any int: "-" + up to 11 characters + ".png" + NUL.
    char suffix[24];
    // Number 7 with folder "shots" and program "demo" gives "shots/demo-007.png". An empty folder
    // adds no slash, since "/demo-007.png" would name the root folder.
    std::snprintf(suffix, sizeof suffix, "-%03d.png", number);
    return (folder.empty() ? std::string() : folder + "/") + program + suffix;
}

}  // namespace

ScreenshotFile ScreenshotFile::reserve(const std::string& program, const std::string& folder) {
    ScreenshotFile file;
    for (int number = 1; number <= kMaxScreenshots; ++number) {
        file.path_ = numberedPath(program, folder, number);
        // O_EXCL also refuses a symbolic link of that name, dangling or not.
        file.fd_ = ::open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file.fd_ >= 0) return file;
        // Only a taken name is worth trying the next number for; another error, such as a missing
        // folder, ends the search.
        if (errno != EEXIST) {
            file.error_ = "cannot save the screen as " + file.path_ + ": " + std::strerror(errno);
            return file;
        }
    }
    file.error_ = "cannot save the screen: " + numberedPath(program, folder, 1) + " to " +
                  numberedPath(program, folder, kMaxScreenshots) + " all exist";
    file.path_.clear();
    return file;
}

ScreenshotFile::ScreenshotFile(ScreenshotFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), error_(std::move(other.error_)) {
    // Without this, both destructors would close the same descriptor.
    other.fd_ = -1;
}

ScreenshotFile::~ScreenshotFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ScreenshotFile::write(const std::uint32_t* pixels, int width, int height) {
    if (fd_ < 0) return false;
    struct stat reserved {};
    // The file's identity is taken now, because fclose below ends the use of the descriptor.
    const bool known = ::fstat(fd_, &reserved) == 0;
    std::string problem;
    if (std::FILE* out = ::fdopen(fd_, "wb")) {
        fd_ = -1;  // the stream owns the descriptor now
        const bool written = writePng(out, pixels, width, height, &problem);
        // A full disk may show only when fclose flushes the buffer. An earlier problem from
        // writePng is kept, as it came first.
        if (std::fclose(out) != 0 && written) problem = std::strerror(errno);
    } else {
        problem = std::strerror(errno);
    }
    if (problem.empty()) return true;
    error_ = "cannot save the screen as " + path_ + ": " + problem;
    // Remove what was left of the file, but only while the name still is that file.
    struct stat now {};
    if (known && ::lstat(path_.c_str(), &now) == 0 && now.st_dev == reserved.st_dev && now.st_ino == reserved.st_ino) {
        ::unlink(path_.c_str());
    }
    return false;
}

std::string saveScreenshot(const std::string& program, const Screen& screen, bool blinkVisible,
                           const std::string& folder) {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> picture;
    renderScreen(screen, blinkVisible, picture, width, height);
    ScreenshotFile file = ScreenshotFile::reserve(program, folder);
    // If reserve failed, write is skipped and reserve's message is the one printed.
    if (!file.isOpen() || !file.write(picture.data(), width, height)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), file.error().c_str());
        return {};
    }
    std::error_code ec;
    const auto shown = std::filesystem::absolute(file.path(), ec);
    std::fprintf(stderr, "%s: screen saved to %s\n", program.c_str(), (ec ? file.path() : shown.string()).c_str());
    return file.path();
}

}  // namespace plat
