#include "platform/terminal/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/console/screen_text.h"
#include "platform/platform.h"
#include "platform/time/timing.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

constexpr auto kRefreshInterval = 16ms;
}  // namespace

TerminalBackend::TerminalBackend(HostSignals& signals, SoundOutputFactory openSound, int inputFd, int outputFd)
    : openSound_(std::move(openSound)),
      in_(inputFd),
      out_(outputFd),
      inputIsTerminal_(isatty(inputFd) == 1),
      outputIsTerminal_(isatty(outputFd) == 1),
      decoder_(!inputIsTerminal_),
      signals_(signals),
      mode_(signals, inputFd, outputFd, inputIsTerminal_, outputIsTerminal_) {
    // A terminal that takes no escape sequences would print them as
    // garbage; unset or unknown TERM is taken as ANSI.
    if (outputIsTerminal_) {
        const char* term = std::getenv("TERM");
        if (term && std::strcmp(term, "dumb") == 0) {
            throw std::runtime_error(
                "this terminal (TERM=dumb) cannot show the screen; it needs one that takes ANSI "
                "escape sequences, such as xterm, or a display");
        }
    }
    terminalHeld_ = mode_.take();
}

TerminalBackend::~TerminalBackend() = default;

void TerminalBackend::attach(const Screen& screen, InputSink& input) {
    screen_ = &screen;
    input_ = &input;
    // Before the program starts it cannot be ended: no waiting here.
    if (outputIsTerminal_) present(true, false);
}

bool TerminalBackend::canShowGraphics() {
    if (noGraphicsNote_.empty() || noteAtEnd_) return false;
    if (outputIsTerminal_ && isatty(STDERR_FILENO) == 1) {
        noteAtEnd_ = true;
        return false;
    }
    const std::string line = noGraphicsNote_ + "\n";
    noGraphicsNote_.clear();
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    return false;
}

// ---- Output ----

void TerminalBackend::writeOut(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // output gone: nothing more to show
        done += static_cast<std::size_t>(n);
    }
}

bool TerminalBackend::terminalFits() {
    winsize size{};
    terminalColumns_ = kTextColumns;
    terminalRows_ = kTextRows;
    if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        terminalColumns_ = size.ws_col;
        terminalRows_ = size.ws_row;
    }
    return terminalColumns_ >= kTextColumns && terminalRows_ >= kTextRows;
}

void TerminalBackend::present(bool ignoreRateLimit, bool mayWait) {
    // Not in the foreground: an end was asked for while waiting to be.
    if (!outputIsTerminal_ || !terminalHeld_) return;
    if (!terminalFits()) {
        if (!mayWait) {
            showSizeMessage();
            return;
        }
        waitForRoom();
        if (!terminalFits()) return;  // a break ended the wait
    }
    // Another size (a terminal may reflow what it shows), or the size
    // message in between: all is drawn again.
    if (terminalColumns_ != paintedColumns_ || terminalRows_ != paintedRows_) painter_.forget();
    const bool full = !painter_.known();
    const bool cursorMoved =
        screen_->cursorColumn != painter_.cursorColumn() || screen_->cursorRow != painter_.cursorRow();
    const auto t = Clock::now();
    const bool heldDue = painter_.holding() && t >= heldChangeDue();
    if (!full && !cursorMoved && screen_->generation == presentedGeneration_ && !heldDue) return;
    if (!ignoreRateLimit && !full && t - lastPresent_ < kRefreshInterval) return;
    writeOut(painter_.paint(screen_->text, screen_->cursorColumn, screen_->cursorRow, paintTime(t)));
    paintedColumns_ = terminalColumns_;
    paintedRows_ = terminalRows_;
    messageColumns_ = messageRows_ = 0;
    mode_.setCursorRow(screen_->cursorRow);
    lastPresent_ = t;
    presentedGeneration_ = screen_->generation;
}

std::uint64_t TerminalBackend::paintTime(Clock::time_point t) const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t - started_).count());
}

TerminalBackend::Clock::time_point TerminalBackend::heldChangeDue() const {
    return started_ + std::chrono::microseconds(painter_.heldUntil());
}

void TerminalBackend::waitForRoom() {
    // The program waits here; keys typed meanwhile go into the buffer, and
    // a break (or a signal that ends the program) ends the wait.
    while (!terminalFits()) {
        showSizeMessage();
        if (input_->breakRequested) return;
        readInput(Clock::now() + kLongestSleep, ReturnOn::Break);
    }
}

void TerminalBackend::showSizeMessage() {
    if (messageColumns_ == terminalColumns_ && messageRows_ == terminalRows_) return;
    writeOut(painter_.sizeMessage(terminalColumns_, terminalRows_));
    messageColumns_ = terminalColumns_;
    messageRows_ = terminalRows_;
    paintedColumns_ = paintedRows_ = 0;  // the screen is to be drawn afresh once it fits
    mode_.setCursorRow(1);
}

void TerminalBackend::printFinalScreen() {
    // The screen as plain lines, up to the last one with anything on it.
    std::vector<std::string> lines;
    for (int row = 1; row <= kTextRows; ++row) lines.push_back(textRowUtf8(screen_->text, row));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (const auto& line : lines) out += line + '\n';
    writeOut(out);
}

// ---- Input ----

void TerminalBackend::readInput(Clock::time_point until, ReturnOn returnOn) {
    for (;;) {
        const HostSignals::Events events = signals_.check(*input_);
        if (events.resumed) {
            // Back from a stop: the terminal was put back and may show anything.
            terminalHeld_ = mode_.take();
            painter_.forget();
            messageColumns_ = messageRows_ = 0;
        }
        if (events.resumed || events.resized) return;  // the caller presents
        const bool returnOnKey = returnOn == ReturnOn::Key;
        // What is already known may end the wait before any sleep (keys
        // that found room, an input that has ended).
        admitKeys();
        noteEndOfInput(returnOnKey);
        if (returnOnKey && (!input_->keys.empty() || input_->breakRequested || input_->takeOverRequested)) return;
        if (returnOn == ReturnOn::Break && input_->breakRequested) return;
        const auto t = Clock::now();
        auto wake = until;
        if (decoder_.pending()) wake = std::min(wake, escapeStarted_ + kEscapeWait);
        int timeoutMs = 0;
        if (wake > t) {
            const auto wait = std::min<Clock::duration>(wake - t, kLongestSleep);
            timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        }
        // Keys still waiting for room in the buffer are read no further.
        const bool readMore = !inputEnded_ && decoded_.empty();
        pollfd fds[2] = {{readMore ? in_ : -1, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        std::vector<DecodedKey> actions;
        // A closed descriptor (POLLNVAL) or one that cannot be read ends the input.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            char bytes[256];
            const ssize_t n = read(in_, bytes, sizeof bytes);
            if (n > 0) {
                const bool wasPending = decoder_.pending();
                decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), actions);
                if (decoder_.pending() && !wasPending) escapeStarted_ = Clock::now();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                inputEnded_ = true;
                decoder_.flush(actions);
            }
        }
        if (decoder_.pending() && Clock::now() - escapeStarted_ >= kEscapeWait) decoder_.flush(actions);
        decoded_.insert(decoded_.end(), actions.begin(), actions.end());
        admitKeys();
        noteEndOfInput(returnOnKey);
        if (returnOnKey && (!input_->keys.empty() || input_->breakRequested || input_->takeOverRequested)) return;
        if (returnOn == ReturnOn::Break && input_->breakRequested) return;
        if (Clock::now() >= until) return;
    }
}

void TerminalBackend::admitKeys() {
    while (!decoded_.empty()) {
        const auto [action, pasted] = decoded_.front();
        // Keys typed one by one, from a keyboard; a file or a paste waits.
        const bool typed = inputIsTerminal_ && !pasted;
        if (action.kind == keymap::KeyAction::Kind::Break) {
            // From a keyboard a break comes at once, as Ctrl-Break does on a
            // PC; from a file it comes after the keys before it were read.
            if (!typed && !input_->keys.empty()) break;
            input_->breakRequested = true;
            decoded_.pop_front();
            continue;
        }
        if (action.kind == keymap::KeyAction::Kind::TakeOver) {
            input_->takeOverRequested = true;
            decoded_.pop_front();
            continue;
        }
        if (input_->keys.push(action.key)) {
            decoded_.pop_front();
            continue;
        }
        // Full. Keys typed at a keyboard are dropped with a beep, as on a PC;
        // keys read from a file or pasted wait for room.
        if (!typed) break;
        decoded_.pop_front();
        beep();
    }
}

void TerminalBackend::noteEndOfInput(bool waitingForKey) {
    if (!inputEnded_ || !decoded_.empty() || !input_->keys.empty()) return;
    // No key can come any more. A program waiting for one breaks at once;
    // one that only polls gets a moment to show its screen first.
    const auto t = Clock::now();
    if (!inputEndSeen_) inputEndSeen_ = t;
    if (waitingForKey || t - *inputEndSeen_ >= kGraceAfterInputEnds) input_->breakRequested = true;
}

void TerminalBackend::delay(std::uint32_t units) {
    const auto deadline = deadlines_.deadlineFor(Clock::now(), units);
    for (;;) {
        present(false);
        const auto t = Clock::now();
        if (t >= deadline) break;
        // Wake for the refresh when a change is still to be shown.
        auto wake = deadline;
        const bool sizeMessageShown = messageColumns_ != 0;
        if (outputIsTerminal_ && !sizeMessageShown && screen_->generation != presentedGeneration_) {
            wake = std::min(wake, lastPresent_ + kRefreshInterval);
        }
        if (outputIsTerminal_ && !sizeMessageShown && painter_.holding()) wake = std::min(wake, heldChangeDue());
        if (wake - t < 2ms) {
            std::this_thread::sleep_until(wake);  // poll() counts whole milliseconds
        } else {
            readInput(wake, ReturnOn::Time);  // keys typed meanwhile go into the buffer
        }
    }
    readInput(Clock::now(), ReturnOn::Time);
}

void TerminalBackend::pumpInput(Present present) {
    readInput(Clock::now(), ReturnOn::Time);
    if (present == Present::IfDue) this->present(false);
}

void TerminalBackend::waitForInput() {
    present(true);
    for (;;) {
        // A colour change held back by calm painting shows while the program waits.
        auto until = Clock::now() + kLongestSleep;
        if (painter_.holding()) until = std::min(until, heldChangeDue());
        readInput(until, ReturnOn::Key);
        if (!input_->keys.empty() || input_->breakRequested || input_->takeOverRequested) return;
        present(true);
    }
}

std::uint64_t TerminalBackend::randomSeed() { return timeOfDaySeed(); }

// ---- Sound ----

SoundOutput& TerminalBackend::audio() {
    // Opened on first use: text programs that never sound need no audio device.
    if (!audio_) audio_ = openSound_ ? openSound_() : nullptr;
    if (!audio_) audio_ = std::make_unique<SilentOutput>();
    return *audio_;
}

void TerminalBackend::setSpeakerTone(std::uint16_t hz) {
    if (hz == 0 && !audio_) return;
    audio().setTone(hz == 0 ? 0.0 : speakerFrequencyHz(hz));
}

void TerminalBackend::beep() {
    if (audio().available()) {
        audio().beep();
    } else if (outputIsTerminal_) {
        writeOut("\a");
    }
}

void TerminalBackend::endProgram(int /*exitCode*/) {
    if (audio_) audio_->setTone(0);
    if (outputIsTerminal_) {
        present(true, false);
    } else if (screen_) {
        printFinalScreen();
    }
    // The screen stays; the shell's prompt comes on the row after the cursor.
    mode_.leave();
    if (noteAtEnd_) {
        const std::string line = noGraphicsNote_ + "\n";
        noteAtEnd_ = false;
        noGraphicsNote_.clear();
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    }
}

}  // namespace plat
