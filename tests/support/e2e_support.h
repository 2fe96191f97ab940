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
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline bool haveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether this is a CI run (CI=true), where every test must really run.
inline bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The tools of `names` that are not installed, one message; empty when all are.
inline std::string missingTools(std::initializer_list<const char*> names) {
    std::string missing;
    for (const char* name : names) {
        if (!haveTool(name)) missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    return missing;
}

// In a test's SetUp: skips the test when one of the tools is missing, and in
// CI fails it instead, so a CI machine without them cannot pass unseen.
#define E2E_REQUIRE_TOOLS(...)                                                                      \
    do {                                                                                            \
        const std::string e2eMissing = e2e::missingTools({__VA_ARGS__});                            \
        if (!e2eMissing.empty()) {                                                                  \
            if (e2e::inCi()) FAIL() << e2eMissing << " not installed (bash tools/dev.sh installs)"; \
            GTEST_SKIP() << e2eMissing << " not installed (bash tools/dev.sh installs)";            \
        }                                                                                           \
    } while (false)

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

// Bash that sets $WID to the visible window titled `title`, once it is
// viewable, has the focus and is still the window of that name a moment
// later: SDL may replace the first window it maps (a renderer that needs
// another kind of window), and an id of a window gone makes xdotool fail
// with BadWindow. Tries for about 20 s, noting each miss in tools.log; $WID
// stays empty if no window shows.
inline std::string findWindow(const std::string& title) {
    return "TITLE='^" + title + "$'\n" + R"sh(WID=
for attempt in $(seq 100); do
  W=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -1)
  if [ -n "$W" ] && xwininfo -id "$W" 2>/dev/null | grep -q IsViewable &&
     timeout 5 xdotool windowfocus --sync "$W" 2>> tools.log; then
    sleep 0.1
    NOW=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -1)
    if [ "$NOW" = "$W" ]; then WID=$W; break; fi
  fi
  echo "window $TITLE: not yet (${W:-none} ${NOW:-})" >> tools.log
  sleep 0.2
done
[ -n "$WID" ] || echo "no window titled $TITLE" >&2
)sh";
}

// Bash that starts the probe (or program) command in the background and
// waits until its window is visible, leaving its id in $WID.
inline std::string startWindowed(const std::string& command, const std::string& title) {
    return command + " > program.log 2>&1 &\nPID=$!\n" + findWindow(title);
}

// Bash that asks the window $WID to close as a window manager's close button
// does (the send-close probe of this binary). A request that could not be
// sent, the window being gone, is sent again to the window found anew.
inline std::string closeWindow(const std::string& title) {
    return R"sh(for attempt in 1 2 3 4 5; do
  SUITE_HOST_PROBE=send-close SUITE_HOST_PROBE_WINDOW=$WID "$EXE" 2>> tools.log && break
  echo "close request to $WID failed" >> tools.log
  sleep 0.2
)sh" + findWindow(title) +
           "done\n";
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
