#pragma once
// Signals from the host while a program runs on a real backend.
//
// SIGINT (Ctrl+C in the terminal that started a windowed program, or kill
// -INT) acts as Ctrl-Break: the program gets a break request and ends with
// "^C" and exit code 255 at its next console read or write. A second SIGINT
// before that ends it at once with 255, for programs that do no console
// input or output. SIGTERM and SIGHUP end it at once with 255, as closing the
// window does. Either way the program unwinds normally, so the terminal and
// the audio device are put back in order.
#include "platform/backend.h"

namespace plat {

class HostSignals {
public:
    // Installs the handlers; the previous ones come back on destruction.
    HostSignals();
    ~HostSignals();
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

    // Applies the signals that arrived since the last call: sets
    // input.breakRequested, or throws ProgramEnd{255}.
    void check(InputSink& input);

    // Becomes readable when a signal arrives, so a poll() on it wakes up;
    // check() drains it.
    int wakeFd() const;
};

}  // namespace plat
