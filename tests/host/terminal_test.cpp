// Programs without a display: the terminal backend, with standard input and
// output as pipes (as in CI) and as a pseudo-terminal (as for a user).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/host_signals.h"
#include "platform/terminal/terminal_backend.h"
#include "support/e2e_support.h"
#include "support/paths.h"

namespace {

// The script runs the probe in the terminal with the given bytes as its input.
std::string pipedRun(const std::string& probe, const std::string& inputPrintf) {
    return "printf '" + inputPrintf + "' | SKYLARO_BACKEND=terminal SUITE_HOST_PROBE=" + probe +
           " SUITE_HOST_PROBE_OUT=$PWD/codes \"$EXE\" > out.txt 2> err.txt\necho $? > status\n";
}

TEST(TerminalBackend, GraphicsProgramEndsWithTheErrorOnTheTerminalAfterSayingWhy) {
    const struct {
        const char* name;
        const char* environment;
        const char* said;
    } cases[] = {
        {"no display", "-u DISPLAY -u WAYLAND_DISPLAY",
         "hostprobe needs a graphical display, and DISPLAY is not set\n"},
        {"an empty one", "DISPLAY= WAYLAND_DISPLAY=", "hostprobe needs a graphical display, and DISPLAY is not set\n"},
        // Said once, when the terminal is taken instead; nothing from the window system's libraries.
        {"one that does not answer", "-u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=:7391",
         "hostprobe: the display :7391 did not answer; running in the terminal\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ScratchDir dir;
        const std::string script = std::string("env ") + c.environment +
                                   " SUITE_HOST_PROBE=no-graphics \"$EXE\" < /dev/null > out.txt 2> err.txt\n"
                                   "echo $? > status\n";
        ASSERT_EQ(e2e::runScript(dir, script, false), 0) << dir.read("script.log");
        EXPECT_EQ(dir.read("status"), "1\n");
        EXPECT_EQ(dir.read("out.txt"), "before drawing\nGraphics error: Graphics not initialized (use InitGraph)\n");
        EXPECT_EQ(dir.read("err.txt"), c.said);
        const std::string err = dir.read("err.txt");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line before the program's own message";
    }
}

TEST(Programs, AnswerHelpAndVersionAndRefuseOtherArgumentsByTheNameTheyWereRunAs) {
    const auto programs = test_support::programNames();
    ASSERT_FALSE(programs.empty()) << "no programs.txt in " << test_support::buildDir();
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        e2e::ScratchDir dir;
        ASSERT_FALSE(e2e::programPath(program).empty());
        std::filesystem::create_symlink(e2e::programPath(program), dir.file("renamed"));
        const std::string script =
            "for a in --help --version --bogus; do\n"
            "  SKYLARO_BACKEND=terminal ./renamed $a < /dev/null > out$a 2> err$a\n"
            "  echo $? > status$a\ndone\n";
        ASSERT_EQ(e2e::runScript(dir, script, false), 0) << dir.read("script.log");
        EXPECT_EQ(dir.read("status--help"), "0\n");
        EXPECT_EQ(dir.read("out--help").rfind("usage: renamed [OPTION]...\n", 0), 0u) << dir.read("out--help");
        EXPECT_NE(dir.read("out--help").find(std::string("man 6 ") + program), std::string::npos);
        EXPECT_EQ(dir.read("status--version"), "0\n");
        EXPECT_EQ(dir.read("out--version"), std::string("renamed ") + SUITE_VERSION + "\n");
        EXPECT_EQ(dir.read("status--bogus"), "2\n");
        EXPECT_EQ(dir.read("out--bogus"), "");  // it did not start
        EXPECT_EQ(dir.read("err--bogus"), "renamed: unknown argument --bogus (--help lists the options)\n");
    }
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
        setenv("SKYLARO_BACKEND", "terminal", 1);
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
        // Ctrl+C is a byte in raw mode, not a signal: the program breaks.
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
        // Ctrl+C is a break, and leaves no "^C" on the terminal.
        EXPECT_EQ(output.find("^C"), std::string::npos) << output;
        // Echo, line editing and signals are back as they were.
        constexpr tcflag_t kLocal = ICANON | ECHO | ISIG | IEXTEN;
        EXPECT_EQ(after.c_lflag & kLocal, before.c_lflag & kLocal);
        EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
        // The colours are reset and the cursor is visible for the shell.
        EXPECT_NE(output.rfind("\x1b[0m\x1b[?25h"), std::string::npos) << output;
    }
}

TEST(TerminalBackend, AClosedInputEndsTheProgramAsTheEndOfPipedInputDoes) {
    // Through the launcher: `<&-`, in the terminal.
    e2e::ScratchDir dir;
    const std::string babble = e2e::programPath("babble");
    ASSERT_FALSE(babble.empty());
    const std::string script =
        "start=$(date +%s%N)\n"
        "SKYLARO_BACKEND=terminal '" +
        babble +
        "' <&- > out.txt 2> err.txt\n"
        "echo $? > status\n"
        "echo $(( ($(date +%s%N) - start) / 1000000 )) > ms\n";
    ASSERT_EQ(e2e::runScript(dir, script, false, 20), 0) << dir.read("script.log");
    EXPECT_EQ(dir.read("status"), "255\n") << dir.read("err.txt");
    EXPECT_NE(dir.read("out.txt").find("^C"), std::string::npos) << dir.read("out.txt");
    EXPECT_LT(std::stoi("0" + dir.read("ms")), 5000) << "a closed input is waited on";

    // The backend itself, given a descriptor that is not open: it must not
    // wait on it for ever (an alarm ends the test binary if it does).
    plat::HostSignals signals;
    const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(output, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    const int closedFd = pipeFds[0];
    alarm(20);
    int code = -1;
    {
        plat::TerminalBackend backend(signals, {}, closedFd, output);
        code = plat::runProgram(backend, [](plat::Platform& p) {
            p.ReadKey();
            p.Halt(0);
        });
    }
    alarm(0);
    close(output);
    EXPECT_EQ(code, 255);
}

TEST(HostSignals, OnlyOneOwnsTheSignalsAndGivesThemUpWhenGone) {
    struct sigaction before {};
    sigaction(SIGQUIT, nullptr, &before);
    int wakeFd = -1;
    {
        plat::HostSignals first;
        EXPECT_THROW(plat::HostSignals second, std::logic_error);
        // Its wake-up pipe never takes a standard descriptor and is not inherited.
        wakeFd = first.wakeFd();
        EXPECT_GT(wakeFd, 2);
        EXPECT_NE(fcntl(wakeFd, F_GETFD) & FD_CLOEXEC, 0);
        struct sigaction during {};
        sigaction(SIGQUIT, nullptr, &during);
        if (before.sa_handler != SIG_IGN) {
            EXPECT_NE(during.sa_handler, before.sa_handler);
        }
    }
    // Gone, it puts the handlers back and closes its pipe; a new one may be made.
    struct sigaction after {};
    sigaction(SIGQUIT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(fcntl(wakeFd, F_GETFD), -1);
    EXPECT_NO_THROW(plat::HostSignals again);
}

// A tmux server of the test's own (its socket in the scratch folder, no
// configuration), so tests running in parallel never meet. Each case runs
// in a session of its own, named after it, with its files in a folder of
// that name.
class Tmux {
public:
    explicit Tmux(const e2e::ScratchDir& dir)
        : dir_(dir), command_("tmux -S '" + dir.file("tmux.sock") + "' -f /dev/null ") {}
    ~Tmux() { run("kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts `program` (a built program's name) in a terminal of the given
    // size, from a bash script that saves `stty -g` before it (file
    // `before`) and after it (`after`), then writes its exit status
    // (`status`) and a prompt, "PROMPT$ ". `jobControl`: the program runs
    // as a job of its own, which can stop; when it does, the script saves
    // the settings in `during`, waits for a file `go` and brings it back
    // with fg. The program's process id is in `pid`.
    // `then`: bash lines run after the program, before `after` is saved.
    void start(const std::string& name, const std::string& program, int columns, int rows, bool jobControl = false,
               const std::string& then = "") {
        std::filesystem::create_directory(dir_.file(name));
        std::ofstream script(dir_.file(name + "/run.sh"));
        script << "cd '" << dir_.file(name) << "'\nulimit -c 0\n"
               << (jobControl ? "set -m\n" : "") << "stty -g > before\n"
               << "sh -c 'echo $$ > pid; exec env SKYLARO_BACKEND=terminal \"$0\"' '" << e2e::programPath(program)
               << "'\nst=$?\n";
        if (jobControl) {
            script << "if [ $st -eq 148 ]; then\n"
                      "  stty -g > during.new && mv during.new during\n"
                      "  until [ -e go ]; do sleep 0.02; done\n"
                      "  fg > /dev/null; st=$?\n"
                      "fi\n";
        }
        script << then
               << "stty -g > after\necho $st > status.new && mv status.new status\nprintf 'PROMPT$ '\nexec sleep 600\n";
        script.close();
        run("new-session -d -s " + name + " -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
            " \"bash --norc --noprofile '" + dir_.file(name + "/run.sh") + "'\"");
    }

    std::string run(const std::string& arguments) const {
        std::string output;
        if (FILE* pipe = popen((command_ + arguments + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            pclose(pipe);
        }
        return output;
    }

    // The session's screen as lines, trailing blanks trimmed.
    std::vector<std::string> screen(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream in(run("capture-pane -p -t " + name));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string screenText(const std::string& name) const {
        std::string text;
        for (const auto& line : screen(name)) text += line + "\n";
        return text;
    }
    std::string tty(const std::string& name) const {
        std::string path = run("display-message -p -t " + name + " '#{pane_tty}'");
        while (!path.empty() && path.back() == '\n') path.pop_back();
        return path;
    }
    std::string file(const std::string& name, const std::string& file) const { return dir_.read(name + "/" + file); }
    bool has(const std::string& name, const std::string& file) const { return dir_.exists(name + "/" + file); }
    pid_t pid(const std::string& name) const { return static_cast<pid_t>(std::atoi(file(name, "pid").c_str())); }

private:
    const e2e::ScratchDir& dir_;
    std::string command_;
};

// Polls `done` every 20 ms for up to `limit`; whether it came true.
template <class Done>
bool waitUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string sttyOf(const std::string& tty) {
    std::string output;
    if (FILE* pipe = popen(("stty -g -F '" + tty + "' 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

class TerminalInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::haveTool("tmux")) << "tmux is not installed (bash tools/dev.sh installs it)";
        ASSERT_FALSE(dir.path().empty());
        ASSERT_FALSE(e2e::programPath("diagnose").empty());
    }
    // Waits until the session shows `text`.
    ::testing::AssertionResult shows(const std::string& name, const std::string& text) {
        if (waitUntil([&] { return tmux.screenText(name).find(text) != std::string::npos; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no \"" << text << "\" on the screen:\n" << tmux.screenText(name);
    }
    ::testing::AssertionResult ends(const std::string& name) {
        if (waitUntil([&] { return tmux.has(name, "status"); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << " did not end; screen:\n" << tmux.screenText(name);
    }

    e2e::ScratchDir dir;
    Tmux tmux{dir};
};

constexpr char kPrompt[] = "please, enter your name";

TEST_F(TerminalInTmux, EverySignalPutsTheTerminalBackAndEndsAsItSays) {
    struct Case {
        const char* name;
        int signal;
        int status;  // as the shell reports it: 128 + the signal for an end by it
    };
    const int rtSignal = SIGRTMIN + 1;
    const Case cases[] = {
        // A break, and the ends that unwind as closing the window does.
        {"INT", SIGINT, 255},
        {"TERM", SIGTERM, 255},
        {"HUP", SIGHUP, 255},
        // The rest end by their own default action.
        {"QUIT", SIGQUIT, 128 + SIGQUIT},
        {"USR1", SIGUSR1, 128 + SIGUSR1},
        {"USR2", SIGUSR2, 128 + SIGUSR2},
        {"ALRM", SIGALRM, 128 + SIGALRM},
        {"PIPE", SIGPIPE, 128 + SIGPIPE},
        {"VTALRM", SIGVTALRM, 128 + SIGVTALRM},
        {"PROF", SIGPROF, 128 + SIGPROF},
        {"XCPU", SIGXCPU, 128 + SIGXCPU},
        {"XFSZ", SIGXFSZ, 128 + SIGXFSZ},
        {"RTMIN1", rtSignal, 128 + rtSignal},
        {"ABRT", SIGABRT, 128 + SIGABRT},
    };
    // All at once, each in its own terminal.
    for (const Case& c : cases) tmux.start(c.name, "diagnose", 80, 25);
    for (const Case& c : cases) {
        ASSERT_TRUE(shows(c.name, kPrompt)) << c.name;
        ASSERT_EQ(kill(tmux.pid(c.name), c.signal), 0) << c.name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ends(c.name));
        EXPECT_EQ(tmux.file(c.name, "status"), std::to_string(c.status) + "\n");
        EXPECT_FALSE(tmux.file(c.name, "before").empty());
        EXPECT_EQ(tmux.file(c.name, "after"), tmux.file(c.name, "before"));
        // The colours are reset and the cursor is visible for the shell.
        EXPECT_TRUE(shows(c.name, "PROMPT$"));
    }
}

TEST_F(TerminalInTmux, StopPutsTheTerminalBackAndContinueTakesItAgainAndRedraws) {
    tmux.start("job", "diagnose", 80, 25, true);
    ASSERT_TRUE(shows("job", kPrompt));
    const std::string tty = tmux.tty("job");
    const std::string raw = sttyOf(tty);
    tmux.run("send-keys -t job a b");
    ASSERT_TRUE(shows("job", "b 2"));

    ASSERT_EQ(kill(tmux.pid("job"), SIGTSTP), 0);
    ASSERT_TRUE(waitUntil([&] { return tmux.has("job", "during"); })) << tmux.screenText("job");
    EXPECT_EQ(tmux.file("job", "during"), tmux.file("job", "before"));
    EXPECT_NE(raw, tmux.file("job", "before"));
    // Something else writes on the terminal meanwhile.
    { std::ofstream(tty) << "\x1b[2J\x1b[HSOMETHING ELSE"; }
    ASSERT_TRUE(shows("job", "SOMETHING ELSE"));

    std::ofstream(dir.file("job/go")) << "";
    // Back in raw mode, with its whole screen drawn again.
    ASSERT_TRUE(shows("job", "a 1      your number=3"));
    EXPECT_TRUE(waitUntil([&] { return sttyOf(tty) == raw; })) << sttyOf(tty);
    EXPECT_EQ(tmux.screenText("job").find("SOMETHING ELSE"), std::string::npos) << tmux.screenText("job");
    // Keys are keys again: c is read once (no echo of the terminal's own),
    // and Ctrl+Z is the key 26 (shown as an arrow), not a stop.
    tmux.run("send-keys -t job c C-z");
    ASSERT_TRUE(shows("job", "\u2192"));
    const auto lines = tmux.screen("job");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "c 3");
    EXPECT_EQ(lines[3], "\u2192");
    tmux.run("send-keys -t job Enter Escape");
    ASSERT_TRUE(ends("job"));
    EXPECT_EQ(tmux.file("job", "status"), "0\n");
    EXPECT_EQ(tmux.file("job", "after"), tmux.file("job", "before"));
}

TEST_F(TerminalInTmux, PastedKeysAllArriveAndPasteModeEndsWithTheProgram) {
    // After the program, the shell reads a line: pasted into it, it must
    // come without the brackets of a paste.
    tmux.start("paste", "diagnose", 80, 25, false, "printf 'READ> '; IFS= read -r line; printf %s \"$line\" > line\n");
    ASSERT_TRUE(shows("paste", kPrompt));
    // 40 keys at once, more than the 15 the keyboard buffer holds: typed
    // keys that find it full are dropped, pasted ones wait for room.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
    ASSERT_EQ(letters.size(), 40u);
    tmux.run("set-buffer -b keys -- " + letters);
    tmux.run("paste-buffer -p -d -b keys -t paste");
    ASSERT_TRUE(shows("paste", "your number=1770"));  // 1575 for a-z, 195 for a-n
    tmux.run("send-keys -t paste Enter");
    ASSERT_TRUE(shows("paste", "homo sapiens"));
    EXPECT_NE(tmux.screenText("paste").find("your number=1770"), std::string::npos) << tmux.screenText("paste");
    tmux.run("send-keys -t paste Escape");
    ASSERT_TRUE(shows("paste", "READ>"));  // the shell's turn
    tmux.run("set-buffer -b shell -- hello");
    tmux.run("paste-buffer -p -d -b shell -t paste");
    tmux.run("send-keys -t paste Enter");
    ASSERT_TRUE(ends("paste"));
    EXPECT_EQ(tmux.file("paste", "status"), "0\n");
    EXPECT_EQ(tmux.file("paste", "line"), "hello");
}

TEST_F(TerminalInTmux, AnEndedProgramLeavesItsWholeScreenAndThePromptBelowItsCursor) {
    tmux.start("end", "diagnose", 80, 25);
    ASSERT_TRUE(shows("end", kPrompt));
    tmux.run("send-keys -t end a b c Enter");
    ASSERT_TRUE(shows("end", "homo sapiens"));
    tmux.run("send-keys -t end Escape");
    ASSERT_TRUE(ends("end"));
    ASSERT_TRUE(shows("end", "PROMPT$"));
    EXPECT_EQ(tmux.file("end", "status"), "0\n");
    // Nothing scrolled away: the first row is still the first, and the
    // prompt is on the row after the one the program's cursor was on.
    const std::vector<std::string> expected = {
        "a 1      your number=6",
        "b 2",
        "c 3      press [Enter] to reenter or press [Esc] to exit",
        "",
        "",
        "",
        "         diagnosis:",
        "",
        "          homo sapiens",
        "PROMPT$",
    };
    auto lines = tmux.screen("end");
    ASSERT_EQ(lines.size(), 25u) << tmux.screenText("end");
    for (std::size_t i = expected.size(); i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << "row " << i + 1;
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected) << tmux.screenText("end");
}

TEST_F(TerminalInTmux, ATooSmallTerminalIsToldTheSizeNeededAndTheProgramWaits) {
    tmux.start("small", "diagnose", 60, 20);
    tmux.start("broken", "diagnose", 60, 20);
    ASSERT_TRUE(shows("small", "This needs a terminal of 80x25 or larger (now 60x20)"));
    ASSERT_TRUE(shows("broken", "This needs a terminal of 80x25 or larger (now 60x20)"));
    // Ctrl+C still breaks.
    tmux.run("send-keys -t broken C-c");
    // The program waits: keys typed meanwhile wait with it, so these do not
    // end it yet (a program that went on would be gone at once).
    tmux.run("send-keys -t small a Enter Escape");
    tmux.run("resize-window -t small -x 70 -y 30");
    ASSERT_TRUE(shows("small", "(now 70x30)"));
    EXPECT_FALSE(tmux.has("small", "status")) << tmux.screenText("small");
    tmux.run("resize-window -t small -x 80 -y 25");
    ASSERT_TRUE(ends("small"));
    EXPECT_EQ(tmux.file("small", "status"), "0\n");
    const auto lines = tmux.screen("small");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "a 1      your number=1") << tmux.screenText("small");

    ASSERT_TRUE(ends("broken"));
    EXPECT_EQ(tmux.file("broken", "status"), "255\n");
    EXPECT_EQ(tmux.file("broken", "after"), tmux.file("broken", "before"));
}

}  // namespace

namespace {

TEST_F(TerminalInTmux, ATerminalThatFitsAgainShowsTheScreenAtOnce) {
    // Each waits for a key: the screen must come back without one.
    const struct {
        const char* name;
        const char* program;
        const char* first;  // what it shows first
        const char* keys;   // typed then, to reach the wait
        const char* shown;
    } cases[] = {
        {"name", "diagnose", kPrompt, "", kPrompt},
        {"menu", "babble", "[g] - genegate", "", "[g] - genegate"},
        {"options", "babble", "[g] - genegate", "o", "kol-vo chastei:"},
        {"prompt", "melody", "[p] - play", "n", "Max volume (from 1 to oo):"},
    };
    for (const auto& c : cases) tmux.start(c.name, c.program, 80, 25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(shows(c.name, c.first));
        if (*c.keys) tmux.run("send-keys -t " + std::string(c.name) + " " + c.keys);
        ASSERT_TRUE(shows(c.name, c.shown));
        // A drag by one column and back is enough.
        tmux.run("resize-window -t " + std::string(c.name) + " -x 79 -y 25");
        ASSERT_TRUE(shows(c.name, "(now 79x25)"));
        tmux.run("resize-window -t " + std::string(c.name) + " -x 80 -y 25");
        EXPECT_TRUE(shows(c.name, c.shown));
        EXPECT_EQ(tmux.screenText(c.name).find("This needs"), std::string::npos) << tmux.screenText(c.name);
    }
}

TEST_F(TerminalInTmux, ABackgroundJobLeavesTheTerminalAloneUntilItIsBroughtToTheForeground) {
    const struct {
        const char* name;
        const char* signals;  // how the job gets SIGTTIN and SIGTTOU
        const char* job;      // what `jobs` says of it meanwhile
    } cases[] = {
        // As from an interactive shell: the job stops, as one that reads its terminal does.
        {"stops", "--default-signal=TTIN,TTOU", "Stopped"},
        // Ignored (as tmux leaves them to a script): it cannot stop, so it waits.
        {"waits", "--ignore-signal=TTIN,TTOU", "Running"},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directory(dir.file(c.name));
        {
            std::ofstream script(dir.file(std::string(c.name) + "/run.sh"));
            script << "cd '" << dir.file(c.name) << "'\nset -m\nstty -g > before\n"
                   << "env " << c.signals << " SKYLARO_BACKEND=terminal '" << e2e::programPath("babble") << "' &\n"
                   << "sleep 1\njobs > jobs\nstty -g > during\nprintf 'SHELL HERE\\n'\n"
                   << "until [ -e go ]; do sleep 0.02; done\nfg > /dev/null; st=$?\n"
                   << "stty -g > after\necho $st > status.new && mv status.new status\nexec sleep 600\n";
        }
        tmux.run("new-session -d -s " + std::string(c.name) + " -x 80 -y 25 \"bash --norc --noprofile '" +
                 dir.file(std::string(c.name) + "/run.sh") + "'\"");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(shows(c.name, "SHELL HERE"));
        // The terminal is as the shell has it, and shows nothing of the program.
        EXPECT_NE(tmux.file(c.name, "jobs").find(c.job), std::string::npos) << tmux.file(c.name, "jobs");
        EXPECT_EQ(tmux.file(c.name, "during"), tmux.file(c.name, "before"));
        EXPECT_EQ(tmux.screenText(c.name).find("genegate"), std::string::npos) << tmux.screenText(c.name);

        std::ofstream(dir.file(std::string(c.name) + "/go")) << "";
        ASSERT_TRUE(shows(c.name, "[g] - genegate"));
        tmux.run("send-keys -t " + std::string(c.name) + " Escape");
        ASSERT_TRUE(ends(c.name));
        EXPECT_EQ(tmux.file(c.name, "status"), "0\n");
        EXPECT_EQ(tmux.file(c.name, "after"), tmux.file(c.name, "before"));
    }
}

// Runs a program on a pseudo-terminal of 80x25 with `environment` added
// (NAME=VALUE, or NAME= to unset), typing `keys` once its screen shows
// `ready` (or at once when empty). Output is read for `seconds` or until it
// ends; the exit status is -1 when it is still running (it is then killed).
// `arguments` follow the program's name on its command line.
struct PtyRun {
    std::string output;
    std::size_t readyAt = std::string::npos;  // the output's size when `ready` had shown and settled
    double secondsAfterReady = 0;             // how long output was read from then on
    int status = -1;
};
PtyRun runProgramOnPty(const std::string& program, const std::vector<std::string>& environment,
                       const std::string& ready, double seconds, const std::vector<std::string>& arguments = {}) {
    PtyRun run;
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return run;
    if (child == 0) {
        setenv("SKYLARO_BACKEND", "terminal", 1);
        for (const auto& setting : environment) {
            const auto eq = setting.find('=');
            if (eq + 1 == setting.size()) {
                unsetenv(setting.substr(0, eq).c_str());
            } else {
                setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
            }
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::optional<std::chrono::steady_clock::time_point> settle;
    std::chrono::steady_clock::time_point readyTime{};
    int status = 0;
    bool exited = false;
    while (std::chrono::steady_clock::now() < end) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        if (!settle && !ready.empty() && run.output.find(ready) != std::string::npos)
            settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        if (settle && run.readyAt == std::string::npos && std::chrono::steady_clock::now() >= *settle) {
            run.readyAt = run.output.size();
            readyTime = std::chrono::steady_clock::now();
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
    }
    if (run.readyAt != std::string::npos)
        run.secondsAfterReady = std::chrono::duration<double>(std::chrono::steady_clock::now() - readyTime).count();
    // Its terminal closed: it is ending, if it has not ended.
    for (int i = 0; i < 50 && !exited; ++i) {
        exited = waitpid(child, &status, WNOHANG) == child;
        if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(master);
    return run;
}

TEST(TerminalBackend, ADumbTerminalIsToldInOneLineAndGetsNoEscapeSequences) {
    const std::string babble = e2e::programPath("babble");
    ASSERT_FALSE(babble.empty());
    const PtyRun dumb = runProgramOnPty(babble, {"TERM=dumb"}, "", 10);
    EXPECT_EQ(dumb.status, 1);
    EXPECT_EQ(dumb.output.find('\x1b'), std::string::npos) << dumb.output;
    EXPECT_NE(dumb.output.find("TERM=dumb"), std::string::npos) << dumb.output;
    EXPECT_EQ(std::count(dumb.output.begin(), dumb.output.end(), '\n'), 1) << dumb.output;
    // No TERM at all, or one not known, is taken as ANSI.
    for (const char* term : {"TERM=", "TERM=no-such-terminal"}) {
        SCOPED_TRACE(term);
        const PtyRun ansi = runProgramOnPty(babble, {term}, "genegate", 1.5);
        EXPECT_NE(ansi.output.find("[g] - genegate"), std::string::npos) << ansi.output;
    }
}

TEST(TerminalBackend, AProgramWaitingForAKeyWritesNothingAfterItsScreen) {
    for (const char* program : {"diagnose", "babble"}) {
        SCOPED_TRACE(program);
        const std::string path = e2e::programPath(program);
        ASSERT_FALSE(path.empty());
        const PtyRun run =
            runProgramOnPty(path, {}, program == std::string("babble") ? "by jk.Tarvolm" : "familiya", 2.5);
        ASSERT_NE(run.readyAt, std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(run.readyAt), "");
    }
}

// Melody's menu banner changes only its colours, about ten times a second:
// each repaint moves the cursor to its rows and writes them again, which a
// screen reader reading the terminal would read out each time. Calm, the
// terminal gets at most three of them a second, and the same characters.
TEST(TerminalBackend, CalmHoldsMelodysBannerRepaintsToThreeASecond) {
    const std::string melody = e2e::programPath("melody");
    ASSERT_FALSE(melody.empty());
    const auto repaints = [](const PtyRun& run) {
        const std::string after = run.output.substr(run.readyAt);
        int count = 0;
        for (std::size_t at = 0; (at = after.find("\x1b[2;", at)) != std::string::npos; ++at) ++count;
        return count / run.secondsAfterReady;
    };
    // The signature is the menu's last line.
    const PtyRun plain = runProgramOnPty(melody, {}, "by jk.Tarvolm", 3.5);
    const PtyRun calm = runProgramOnPty(melody, {}, "by jk.Tarvolm", 3.5, {"--calm"});
    ASSERT_NE(plain.readyAt, std::string::npos) << plain.output;
    ASSERT_NE(calm.readyAt, std::string::npos) << calm.output;
    ASSERT_GT(plain.secondsAfterReady, 2.5);
    ASSERT_GT(calm.secondsAfterReady, 2.5);
    const double plainRate = repaints(plain), calmRate = repaints(calm);
    std::printf("melody's banner in the terminal: %.1f repaints a second, %.1f when calm (%zu and %zu bytes)\n",
                plainRate, calmRate, plain.output.size() - plain.readyAt, calm.output.size() - calm.readyAt);
    EXPECT_GE(plainRate, 6.0);
    // 350 ms apart at the least: 3 in any second, so at most 3 a second on
    // average, and a repaint at each end of the stretch read.
    EXPECT_LE(calmRate, 3.0 + 1.0 / calm.secondsAfterReady);
    EXPECT_GE(calmRate, 1.0);  // the colours still change, slowly
    // The banner's characters are on the screen all the same.
    EXPECT_NE(calm.output.find("|\\  /|   /\\   | |\\  |"), std::string::npos);
}

// A colour change held back by calm painting shows while the program waits
// for a key, with nothing else to paint.
TEST(TerminalBackend, CalmShowsAHeldColourWhileTheProgramWaitsForAKey) {
    for (const bool calm : {false, true}) {
        SCOPED_TRACE(calm ? "calm" : "not calm");
        const std::vector<std::string> arguments =
            calm ? std::vector<std::string>{"--calm"} : std::vector<std::string>{};
        const PtyRun run = runProgramOnPty(e2e::selfPath(), {"SUITE_HOST_PROBE=recolour", "SKYLARO_BACKEND=terminal"},
                                           "", 1.5, arguments);
        EXPECT_EQ(run.status, -1) << "it should still wait for a key";
        const std::size_t red = run.output.find("\x1b[0;91;40mCALM");
        const std::size_t green = run.output.find("\x1b[0;92;40mCALM");
        ASSERT_NE(red, std::string::npos) << run.output;
        ASSERT_NE(green, std::string::npos) << run.output;
        EXPECT_LT(red, green);
    }
}

}  // namespace
