/*
 * Signal handlers only record what arrived in atomics and write a byte to a pipe; check(), called
 * in normal program flow, turns that record into a break request or a ProgramEnd exception. The
 * state is global because a handler gets no object, so only one HostSignals should live at a time:
 * a second would reset the counts and overwrite the saved handlers.
 */
#include "platform/host/host_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/platform.h"

namespace plat {
namespace {

std::atomic<int> gInterrupts{0};
std::atomic<bool> gTerminate{false};
int gWakePipe[2] = {-1, -1};
struct sigaction gPrevious[3];
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGINT) {
        gInterrupts.fetch_add(1);
    } else {
        gTerminate.store(true);
    }
    // The pipe is non-blocking, so a full one drops the byte, which loses nothing: the reader
    // already has something to wake it.
    if (gWakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(gWakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

HostSignals::HostSignals() {
    gInterrupts = 0;
    gTerminate = false;
    if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking poll() returns with EINTR
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
}

HostSignals::~HostSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
}

void HostSignals::check(InputSink& input) {
    // Drained before the flags are read: a signal landing in between leaves its byte for the next
    // poll().
    if (gWakePipe[0] >= 0) {
        char drain[64];
        while (read(gWakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    const int interrupts = gInterrupts.load();
    if (gTerminate.load() || interrupts >= 2) throw ProgramEnd{255};
    if (interrupts == 1) input.breakRequested = true;
}

int HostSignals::wakeFd() const { return gWakePipe[0]; }

}  // namespace plat
