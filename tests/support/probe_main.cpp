// The main of the host and window tests. With SUITE_HOST_PROBE set, the
// binary is a small program on the real backends (window or terminal)
// instead, so the end-to-end tests can start it under Xvfb or in a
// pseudo-terminal without depending on any of the real programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/host_signals.h"
#include "platform/launcher/launcher.h"
#include "platform/sdl/sdl_backend.h"
#include "support/probes.h"

// Asks an X11 window to close as a window manager's close button does (x11_close_request.cpp).
int sendCloseRequest(unsigned long window);

namespace {

// Prints what one present costs in each mode, for the record (not a test).
int measurePresent() {
    plat::HostSignals signals;
    auto window = plat::SdlBackend::open("hostprobe", signals);
    if (!window) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    plat::Screen screen;
    plat::InputSink input;
    window->attach(screen, input);
    for (auto mode : {plat::DisplayMode::Graphics, plat::DisplayMode::Text}) {
        screen.mode = mode;
        for (int i = 0; i < 20; ++i) window->presentNow();
        constexpr int kRounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            screen.graphics.set(i % 640, 0, static_cast<std::uint8_t>(i % 16));
            screen.touch();
            window->presentNow();
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kRounds;
        std::printf("renderer %s, %s mode: %.0f us a present\n", window->rendererName().c_str(),
                    mode == plat::DisplayMode::Text ? "text" : "graphics", us);
    }
    return 0;
}

int runProbe(const std::string& name) {
    const char* title = std::getenv("SUITE_HOST_PROBE_TITLE");
    const std::string programName = title ? title : "hostprobe";
    if (name == "present-cost") return measurePresent();
    if (name == "picture") {
        // Each stage reached is noted as a file, so a script knows when to look.
        const char* out = std::getenv("SUITE_HOST_PROBE_OUT");
        return plat::runMain(programName, [out](plat::Platform& p) {
            probes::picture(p, [out](const char* stage) {
                if (out) std::ofstream(std::string(out) + "." + stage) << stage;
            });
        });
    }
    if (name == "tone") return plat::runMain(programName, probes::tone);
    if (name == "no-graphics") return plat::runMain(programName, probes::drawWithoutGraphics);
    if (name == "send-close") {
        const char* window = std::getenv("SUITE_HOST_PROBE_WINDOW");
        return window ? sendCloseRequest(std::strtoul(window, nullptr, 10)) : 2;
    }
    if (name == "keys") {
        const char* delay = std::getenv("SUITE_HOST_PROBE_DELAY");
        const auto delayUnits = static_cast<std::uint32_t>(delay ? std::strtoul(delay, nullptr, 10) : 0);
        std::vector<int> codes;
        const int status = plat::runMain(programName, [&](plat::Platform& p) { probes::keys(p, codes, delayUnits); });
        if (const char* out = std::getenv("SUITE_HOST_PROBE_OUT")) {
            std::ofstream file(out);
            for (int c : codes) file << c << ' ';
        }
        return status;
    }
    std::fprintf(stderr, "unknown probe %s\n", name.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* probe = std::getenv("SUITE_HOST_PROBE")) return runProbe(probe);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
