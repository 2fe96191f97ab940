#include "platform/terminal/terminal_mode.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

namespace plat {
namespace {

constexpr char kPasteOn[] = "\x1b[?2004h";

// Appends text to a fixed buffer (no allocation: used in signal handlers).
struct FixedText {
    char bytes[64];
    std::size_t size = 0;

    void add(const char* text) {
        while (*text && size < sizeof bytes) bytes[size++] = *text++;
    }
    // Digits come out lowest first, so they are stored and then copied backwards: 25 is stored as
    // 5, 2 and written as 25. The do loop gives 0 its one digit.
    void add(int number) {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && n < 11);
        while (n > 0 && size < sizeof bytes) bytes[size++] = digits[--n];
    }
};

void writeAll(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

TerminalMode::TerminalMode(HostSignals& signals, int inputFd, int outputFd, bool inputIsTerminal, bool outputIsTerminal)
    : signals_(signals),
      in_(inputFd),
      out_(outputFd),
      inputIsTerminal_(inputIsTerminal),
      outputIsTerminal_(outputIsTerminal) {
    signals_.setRestorer(this);
}

TerminalMode::~TerminalMode() {
    putBack();
    signals_.setRestorer(nullptr);
}

bool TerminalMode::waitForForeground() {
    const int fd = inputIsTerminal_ ? in_ : (outputIsTerminal_ ? out_ : -1);
    if (fd < 0) return true;
    for (;;) {
        const pid_t foreground = tcgetpgrp(fd);
        if (foreground == -1 || foreground == getpgrp()) return true;
        if (signals_.ending()) return false;
        // Stopped here until the shell continues the job (in the foreground
        // with fg, or again in the background with bg, which comes back here).
        raise(inputIsTerminal_ ? SIGTTIN : SIGTTOU);
        // A process group that cannot stop (orphaned, or the signal ignored)
        // looks again a moment later.
        if (tcgetpgrp(fd) != getpgrp()) {
            const timespec pause{0, 100'000'000};
            nanosleep(&pause, nullptr);
        }
    }
}

bool TerminalMode::take() {
    if (!waitForForeground()) return false;
    // No signal handler may see raw mode set but not yet noted (it would
    // leave the terminal raw), so none runs on this thread meanwhile.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    if (inputIsTerminal_ && !raw_.load()) {
        termios settings{};
        if (tcgetattr(in_, &settings) == 0) {
            settings_ = settings;
            termios raw = settings;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
            raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            if (tcsetattr(in_, TCSANOW, &raw) == 0) raw_.store(true);
        }
    }
    if (raw_.load() && outputIsTerminal_ && !paste_.load()) {
        writeAll(out_, kPasteOn, sizeof kPasteOn - 1);
        paste_.store(true);
    }
    if (raw_.load() || outputIsTerminal_) taken_.store(true);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

void TerminalMode::putBack() noexcept {
    if (!taken_.exchange(false)) return;
    // A signal handler can run between a failed call and the check of its errno, so the value must
    // survive.
    const int savedErrno = errno;
    if (outputIsTerminal_) {
        // The longest text, with a ten-digit row, takes 35 bytes, so nothing is cut off.
        FixedText text;
        const int row = cursorRow_.load();
        if (row > 0) {
            text.add("\x1b[");
            text.add(row);
            text.add(";1H");
        }
        text.add("\x1b[0m\x1b[?25h");
        if (paste_.exchange(false)) text.add("\x1b[?2004l");
        if (row > 0) text.add("\r\n");
        writeAll(out_, text.bytes, text.size);
    }
    if (raw_.exchange(false)) tcsetattr(in_, TCSANOW, &settings_);
    errno = savedErrno;
}

}  // namespace plat
