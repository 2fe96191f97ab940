#pragma once
// The terminal backend, for hosts without a display: the 80x25 text console
// drawn in the terminal with ANSI colours, keys from standard input, delays on
// the real clock, the speaker through the sound output when there is one.
// There is no graphics: InitGraph fails.
//
// Standard input in a terminal is put in raw mode (no echo, no line editing,
// Ctrl+C a byte rather than a signal) and put back however the program ends
// or stops (TerminalMode); after a stop it is taken again and the whole
// screen redrawn. Keys typed one by one that find the keyboard buffer full
// are dropped with a beep, as on a PC; pasted text waits for room.
// Standard input that is not a terminal (a pipe, a file) is read as typed
// keys, a line feed being Enter, waiting for room as pasted text does. When
// it ends (or is closed, or cannot be read) and its keys are used up, that
// is a Ctrl-Break once the program waits for a key (or a second later if it
// only polls): it ends with exit code 255 at its next console read or write
// (and "^C" in the printed screen), so a program never waits forever on a
// closed input. On a terminal a break leaves no "^C" behind.
//
// A program that ends leaves its screen in view, the terminal's cursor on
// the row after the program's cursor. A terminal smaller than 80x25 shows a
// line saying the size needed instead, and the program waits until the
// terminal is large enough (a break still ends it).
//
// A program started in the background waits, stopped, until it is in the
// foreground before it touches the terminal (TerminalMode::take). On a
// terminal that cannot show the screen (TERM=dumb) the backend cannot be
// made: its constructor throws with a message to show.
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
#include "platform/host/sound_output.h"
#include "platform/posix/host_signals.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_painter.h"

namespace plat {

class TerminalBackend : public Backend {
public:
    using Clock = RealClock;

    // Esc followed by nothing else within this time is the Esc key.
    static constexpr auto kEscapeWait = std::chrono::milliseconds(40);
    // A program that goes on without waiting for a key after its input has
    // ended and its keys are used up gets this long before the break.
    static constexpr auto kGraceAfterInputEnds = std::chrono::seconds(1);

    // `signals` are the host's, owned by the caller and outliving the
    // backend. `openSound` opens the sound output when the program first
    // sounds (none: silence); keys come from `inputFd`, the picture goes to
    // `outputFd`.
    explicit TerminalBackend(HostSignals& signals, SoundOutputFactory openSound = {}, int inputFd = 0,
                             int outputFd = 1);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    // Delays at `speedPercent` of the normal pace (50: every unit twice as long).
    void setSpeed(int speedPercent) { deadlines_.setSpeed(speedPercent); }
    // Calm: colours that change under unchanged characters are repainted at
    // most 3 times a second (see TerminalPainter).
    void setCalm(bool calm) { painter_.setCalm(calm); }

    void attach(const Screen& screen, InputSink& input) override;
    // Says `note` (one line) on standard error when the program asks for
    // graphics, which it cannot have here: at once, or, when standard error
    // is the terminal the screen is drawn on, once the program has ended.
    void setNoGraphicsNote(std::string note) { noGraphicsNote_ = std::move(note); }
    bool canShowGraphics() override;
    void delay(std::uint32_t units) override;
    void pumpInput(Present present) override;
    void waitForInput() override;
    std::uint64_t randomSeed() override;
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;
    // Not on a terminal: no "^C" is left behind there. Output that is not
    // one gets the screen as a PC would show it.
    bool writesBreakMark() override { return !outputIsTerminal_; }

private:
    enum class ReturnOn { Time, Key, Break };
    // Takes in input until `until` (not waiting if that has passed), until a
    // key or break is in the buffer (Key) or a break is requested (Break),
    // or until the terminal was resized or continued after a stop.
    void readInput(Clock::time_point until, ReturnOn returnOn);
    void admitKeys();
    void noteEndOfInput(bool waitingForKey);
    // Shows the screen if it changed; a terminal too small for it gets the
    // size message instead, and when mayWait the program waits there.
    void present(bool ignoreRateLimit, bool mayWait = true);
    void waitForRoom();
    bool terminalFits();
    void showSizeMessage();
    void printFinalScreen();
    // The painter's clock, and when a colour change it held back may show.
    std::uint64_t paintTime(Clock::time_point t) const;
    Clock::time_point heldChangeDue() const;
    void writeOut(const std::string& bytes);
    SoundOutput& audio();

    std::string noGraphicsNote_;
    bool noteAtEnd_ = false;  // the note waits for the end, so the screen does not draw over it
    SoundOutputFactory openSound_;
    int in_;
    int out_;
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    bool terminalHeld_ = false;  // the terminal was taken (false: an end came while waiting for the foreground)
    bool inputEnded_ = false;
    std::optional<Clock::time_point> inputEndSeen_;  // when the last key from an ended input was taken

    const Screen* screen_ = nullptr;
    InputSink* input_ = nullptr;
    TerminalKeyDecoder decoder_;
    std::deque<DecodedKey> decoded_;  // keys read and not yet in the buffer
    Clock::time_point escapeStarted_{};

    TerminalPainter painter_;  // what the terminal shows of the screen
    int terminalColumns_ = 0;
    int terminalRows_ = 0;
    int paintedColumns_ = 0;  // the terminal's size at the last paint
    int paintedRows_ = 0;
    int messageColumns_ = 0;  // the size the size message was shown for (0: not shown)
    int messageRows_ = 0;
    std::uint64_t presentedGeneration_ = ~std::uint64_t{0};
    Clock::time_point lastPresent_{};
    Clock::time_point started_ = Clock::now();

    DelayDeadlines deadlines_;
    std::unique_ptr<SoundOutput> audio_;
    HostSignals& signals_;
    TerminalMode mode_;
};

}  // namespace plat
