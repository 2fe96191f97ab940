#pragma once
// What a program changes in the terminal it runs in, and putting it back
// however the program ends or stops: standard input in raw mode (no echo, no
// line editing, Ctrl+C and Ctrl+Z bytes rather than signals), bracketed paste
// on, colours and the cursor as the program's screen leaves them. It is the
// restorer of the host's signals, so a signal that stops or ends the process
// puts the terminal back first; at a normal end the backend calls leave().
#include <termios.h>

#include <atomic>

#include "platform/posix/host_signals.h"

namespace plat {

class TerminalMode : private HostSignals::Restorer {
public:
    TerminalMode(HostSignals& signals, int inputFd, int outputFd, bool inputIsTerminal, bool outputIsTerminal);
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Takes the terminal: raw mode and bracketed paste when standard input
    // is a terminal (and the output one too, for the paste). Again after a
    // stop: the settings to put back are read afresh each time. A process
    // that is not in the terminal's foreground process group (started with
    // `&`, or sent on with `bg`) touches nothing there: it stops itself with
    // SIGTTIN (SIGTTOU for output only), as a background job that reads its
    // terminal is stopped, and takes the terminal once it is continued in
    // the foreground. Returns false when a signal to end the program came
    // meanwhile (nothing is taken then).
    bool take();
    // Whether input is in raw mode now.
    bool raw() const { return raw_.load(); }
    // The row of the program's cursor on the terminal (1-based; 0: nothing
    // shown). The terminal is left with its cursor on the row after it, for
    // the shell's prompt.
    void setCursorRow(int row) { cursorRow_.store(row); }
    // Puts the terminal back: cursor below the program's cursor row, colours
    // reset, cursor shown, bracketed paste off, the settings as they were.
    void leave() noexcept { putBack(); }

private:
    bool waitForForeground();
    void restoreForSignal() noexcept override { putBack(); }
    void putBack() noexcept;  // async-signal-safe

    HostSignals& signals_;
    int in_;
    int out_;
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    termios settings_{};
    std::atomic<bool> raw_{false};    // input is in raw mode; settings_ hold what to put back
    std::atomic<bool> taken_{false};  // something is to be put back
    std::atomic<bool> paste_{false};  // bracketed paste is on
    std::atomic<int> cursorRow_{0};
};

}  // namespace plat
