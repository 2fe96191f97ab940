/*
 * Renders the screen to pixels once, then tries numbered names until one can be created, and hands
 * that path to the PNG writer.
 */
#include "platform/host/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/png_writer.h"
#include "platform/render.h"

namespace plat {

std::string saveScreenshot(const std::string& program, const Screen& screen, bool blinkVisible) {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> picture;
    renderScreen(screen, blinkVisible, picture, width, height);
    // Claim a fresh name first, so an existing file is never written over.
    for (int number = 1; number < 100000; ++number) {
        char name[64];
        // Three digits are a minimum: 7 gives "-007.png", 1000 gives "-1000.png".
        std::snprintf(name, sizeof name, "-%03d.png", number);
        const std::string path = program + name;
        // O_EXCL makes the check and the creation one step, so two programs saving at once cannot
        // claim the same number.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name moves on to the next number; another error, such as a read-only
            // folder, ends the search.
            if (errno == EEXIST) continue;
            std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", program.c_str(), path.c_str(),
                         std::strerror(errno));
            return {};
        }
        ::close(fd);
        std::string error;
        std::error_code ec;
        const auto shown = std::filesystem::absolute(path, ec);
        if (writePng(path, picture.data(), width, height, &error)) {
            std::fprintf(stderr, "%s: screen saved to %s\n", program.c_str(), (ec ? path : shown.string()).c_str());
            return path;
        }
        std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", program.c_str(), path.c_str(), error.c_str());
        return {};
    }
    return {};
}

}  // namespace plat
