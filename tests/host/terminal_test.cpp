// Programs without a display: the terminal backend, with standard input and
// output as pipes (as in CI) and as a pseudo-terminal (as for a user).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e_support.h"

namespace {

// The script runs the probe with no display and the given bytes as its input.
std::string pipedRun(const std::string& probe, const std::string& inputPrintf) {
    return "printf '" + inputPrintf + "' | env -u DISPLAY -u WAYLAND_DISPLAY SUITE_HOST_PROBE=" + probe +
           " SUITE_HOST_PROBE_OUT=$PWD/codes \"$EXE\" > out.txt 2> err.txt\necho $? > status\n";
}

TEST(TerminalBackend, GraphicsProgramEndsWithTheErrorOnTheTerminal) {
    e2e::ScratchDir dir;
    ASSERT_EQ(e2e::runScript(dir, pipedRun("no-graphics", ""), false), 0) << dir.read("script.log");
    EXPECT_EQ(dir.read("status"), "1\n");
    EXPECT_EQ(dir.read("out.txt"), "before drawing\nGraphics error: Graphics not initialized (use InitGraph)\n");
    EXPECT_EQ(dir.read("err.txt"), "");
}

TEST(TerminalBackend, PipedInputIsTypedKeysAndItsEndABreak) {
    struct Case {
        const char* name;
        std::string input;  // printf format
        std::string codes;
        std::string status;
        bool breakShown;
    };
    const Case cases[] = {
        {"keys up to Esc", "ab\\033[A\\n\\033", "97 98 0 72 13 27 ", "0\n", false},
        // More keys than the 15 the buffer holds: piped keys wait for room.
        {"a long line", "abcdefghijklmnopqrstuvwxyz\\033",
         "97 98 99 100 101 102 103 104 105 106 107 108 109 110 111 112 113 "
         "114 115 116 117 118 119 120 121 122 27 ",
         "0\n", false},
        {"input ends before Esc", "ab", "97 98 ", "255\n", true},
        {"Ctrl+C", "x\\003y", "120 ", "255\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ScratchDir dir;
        ASSERT_EQ(e2e::runScript(dir, pipedRun("keys", c.input), false), 0) << dir.read("script.log");
        EXPECT_EQ(dir.read("status"), c.status) << dir.read("err.txt");
        EXPECT_EQ(dir.read("codes"), c.codes);
        // Without a terminal the final screen is printed as plain lines.
        EXPECT_EQ(dir.read("out.txt"), c.breakShown ? "keys^C\n" : "keys\n");
    }
}

// Runs the keys probe on a pseudo-terminal, typing `first`, then `second`
// a moment later. Returns the exit status; output, codes and the terminal's
// settings afterwards come back through the references.
int runOnPseudoTerminal(const e2e::ScratchDir& dir, const std::string& first, const std::string& second,
                        std::string& output, termios& after, termios& before) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
    tcgetattr(slave, &before);
    const std::string self = e2e::selfPath();
    const std::string codes = dir.file("codes");
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SUITE_HOST_PROBE", "keys", 1);
        setenv("SUITE_HOST_PROBE_OUT", codes.c_str(), 1);
        execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    auto readFor = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) return;
                output.append(buffer, static_cast<std::size_t>(n));
            }
        }
    };
    // Wait for the probe's screen before typing, so raw mode is on.
    for (int i = 0; i < 250 && output.find("keys") == std::string::npos; ++i) readFor(std::chrono::milliseconds(20));
    [[maybe_unused]] ssize_t n = write(master, first.data(), first.size());
    readFor(std::chrono::milliseconds(300));
    n = write(master, second.data(), second.size());

    int status = -1;
    for (int i = 0; i < 500; ++i) {
        readFor(std::chrono::milliseconds(20));
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    readFor(std::chrono::milliseconds(50));
    tcgetattr(slave, &after);
    close(master);
    close(slave);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalBackend, RawModeInATerminalIsUndoneWhenTheProgramEnds) {
    struct Case {
        const char* name;
        std::string first, second;
        std::string codes;
        int status;
    };
    const Case cases[] = {
        // A lone Esc (no sequence following in time) is the Esc key.
        {"Esc after a sequence", "a\x1b[1;5D", "\x1b", "97 0 115 27 ", 0},
        // Ctrl+C is a byte in raw mode, not a signal: the program breaks with "^C".
        {"Ctrl+C", "x", "\x03", "120 ", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ScratchDir dir;
        std::string output;
        termios before{}, after{};
        const int status = runOnPseudoTerminal(dir, c.first, c.second, output, after, before);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_EQ(dir.read("codes"), c.codes);
        EXPECT_EQ(output.find("^C") != std::string::npos, c.status == 255) << output;
        // Echo, line editing and signals are back as they were.
        constexpr tcflag_t kLocal = ICANON | ECHO | ISIG | IEXTEN;
        EXPECT_EQ(after.c_lflag & kLocal, before.c_lflag & kLocal);
        EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
        // The colours are reset and the cursor is visible for the shell.
        EXPECT_NE(output.rfind("\x1b[0m\x1b[?25h"), std::string::npos) << output;
    }
}

}  // namespace
