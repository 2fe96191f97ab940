#pragma once
// Running programs for real in end-to-end tests: a scratch folder, shell
// scripts with a time limit, raw RGB images, and the probe programs of this
// test binary (probe_main.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline bool haveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// This test binary, which runs a probe program when SUITE_HOST_PROBE is set.
inline std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// A program executable of the build (build/diagnose, ...); empty when it is not built.
inline std::string programPath(const std::string& name) {
    const char* dir = std::getenv("SUITE_BUILD_DIR");
    if (!dir) return {};
    const auto path = std::filesystem::path(dir) / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "host-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    std::string path_;
};

// Runs `script` with bash in `dir` (EXE set to this binary), under Xvfb when
// `underXvfb`; its output goes to dir/script.log. Returns the script's exit status.
inline int runScript(const ScratchDir& dir, const std::string& script, bool underXvfb, int timeoutSeconds = 60) {
    {
        std::ofstream out(dir.file("script.sh"));
        out << "set -u\nEXE='" << selfPath() << "'\n" << script;
    }
    std::string command = "cd '" + dir.path() + "' && timeout " + std::to_string(timeoutSeconds) + " ";
    if (underXvfb) {
        // Tests run in parallel: start looking for a free display at one of
        // this process's own, so two servers do not race for the same number.
        const int display = 100 + static_cast<int>(getpid() % 800) * 4;
        command += "xvfb-run -a -n " + std::to_string(display) + " -s '-screen 0 1280x1024x24' ";
    }
    command += "bash script.sh > script.log 2>&1";
    for (int attempt = 0;; ++attempt) {
        const int status = std::system(command.c_str());
        const bool serverFailed = underXvfb && dir.read("script.log").find("Xvfb failed to start") != std::string::npos;
        if (!serverFailed || attempt == 2) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
}

// Bash that starts the probe (or program) command in the background and
// waits until its window is visible, leaving its id in $WID.
inline std::string startWindowed(const std::string& command, const std::string& title) {
    return command +
           " > program.log 2>&1 &\nPID=$!\n"
           "WID=$(xdotool search --sync --onlyvisible --name '^" +
           title +
           "$' | head -1)\n"
           "xdotool windowfocus --sync \"$WID\"\n";
}

// Bash that waits (up to 20 s) for a file to appear.
inline std::string waitForFile(const std::string& name) {
    return "for i in $(seq 400); do [ -e '" + name + "' ] && break; sleep 0.05; done\n";
}

// Bash that grabs the window as raw 8-bit RGB into NAME.
inline std::string grab(const std::string& name) { return "import -window \"$WID\" -depth 8 rgb:" + name + "\n"; }

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, top row first

    std::uint32_t at(int x, int y) const {
        const auto i = static_cast<std::size_t>((y * width + x) * 3);
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

inline RgbImage readRgb(const std::string& bytes, int width, int height) {
    RgbImage image;
    if (bytes.size() != static_cast<std::size_t>(width) * height * 3) return image;
    image.width = width;
    image.height = height;
    image.rgb.assign(bytes.begin(), bytes.end());
    return image;
}

}  // namespace e2e
