#pragma once
// The terminal backend, for hosts without a display: the 80x25 text console
// drawn in the terminal with ANSI colours, keys from standard input, delays on
// the real clock, the speaker through the sound output when there is one.
// There is no graphics: InitGraph fails.
//
// Standard input in a terminal is put in raw mode (no echo, no line editing,
// Ctrl+C a byte rather than a signal) and put back however the program ends.
// Standard input that is not a terminal (a pipe, a file) is read as typed
// keys, a line feed being Enter. When it ends and its keys are used up, that
// is a Ctrl-Break once the program waits for a key (or a second later if it
// only polls): it ends with "^C" and exit code 255 at its next console read
// or write, so a program never waits forever on a closed input.
//
// Standard output that is not a terminal gets no live picture: when the
// program ends, the final text screen is printed there as plain lines.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host/delay_clock.h"
#include "platform/host/host_signals.h"
#include "platform/host/sound_output.h"
#include "platform/terminal/key_decoder.h"

namespace plat {

class TerminalBackend : public Backend {
public:
    using Clock = std::chrono::steady_clock;

    // Esc followed by nothing else within this time is the Esc key.
    static constexpr auto kEscapeWait = std::chrono::milliseconds(40);
    // A program that goes on without waiting for a key after its input has
    // ended and its keys are used up gets this long before the break.
    static constexpr auto kGraceAfterInputEnds = std::chrono::seconds(1);

    // `openSound` opens the sound output when the program first sounds (none:
    // silence); keys come from `inputFd`, the picture goes to `outputFd`.
    explicit TerminalBackend(SoundOutputFactory openSound = {}, int inputFd = 0, int outputFd = 1);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void attach(const Screen& screen, InputSink& input) override;
    bool canShowGraphics() override { return false; }
    void delay(std::uint32_t units) override;
    void pumpInput(Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

private:
    // Takes in input until `until` (not waiting if that has passed), or
    // until a key or break is in the buffer when returnOnKey.
    void readInput(Clock::time_point until, bool returnOnKey);
    void admitKeys();
    void noteEndOfInput(bool waitingForKey);
    void present(bool ignoreRateLimit);
    void draw(bool full);
    void printFinalScreen();
    void restoreTerminal();
    void writeOut(const std::string& bytes);
    SoundOutput& audio();

    SoundOutputFactory openSound_;
    int in_;
    int out_;
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    bool rawMode_ = false;
    bool inputEnded_ = false;
    std::optional<Clock::time_point> inputEndSeen_;  // when the last key from an ended input was taken
    bool restored_ = false;

    const Screen* screen_ = nullptr;
    InputSink* input_ = nullptr;
    TerminalKeyDecoder decoder_;
    std::deque<keymap::KeyAction> decoded_;  // keys read and not yet in the buffer
    Clock::time_point escapeStarted_{};

    std::vector<TextCell> shown_;  // what the terminal shows now
    int shownColumn_ = 0;
    int shownRow_ = 0;
    int terminalColumns_ = 0;
    int terminalRows_ = 0;
    std::uint64_t presentedGeneration_ = ~std::uint64_t{0};
    Clock::time_point lastPresent_{};

    Clock::time_point start_ = Clock::now();
    DelayDeadlines deadlines_;
    std::unique_ptr<SoundOutput> audio_;
    HostSignals signals_;
};

}  // namespace plat
