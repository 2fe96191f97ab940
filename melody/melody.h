#pragma once
// melody: makes up random melodies from a few settings and plays them on the
// speaker. The program object holds the settings and the note lists; its
// member functions are the program's procedures:
//   melody.cpp    start-up, main menu
//   settings.cpp  the "OPTIONS" prompts and the "SETTINGS" editor
//   playback.cpp  generateMelody, drawMelody, playMelody
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/program.h"

namespace melody {

using namespace plat::key_codes;
using namespace plat::colours;

// pitches[1] holds this while no settings have been entered or drawn.
inline constexpr std::int16_t unsetMark = -123;

// The lists are indexed from 1 and hold an entry for every count a 16-bit
// setting can ask for (1..32767), so no count reaches past their end.
inline constexpr std::size_t kListEntries = 32768;

class Melody : public plat::ProgramBase {
public:
    explicit Melody(plat::Platform& platform) : ProgramBase(platform) {}

    // Start-up, then menu cycles until one ends with lastKey Esc; Halt(0).
    void run() override;

    // ---- start-up and main menu (melody.cpp) ----
    void startUp();
    // One menu cycle: redraws and polls until an accepted key, then acts on it.
    void mainMenu();

    // ---- settings (settings.cpp) ----
    // Asks for all seven settings in turn, then waits for one more line.
    void askOptions();
    // Shows the settings and changes one per key until 'e'; returns with lastKey 101.
    void editSettings();

    // ---- melodies (playback.cpp) ----
    // Draws notesPerReplay, maxDelay, maxVolume and replays, then fills
    // durations and pitches 1..notesPerReplay.
    void generateMelody();
    // Draws shifts 1..replays, then pitches and durations 1..notesPerReplay.
    void drawMelody();
    // Plays the lists replay by replay, then offers "[P]lay again". Esc while
    // playing returns at once with lastKey unchanged; otherwise lastKey is the
    // key answered at the play-again screen.
    void playMelody();

    // Entry n: base pitch of note n in Hz (entry 1 also carries unsetMark).
    std::vector<std::int16_t> pitches = std::vector<std::int16_t>(kListEntries);
    // Entry n: length of note n in delay units.
    std::vector<std::uint16_t> durations = std::vector<std::uint16_t>(kListEntries);
    // Entry r: shift in Hz added to every note of replay r.
    std::vector<std::int16_t> shifts = std::vector<std::int16_t>(kListEntries);

    std::int16_t maxVolume = 0;  // exclusive bound of a drawn pitch, taken unsigned
    std::int16_t notesPerReplay = 0;
    std::int16_t replays = 0;
    std::int16_t upandow = 0;  // shifts are drawn from -upandow .. upandow-1
    std::int16_t replayIndex = 0;
    std::int16_t lastKey = 0;
    std::int16_t noteIndex = 0;
    std::int16_t plainer = 0;       // entered, shown and edited; playback does not use it
    std::int16_t nosoundPoint = 0;  // a note whose base pitch is below it is a rest
    std::int16_t frequency = 0;
    std::int32_t maxDelay = 0;  // bound of drawn note lengths

private:
    void drawMainMenu();
    void drawSettings();
    // Sounds note noteIndex of replay replayIndex for its length; false when
    // Esc was pressed during it.
    bool playNote();
};

}  // namespace melody
