// Drawing a melody and playing it on the speaker.
#include "melody/melody.h"

namespace melody {

namespace {

constexpr std::int16_t kKeyPlayAgain = 'p';

// A drawn note lasts at least this long (in delay units) before the length
// wraps; maxDelay is the upper bound above it.
constexpr std::int32_t kShortestNote = 10000;

// Sound() leaves the speaker as it is for this value, and it is off between
// notes, so the note is a rest.
constexpr std::int16_t kRestFrequency = 1;

}  // namespace

void Melody::generateMelody() {
    ClrScr();
    notesPerReplay = plat::wrap16(Random(50));
    maxDelay = Random(60000);
    maxVolume = plat::wrap16(Random(2000));
    replays = plat::wrap16(Random(5) + 5);
    TextColor(kLightGreen);
    Write("generating...");
    WriteLn();
    Delay(50000);
    Delay(50000);
    // Playing draws these entries again; what counts here is that pitches[1]
    // loses the unset mark once a note is drawn.
    for (int i = 1; i <= notesPerReplay; ++i) {
        replayIndex = plat::wrap16(i);
        durations[i] = Random(plat::wrapU16(maxDelay));
        pitches[i] = plat::wrap16(Random(plat::wrapU16(maxVolume)));
    }
}

void Melody::drawMelody() {
    // Shifts are uniform over -upandow .. upandow-1; the bound 2*upandow wraps to 16 bits.
    const std::uint16_t shiftBound = plat::wrapU16(2 * static_cast<std::int64_t>(upandow));
    for (int r = 1; r <= replays; ++r) {
        replayIndex = plat::wrap16(r);
        shifts[r] = plat::wrap16(static_cast<std::int32_t>(Random(shiftBound)) - upandow);
    }
    // Lengths are 10000 plus up to maxDelay-10000, all taken modulo 65536, so a
    // maxDelay below 10000 or above 65535 gives lengths that wrap.
    const std::uint16_t lengthBound = plat::wrapU16(static_cast<std::int64_t>(maxDelay) - kShortestNote);
    for (int n = 1; n <= notesPerReplay; ++n) {
        replayIndex = plat::wrap16(n);
        pitches[n] = plat::wrap16(Random(plat::wrapU16(maxVolume)));
        durations[n] = plat::wrapU16(kShortestNote + Random(lengthBound));
    }
}

bool Melody::playNote() {
    const std::int16_t pitch = pitches[static_cast<std::size_t>(noteIndex)];
    frequency = plat::wrap16(static_cast<std::int32_t>(pitch) + shifts[static_cast<std::size_t>(replayIndex)]);
    if (frequency <= 0 || pitch < nosoundPoint) {
        frequency = kRestFrequency;
    }
    Sound(plat::wrapU16(frequency));
    Delay(durations[static_cast<std::size_t>(noteIndex)]);
    NoSound();
    // One key at most per note; only Esc means anything here.
    if (KeyPressed() && ReadKey() == kEsc) {
        return false;
    }
    return true;
}

void Melody::playMelody() {
    for (;;) {
        ClrScr();
        TextColor(kYellow);
        Write("playing...");
        WriteLn();
        WriteLn();
        Write("press [esc] to cancel");
        WriteLn();
        for (int r = 1; r <= replays; ++r) {
            replayIndex = plat::wrap16(r);
            for (int n = 1; n <= notesPerReplay; ++n) {
                noteIndex = plat::wrap16(n);
                if (!playNote()) {
                    return;
                }
            }
        }
        ClrScr();
        Write("[P]lay again");
        WriteLn();
        lastKey = ReadKey();
        if (lastKey != kKeyPlayAgain) {
            return;
        }
    }
}

}  // namespace melody
