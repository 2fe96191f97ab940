// The main of the host and window tests. With SUITE_HOST_PROBE set, the
// binary is a small program on the real backends (window or terminal)
// instead, so the end-to-end tests can start it under Xvfb or in a
// pseudo-terminal without depending on any of the real programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/launcher/launcher.h"
#include "platform/posix/host_signals.h"
#include "platform/sdl/sdl_backend.h"
#include "support/pad_probe.h"
#include "support/probes.h"

// Asks an X11 window to close as a window manager's close button does (x11_close_request.cpp).
int sendCloseRequest(unsigned long window);

namespace {

// Prints what one present costs in each mode, for the record (not a test):
// a screen changed all over, one changed pixel or cell, and a touched but
// unchanged screen.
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
    // Two screens that differ everywhere, to swap between.
    plat::Screen busy[2];
    std::uint32_t seed = 1;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int i = 0; i < 2; ++i) {
        for (auto& p : busy[i].graphics.pixels) p = static_cast<std::uint8_t>(i == 0 ? next() % 8 : 8 + next() % 8);
        for (auto& c : busy[i].text.cells) {
            c = {static_cast<std::uint8_t>(i == 0 ? 'A' + next() % 26 : 'a' + next() % 26),
                 static_cast<std::uint8_t>(i == 0 ? 0x07 : 0x1E)};
        }
    }
    for (auto mode : {plat::DisplayMode::Graphics, plat::DisplayMode::Text}) {
        const char* modeName = mode == plat::DisplayMode::Text ? "text" : "graphics";
        auto timeRounds = [&](const char* what, auto change) {
            screen.mode = mode;
            for (int i = 0; i < 20; ++i) {
                change(i);
                screen.touch();
                window->presentNow();
            }
            // The median, as other work on a shared machine stretches single presents.
            std::vector<double> us(300);
            for (std::size_t i = 0; i < us.size(); ++i) {
                change(static_cast<int>(i));
                screen.touch();
                const auto start = std::chrono::steady_clock::now();
                window->presentNow();
                us[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            }
            std::nth_element(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(us.size() / 2), us.end());
            std::printf("%s, %s mode, %s: %.0f us a present (median)\n", window->rendererName().c_str(), modeName, what,
                        us[us.size() / 2]);
        };
        timeRounds("all changed", [&](int i) {
            screen.graphics = busy[i % 2].graphics;
            screen.text = busy[i % 2].text;
        });
        timeRounds("one pixel or cell changed", [&](int i) {
            // A different pixel or cell each time, always to another colour or character.
            if (mode == plat::DisplayMode::Graphics) {
                screen.graphics.set(i % 640, 100, static_cast<std::uint8_t>(screen.graphics.at(i % 640, 100) ^ 1));
            } else {
                screen.text.at(1 + i % 80, 12).code ^= 1;
            }
        });
        timeRounds("nothing changed", [](int) {});
    }
    return 0;
}

// Runs a probe as a program named `programName` with the options of this
// binary's command line (argv[0] stands for the program, so messages name it).
int runAsProgram(const std::string& programName, int argc, char** argv,
                 const std::function<void(plat::Platform&)>& body) {
    std::vector<char*> args(argv, argv + argc);
    std::string self = programName;
    if (args.empty()) args.push_back(nullptr);
    args[0] = self.data();
    return plat::runMain(static_cast<int>(args.size()), args.data(), programName, body);
}

int runProbe(const std::string& name, int argc, char** argv) {
    const char* title = std::getenv("SUITE_HOST_PROBE_TITLE");
    const std::string programName = title ? title : "hostprobe";
    if (name == "present-cost") return measurePresent();
    if (name == "renderer") {
        // How the window would be drawn, on stdout.
        plat::HostSignals signals;
        auto window = plat::SdlBackend::open(programName, signals);
        if (!window) return 2;
        std::printf("%s\n", window->rendererName().c_str());
        return 0;
    }
    if (name == "picture") {
        // Each stage reached is noted as a file, so a script knows when to look.
        const char* out = std::getenv("SUITE_HOST_PROBE_OUT");
        return runAsProgram(programName, argc, argv, [out](plat::Platform& p) {
            probes::picture(p, [out](const char* stage) {
                if (out) std::ofstream(std::string(out) + "." + stage) << stage;
            });
        });
    }
    if (name == "tone") {
        const char* tenths = std::getenv("SUITE_HOST_PROBE_TENTHS");
        const int length = tenths ? std::atoi(tenths) : 10;
        const bool keyFirst = std::getenv("SUITE_HOST_PROBE_KEY_FIRST") != nullptr;
        return runAsProgram(programName, argc, argv,
                            [length, keyFirst](plat::Platform& p) { probes::tone(p, length, keyFirst); });
    }
    if (name == "no-graphics") return runAsProgram(programName, argc, argv, probes::drawWithoutGraphics);
    if (name == "recolour") return runAsProgram(programName, argc, argv, probes::recolour);
    if (name == "pad") {
        const char* out = std::getenv("SUITE_HOST_PROBE_OUT");
        probes::plugPadBeforeStart();
        return runAsProgram(programName, argc, argv,
                            [out](plat::Platform& p) { probes::pad(p, out ? out : "/dev/null"); });
    }
    if (name == "send-close") {
        const char* window = std::getenv("SUITE_HOST_PROBE_WINDOW");
        return window ? sendCloseRequest(std::strtoul(window, nullptr, 10)) : 2;
    }
    if (name == "keys") {
        const char* delay = std::getenv("SUITE_HOST_PROBE_DELAY");
        const auto delayUnits = static_cast<std::uint32_t>(delay ? std::strtoul(delay, nullptr, 10) : 0);
        std::vector<int> codes;
        const int status =
            runAsProgram(programName, argc, argv, [&](plat::Platform& p) { probes::keys(p, codes, delayUnits); });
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
    if (const char* probe = std::getenv("SUITE_HOST_PROBE")) return runProbe(probe, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
