#pragma once
// Signals from the host while a program runs on a real backend. One object
// owns them for the whole run: it is made where the program is started and
// handed to the backend; making a second one while it lives is refused.
//
// SIGINT (Ctrl+C in the terminal that started a windowed program, or kill
// -INT) acts as Ctrl-Break: the program gets a break request and ends with
// "^C" and exit code 255 at its next console read or write. A second SIGINT
// before that ends it at once with 255, for programs that do no console
// input or output. SIGTERM and SIGHUP end it at once with 255, as closing the
// window does. Either way the program unwinds normally, so the terminal and
// the audio device are put back in order.
//
// Every other signal whose default action ends the process (SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, the
// real-time signals, and the crash signals SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS) first puts back what the restorer holds (the
// terminal), then ends the process by the signal's own default action, so
// its exit status still names the signal. A crash signal goes on to the
// handler that was there before (a sanitizer's report, or the default).
// SIGPIPE is one of these: a reader that went away ends the program as it
// ends any filter, only with the terminal put back first.
//
// SIGTSTP, SIGTTIN and SIGTTOU put the terminal back and stop the process;
// SIGCONT is reported by check(), so the backend can take the terminal again
// and redraw. SIGWINCH is reported too. Signals other than SIGINT, SIGTERM
// and SIGHUP that were ignored when the program started stay ignored.
// SIGKILL and SIGSTOP cannot be caught: after them nothing is put back.
#include <atomic>
#include <csignal>
#include <vector>

#include "platform/backend.h"

namespace plat {

class HostSignals {
public:
    // What has to be put back before the process stops or ends by a signal,
    // or exits without unwinding. Called from a signal handler, or at exit:
    // the implementation may only use async-signal-safe calls.
    class Restorer {
    public:
        virtual void restoreForSignal() noexcept = 0;

    protected:
        ~Restorer() = default;
    };

    // What happened since the last check, besides a break or an end.
    struct Events {
        bool resumed = false;  // continued after a stop
        bool resized = false;  // the terminal's size changed
    };

    // Installs the handlers and opens the wake-up pipe. Throws
    // std::logic_error while another HostSignals exists, and
    // std::system_error when the pipe cannot be made.
    HostSignals();
    // Puts back the handlers that were there before and closes the pipe.
    ~HostSignals();
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

    // Applies the signals that arrived since the last call: sets
    // input.breakRequested, or throws ProgramEnd{kBreakExitCode}; returns the rest.
    Events check(InputSink& input);

    // Whether a signal that ends the program (SIGTERM, SIGHUP, a second
    // SIGINT) has come, for a wait that cannot call check().
    bool ending() const { return terminate_.load() || interrupts_.load() >= 2; }

    // Becomes readable when a signal arrives, so a poll() on it wakes up;
    // check() drains it. Never one of the standard descriptors 0-2.
    int wakeFd() const { return wakeRead_; }

    // The one restorer to call (nullptr: none). Its owner removes it before
    // it goes away.
    void setRestorer(Restorer* restorer) { restorer_.store(restorer); }

    // A file to remove should the process end by a signal (a temporary file
    // that would be left half-made); nullptr for none. The path must stay
    // as it is while it is set. Works whether or not a HostSignals exists,
    // though only one that exists catches the signals.
    static void removeOnSignalEnd(const char* path) { doomedFile_.store(path); }

private:
    static void onNotice(int signal);  // INT, TERM, HUP, CONT, WINCH: noted for check()
    static void onFatal(int signal);   // put back, then the default action
    static void onCrash(int signal);   // put back, then the previous handler
    static void onStop(int signal);    // put back, then stop
    static void restoreNow() noexcept;
    static void restoreAtExit();
    void install(int signal, void (*handler)(int), bool evenIfIgnored);
    const struct sigaction* previousOf(int signal) const;

    struct Installed {
        int signal;
        struct sigaction previous;
    };

    static std::atomic<HostSignals*> current_;
    static std::atomic<const char*> doomedFile_;
    std::atomic<int> interrupts_{0};
    std::atomic<bool> terminate_{false};
    std::atomic<bool> resumed_{false};
    std::atomic<bool> resized_{false};
    std::atomic<bool> woken_{false};  // a byte went into the wake-up pipe since it was last emptied
    std::atomic<Restorer*> restorer_{nullptr};
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::vector<Installed> installed_;
};

}  // namespace plat
