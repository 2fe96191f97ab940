#include "platform/posix/host_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/platform.h"

namespace plat {
namespace {

// Signals whose default action ends the process and that say nothing about
// the program itself: the process ends by them after the terminal is back.
constexpr int kFatalSignals[] = {
    SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals of a fault in the program: a sanitizer may want to report them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Moves a new descriptor above the standard ones, so a closed standard
// input or output never turns into this one.
int aboveStandardDescriptors(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return moved;
}

// Ends the process by `signal`'s default action, from inside its handler.
void dieBy(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);  // pending while the handler blocks it
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace

std::atomic<HostSignals*> HostSignals::current_{nullptr};
std::atomic<const char*> HostSignals::doomedFile_{nullptr};

HostSignals::HostSignals() {
    HostSignals* none = nullptr;
    if (!current_.compare_exchange_strong(none, this)) {
        throw std::logic_error("the host's signals already have an owner; only one HostSignals may exist at a time");
    }
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeWrite_ = aboveStandardDescriptors(fds[1]);
        wakeRead_ = aboveStandardDescriptors(fds[0]);
    }
    if (wakeRead_ < 0 || wakeWrite_ < 0) {
        const int error = errno;
        if (wakeRead_ >= 0) close(wakeRead_);
        if (wakeWrite_ >= 0) close(wakeWrite_);
        current_.store(nullptr);
        throw std::system_error(error, std::generic_category(), "cannot open the signal wake-up pipe");
    }

    static bool atExitInstalled = false;
    if (!atExitInstalled) {
        std::atexit(&HostSignals::restoreAtExit);
        atExitInstalled = true;
    }

    install(SIGINT, &onNotice, true);
    install(SIGTERM, &onNotice, true);
    install(SIGHUP, &onNotice, true);
    install(SIGCONT, &onNotice, true);
    install(SIGWINCH, &onNotice, true);
    for (int signal : kFatalSignals) install(signal, &onFatal, false);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install(signal, &onFatal, false);
    for (int signal : kCrashSignals) install(signal, &onCrash, false);
    for (int signal : kStopSignals) install(signal, &onStop, false);
}

HostSignals::~HostSignals() {
    for (auto it = installed_.rbegin(); it != installed_.rend(); ++it) sigaction(it->signal, &it->previous, nullptr);
    current_.store(nullptr);
    close(wakeRead_);
    close(wakeWrite_);
}

void HostSignals::install(int signal, void (*handler)(int), bool evenIfIgnored) {
    Installed entry{signal, {}};
    if (sigaction(signal, nullptr, &entry.previous) != 0) return;
    if (entry.previous.sa_handler == SIG_IGN && !evenIfIgnored) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Stopping and continuing run one after the other, never inside each other.
    for (int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    sigaddset(&action.sa_mask, SIGCONT);
    // No SA_RESTART for a break or an end: a blocking call returns with EINTR.
    action.sa_flags = signal == SIGCONT || signal == SIGWINCH ? SA_RESTART : 0;
    if (sigaction(signal, &action, nullptr) == 0) installed_.push_back(entry);
}

const struct sigaction* HostSignals::previousOf(int signal) const {
    for (const auto& entry : installed_) {
        if (entry.signal == signal) return &entry.previous;
    }
    return nullptr;
}

void HostSignals::onNotice(int signal) {
    HostSignals* self = current_.load();
    if (!self) return;
    const int savedErrno = errno;
    switch (signal) {
        case SIGINT:
            self->interrupts_.fetch_add(1);
            break;
        case SIGCONT:
            self->resumed_.store(true);
            break;
        case SIGWINCH:
            self->resized_.store(true);
            break;
        default:
            self->terminate_.store(true);
            break;
    }
    // The byte first: a look that sees woken_ finds it in the pipe.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(self->wakeWrite_, &byte, 1);
    self->woken_.store(true);
    errno = savedErrno;
}

void HostSignals::onFatal(int signal) {
    restoreNow();
    if (const char* path = doomedFile_.exchange(nullptr)) unlink(path);
    dieBy(signal);
}

void HostSignals::onCrash(int signal) {
    restoreNow();
    if (const char* path = doomedFile_.exchange(nullptr)) unlink(path);
    const HostSignals* self = current_.load();
    const struct sigaction* previous = self ? self->previousOf(signal) : nullptr;
    if (!previous) dieBy(signal);
    // Hand the signal on; it is delivered when this handler returns.
    sigaction(signal, previous, nullptr);
    raise(signal);
}

void HostSignals::onStop(int signal) {
    const int savedErrno = errno;
    restoreNow();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    struct sigaction mine {};
    sigaction(signal, &fallback, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigset_t before;
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, &before);  // stops here until continued
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal, &mine, nullptr);
    // Continued, or never stopped (an orphaned process group does not stop
    // on these): either way the terminal is to be taken again.
    if (HostSignals* self = current_.load()) {
        self->resumed_.store(true);
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(self->wakeWrite_, &byte, 1);
        self->woken_.store(true);
    }
    errno = savedErrno;
}

void HostSignals::restoreNow() noexcept {
    const int savedErrno = errno;
    if (HostSignals* self = current_.load()) {
        if (Restorer* restorer = self->restorer_.load()) restorer->restoreForSignal();
    }
    errno = savedErrno;
}

void HostSignals::restoreAtExit() { restoreNow(); }

HostSignals::Events HostSignals::check(InputSink& input) {
    // The pipe holds something only after a signal: most looks cost no system call.
    if (woken_.exchange(false)) {
        char drain[64];
        while (read(wakeRead_, drain, sizeof drain) > 0) {
        }
    }
    const int interrupts = interrupts_.load();
    if (terminate_.load() || interrupts >= 2) throw ProgramEnd{kBreakExitCode};
    if (interrupts == 1) input.breakRequested = true;
    Events events;
    events.resumed = resumed_.exchange(false);
    events.resized = resized_.exchange(false);
    return events;
}

}  // namespace plat
