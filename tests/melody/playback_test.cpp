// Drawing and playing melodies: the lists the draws fill, the tones and
// lengths the speaker log shows for them, and the keys during and after playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "melody/melody_rig.h"

namespace {

using melody::unsetMark;
using melody_test::Heard;
using melody_test::Rig;
using melody_test::Tone;
using melody_test::tonesOf;

// Puts notes and replay shifts into the lists (entries from 1).
void setMelody(melody::Melody& m, const std::vector<std::int16_t>& pitches, const std::vector<std::uint16_t>& durations,
               const std::vector<std::int16_t>& shifts) {
    // Both counts come from the list sizes, so a test that wants other counts has to set them
    // after this call. Durations should be as many as pitches: a missing one would leave its note
    // with whatever length the list already held.
    m.notesPerReplay = static_cast<std::int16_t>(pitches.size());
    m.replays = static_cast<std::int16_t>(shifts.size());
    std::copy(pitches.begin(), pitches.end(), m.pitches.begin() + 1);
    std::copy(durations.begin(), durations.end(), m.durations.begin() + 1);
    std::copy(shifts.begin(), shifts.end(), m.shifts.begin() + 1);
}

// ------------------------------------------------------------- playMelody

TEST(PlayMelody, SoundsEveryNoteWithItsReplayShiftAndRestsWhereDue) {
    // A base pitch below the nosound point, a shifted frequency of 18 Hz or
    // less, of 0 or less, or one that wraps past 32767 is a rest of full length.
    Rig rig("{wait 100000}x");
    melody::Melody& m = rig.program;
    setMelody(m, {440, 99, 100, 120, 3000}, {1000, 2000, 3000, 4000, 5000}, {0, -101, 30000, -102});
    // The nosound point is compared with the base pitch, before the shift: 99 rests even in the
    // +30000 replay, where the sum of 30099 would be audible, while 100 itself is not below the
    // point and may sound.
    m.nosoundPoint = 100;
    EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);

    const std::vector<Heard> expected = {
        {1000, 440},   {2000, 0}, {3000, 100},   {4000, 120},   {5000, 3000},  // shift 0
        {1000, 339},   {2000, 0}, {3000, 0},     {4000, 19},    {5000, 2899},  // -101: 100 gives -1
        {1000, 30440}, {2000, 0}, {3000, 30100}, {4000, 30120}, {5000, 0},     // +30000: 3000 wraps
        {1000, 338},   {2000, 0}, {3000, 0},     {4000, 0},     {5000, 2898},  // -102: 120 gives 18
    };
    // One replay lasts 15000 and all four 60000. Rests leave no tone but still move the clock, so
    // a rest cut short would shift the start of every later tone.
    EXPECT_EQ(rig.tones(), tonesOf(expected, 0));
    // The key arrives at 100000, long after the last note, so it is read by the play-again screen,
    // which stores it in lastKey.
    EXPECT_EQ(m.lastKey, 'x');
    EXPECT_EQ(rig.row(1), "[P]lay again");
    EXPECT_EQ(rig.colourAt(1, 1), 14);
}

TEST(PlayMelody, ZeroPitchSoundsAtItsShiftWhenNosoundPointAllowsIt) {
    Rig rig("{wait 100000}x");
    melody::Melody& m = rig.program;
    // Three shifts on a pitch of 0 give 18, 19 and -5 Hz. Only 19 is above the limit of 18, so
    // just the second replay is heard.
    setMelody(m, {0, 0}, {700, 300}, {18, 19, -5});
    m.nosoundPoint = 0;
    EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);
    EXPECT_EQ(rig.tones(), tonesOf({{700, 0}, {300, 0}, {700, 19}, {300, 19}, {700, 0}, {300, 0}}, 0));
}

TEST(PlayMelody, ShowsItsTextsWhilePlaying) {
    Rig rig;
    // The limit falls inside the single note of 1000, so the program is stopped with the speaker
    // still on and the playing screen still in place.
    rig.backend.setLimit(500);
    setMelody(rig.program, {440}, {1000}, {0});
    EXPECT_EQ(rig.call([&] { rig.program.playMelody(); }), plat::HeadlessBackend::kStopped);
    EXPECT_EQ(rig.row(1), "playing...");
    EXPECT_EQ(rig.row(2), "");
    EXPECT_EQ(rig.row(3), "press [esc] to cancel");
    EXPECT_EQ(rig.colourAt(1, 3), 14);
    EXPECT_EQ(rig.platform.soundingHz(), 440);
}

TEST(PlayMelody, EscStopsAfterTheNoteItCameInWithoutPlayAgain) {
    Rig rig("{wait 1500}{esc}");
    melody::Melody& m = rig.program;
    setMelody(m, {200, 300, 400}, {1000, 1000, 1000}, {0, 0});
    // A known value beforehand shows that the Esc read while playing is not stored in lastKey.
    m.lastKey = 'p';
    EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);
    // The Esc comes at 1500, inside the second note. That note still runs to 2000; the third note
    // and the whole second replay are dropped.
    EXPECT_EQ(rig.tones(), tonesOf({{1000, 200}, {1000, 300}}, 0));
    EXPECT_EQ(m.lastKey, 'p');
    EXPECT_EQ(rig.row(1), "playing...");
    EXPECT_EQ(rig.backend.now(), 2000u);
}

TEST(PlayMelody, OtherKeysWhilePlayingAreDroppedOnePerNote) {
    // All four keys wait from 500 on. One is read after each note: 'x', the 0
    // of F1 and F1's scan code are dropped, and the Esc after note 4 stops.
    Rig rig("{wait 500}x{f1}{esc}");
    melody::Melody& m = rig.program;
    setMelody(m, {200, 300, 400}, {1000, 1000, 1000}, {0, 0});
    m.lastKey = 'p';
    EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);
    // The fourth tone is the first note of the second replay: keys are read after each note across
    // the replay boundary, and Esc leaves both loops at once.
    EXPECT_EQ(rig.tones(), tonesOf({{1000, 200}, {1000, 300}, {1000, 400}, {1000, 200}}, 0));
    EXPECT_EQ(m.lastKey, 'p');
}

TEST(PlayMelody, PlayAgainRepeatsTheSameListsAndOtherKeysReturn) {
    Rig rig("{wait 10000}p{wait 10000}p{wait 10000}P");
    melody::Melody& m = rig.program;
    setMelody(m, {500, 600}, {1000, 2000}, {0, 7});
    // Entries 0 to 2 are copied, covering both notes, to show that playing again neither draws new
    // pitches nor writes the shifted ones back.
    const std::vector<std::int16_t> before(m.pitches.begin(), m.pitches.begin() + 3);
    EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);
    // One round lasts 6000, so each key, 10000 apart, finds the play-again screen already waiting
    // and the next round starts at the moment of the key.
    const std::vector<Heard> once = {{1000, 500}, {2000, 600}, {1000, 507}, {2000, 607}};
    std::vector<Tone> expected = tonesOf(once, 0);
    for (std::uint64_t start : {10000u, 20000u}) {
        const auto again = tonesOf(once, start);
        expected.insert(expected.end(), again.begin(), again.end());
    }
    EXPECT_EQ(rig.tones(), expected);
    // Only the lower-case letter repeats, although the screen shows a capital: 'P' counts as any
    // other key and returns to the caller.
    EXPECT_EQ(m.lastKey, 'P');
    EXPECT_EQ(std::vector<std::int16_t>(m.pitches.begin(), m.pitches.begin() + 3), before);
}

TEST(PlayMelody, CountsOfZeroOrLessPlayNothing) {
    struct Case {
        std::int16_t notes;
        std::int16_t replays;
    };
    for (const Case c : {Case{0, 3}, Case{3, 0}, Case{-5, 3}, Case{3, -32768}}) {
        SCOPED_TRACE(testing::Message() << c.notes << " notes, " << c.replays << " replays");
        Rig rig("x");
        melody::Melody& m = rig.program;
        // The lists hold audible notes, so a loop that ran even once would show in the log. The
        // counts under test must be set after this, since setMelody overwrites them.
        setMelody(m, {440, 440, 440}, {1000, 1000, 1000}, {0, 0, 0});
        m.notesPerReplay = c.notes;
        m.replays = c.replays;
        EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);
        EXPECT_TRUE(rig.soundLog.str().empty());
        // The key is ready from the start, so the play-again screen takes it without any time
        // passing.
        EXPECT_EQ(rig.backend.now(), 0u);
        EXPECT_EQ(m.lastKey, 'x');
    }
}

TEST(PlayMelody, CountsAboveFiftyPlayEveryNote) {
    for (const std::int16_t count : {std::int16_t{60}, std::int16_t{32767}}) {
        SCOPED_TRACE(count);
        // The key is due one unit after the last note ends, 600001 for 60 notes. Any earlier and
        // it would be read and dropped between notes, and the play-again screen would have nothing
        // to read.
        const std::uint64_t total = 10000ull * static_cast<std::uint64_t>(count);
        Rig rig("{wait " + std::to_string(total + 1) + "}x");
        melody::Melody& m = rig.program;
        m.notesPerReplay = count;
        m.replays = 1;
        // Pitches stay below 30000 and so fit a signed 16-bit value. With the shift and the
        // nosound point left at 0, only the 18 Hz limit can turn a note into a rest.
        m.maxVolume = 30000;
        m.maxDelay = 10000;  // every note exactly 10000 long
        m.drawMelody();
        EXPECT_EQ(rig.call([&] { m.playMelody(); }), test_support::kReturned);
        ASSERT_EQ(m.lastKey, 'x');

        std::vector<Heard> expected;
        for (int n = 1; n <= count; ++n) {
            ASSERT_EQ(m.durations[static_cast<std::size_t>(n)], 10000);
            const std::int16_t p = m.pitches[static_cast<std::size_t>(n)];
            expected.push_back({10000, static_cast<std::uint16_t>(p > 18 ? p : 0)});
        }
        EXPECT_EQ(rig.tones(), tonesOf(expected, 0));
        EXPECT_GT(rig.tones().back().start, 50u * 10000);  // notes past the fiftieth sounded
    }
}

// ------------------------------------------------------------- drawMelody

TEST(DrawMelody, NoteLengthsFollowMaxDelayWithWrapAround) {
    // The ranges follow from 10000 plus a draw below maxDelay - 10000, both kept to 16 bits. For
    // 5000 the bound is -5000 + 65536 = 60536, so the sum reaches 70535; sums past 65535 wrap to
    // 0..4999.
    struct Case {
        std::int32_t maxDelay;
        std::uint16_t longest;  // lengths lie in 10000..longest
        int wrappedLongest;     // and in 0..wrappedLongest; -1 for none
    };
    const Case cases[] = {
        {10000, 10000, -1},   {30000, 29999, -1}, {5000, 65535, 4999},  // bound 60536
        {0, 65535, -1},                                                 // bound 55536
        {70000, 65535, 4463},                                           // bound 60000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDelay);
        Rig rig;
        melody::Melody& m = rig.program;
        m.maxDelay = c.maxDelay;
        m.notesPerReplay = 4000;
        m.drawMelody();
        int highest = 0;
        int highestWrapped = -1;
        for (int n = 1; n <= 4000; ++n) {
            const int d = m.durations[static_cast<std::size_t>(n)];
            if (d >= 10000) {
                ASSERT_LE(d, c.longest);
                highest = std::max(highest, d);
            } else {
                // A length under 10000 can only come from a wrapped sum. Where wrappedLongest is
                // -1, any such length fails here.
                ASSERT_LE(d, c.wrappedLongest);
                highestWrapped = std::max(highestWrapped, d);
            }
        }
        // 4000 draws come close to the ends of their ranges.
        EXPECT_GE(highest, c.longest - 300);
        if (c.wrappedLongest >= 0) {
            EXPECT_GE(highestWrapped, c.wrappedLongest - 300);
        }
        EXPECT_EQ(m.durations[4001], 0);  // nothing beyond the count
    }
}

TEST(DrawMelody, PitchesBelowMaxVolumeTakenUnsigned) {
    // The bound is maxVolume read as unsigned: -25536 + 65536 = 40000. A maxVolume of 0 leaves 0
    // as the only pitch, written as a bound of 1.
    struct Case {
        std::int16_t maxVolume;
        std::uint16_t bound;
    };
    for (const Case c : {Case{2000, 2000}, Case{-25536, 40000}, Case{0, 1}}) {
        SCOPED_TRACE(c.maxVolume);
        Rig rig;
        melody::Melody& m = rig.program;
        m.maxVolume = c.maxVolume;
        m.notesPerReplay = 3000;
        m.drawMelody();
        std::uint16_t highest = 0;
        for (int n = 1; n <= 3000; ++n) {
            // Pitches are stored signed, so those from 32768 up read as negative until they are
            // cast back.
            const auto p = static_cast<std::uint16_t>(m.pitches[static_cast<std::size_t>(n)]);
            ASSERT_LT(p, c.bound);
            highest = std::max(highest, p);
        }
        // The highest draw must come within about two percent of the bound: at least 1959 for
        // 2000. The added 1 lets the bound of 1 pass with its only pitch, 0.
        EXPECT_GE(highest + c.bound / 50 + 1, c.bound);
    }
}

TEST(DrawMelody, ShiftsPerReplayFromMinusUpandowToUpandowMinusOne) {
    struct Case {
        std::int16_t upandow;
        int lowest;
        int highest;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, -1, 0}, Case{50, -50, 49}, Case{20000, -20000, 19999}}) {
        SCOPED_TRACE(c.upandow);
        Rig rig;
        melody::Melody& m = rig.program;
        m.upandow = c.upandow;
        m.replays = 3000;
        m.drawMelody();
        int lowest = 1 << 20, highest = -(1 << 20);
        for (int r = 1; r <= 3000; ++r) {
            lowest = std::min<int>(lowest, m.shifts[static_cast<std::size_t>(r)]);
            highest = std::max<int>(highest, m.shifts[static_cast<std::size_t>(r)]);
        }
        // One percent of the span. For 50 this is 99 / 100 = 0, so both -50 and 49 must turn up
        // exactly; for 20000 it allows 399.
        const int slack = (c.highest - c.lowest) / 100;
        EXPECT_GE(lowest, c.lowest);
        EXPECT_LE(lowest, c.lowest + slack);
        EXPECT_LE(highest, c.highest);
        EXPECT_GE(highest, c.highest - slack);
    }
}

// --------------------------------------------------------- generateMelody

TEST(GenerateMelody, DrawsFourSettingsAndKeepsTheOthers) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Rig rig;
        // Replaces the fixed seed that the Rig constructor sets, so each round draws different
        // settings.
        rig.platform.seedRandom(seed);
        melody::Melody& m = rig.program;
        m.upandow = 7;
        m.nosoundPoint = 8;
        m.plainer = 9;
        m.generateMelody();
        EXPECT_EQ(rig.row(1), "generating...");
        EXPECT_EQ(rig.colourAt(1, 1), 10);
        EXPECT_EQ(rig.backend.now(), 100000u);
        ASSERT_GE(m.notesPerReplay, 0);
        ASSERT_LE(m.notesPerReplay, 49);
        ASSERT_GE(m.maxDelay, 0);
        ASSERT_LE(m.maxDelay, 59999);
        ASSERT_GE(m.maxVolume, 0);
        ASSERT_LE(m.maxVolume, 1999);
        ASSERT_GE(m.replays, 5);
        ASSERT_LE(m.replays, 9);
        EXPECT_EQ(m.upandow, 7);
        EXPECT_EQ(m.nosoundPoint, 8);
        EXPECT_EQ(m.plainer, 9);
        for (int i = 1; i <= m.notesPerReplay; ++i) {
            // Lengths here have no base of 10000 as in drawMelody; they lie below maxDelay itself.
            // The maximum with 1 covers a drawn maxDelay or maxVolume of 0, where the only value
            // left is 0.
            ASSERT_LT(m.durations[static_cast<std::size_t>(i)], std::max(m.maxDelay, 1));
            ASSERT_LT(m.pitches[static_cast<std::size_t>(i)], std::max<int>(m.maxVolume, 1));
        }
        EXPECT_TRUE(rig.soundLog.str().empty());
    }
}

// A seed whose first draw of Random(50) is 0, so 'g' draws no notes.
std::uint64_t seedForNoNotes() {
    for (std::uint64_t seed = 1;; ++seed) {
        plat::HeadlessBackend backend;
        plat::Platform platform(backend);
        platform.seedRandom(seed);
        // A fresh platform per seed makes this the first draw after seeding. The result is useful
        // only while generateMelody draws the note count before anything else.
        if (platform.Random(50) == 0) {
            return seed;
        }
    }
}

TEST(GenerateMelody, NoNotesKeepsTheMarkSoPlayAsksForSettings) {
    Rig rig("p");
    melody::Melody& m = rig.program;
    // The mark is set by hand because this test calls the procedures directly instead of going
    // through run().
    m.pitches[1] = unsetMark;
    // Seeding has to come right before generateMelody: any draw in between would use up the 0
    // meant for the note count.
    rig.platform.seedRandom(seedForNoNotes());
    m.generateMelody();
    ASSERT_EQ(m.notesPerReplay, 0);
    EXPECT_EQ(m.pitches[1], unsetMark);
    // The 'p' finds the mark, removes it and opens the prompts, where the program stops for want
    // of further keys.
    EXPECT_EQ(rig.call([&] { m.mainMenu(); }), plat::HeadlessBackend::kStopped);
    EXPECT_EQ(rig.row(1), "OPTIONS");
    EXPECT_EQ(m.pitches[1], 0);
}

TEST(GenerateMelody, ANoteReplacesTheMark) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Rig rig;
        rig.platform.seedRandom(seed);
        rig.program.pitches[1] = unsetMark;
        rig.program.generateMelody();
        // Seeds that draw no notes are skipped, as the mark rightly stays for them.
        if (rig.program.notesPerReplay > 0) {
            EXPECT_NE(rig.program.pitches[1], unsetMark) << seed;
        }
    }
}

// ------------------------------------------------------- the whole program

TEST(MelodyProgram, PlaysTheDrawnListsThenEscAtPlayAgainEnds) {
    // First 'p' asks for the settings, the second draws and plays.
    Rig rig("p300{enter}3{enter}4{enter}20000{enter}0{enter}10000{enter}50{enter}{enter}p{wait 2000000}{esc}");
    // Twelve notes of less than 20000 each end before 340000, so the Esc comes well after the
    // melody and is read by the play-again screen.
    EXPECT_EQ(rig.run(), 0);
    const melody::Melody& m = rig.program;
    ASSERT_EQ(m.notesPerReplay, 4);
    ASSERT_EQ(m.replays, 3);

    std::vector<Heard> expected;
    for (int r = 1; r <= 3; ++r) {
        const int shift = m.shifts[static_cast<std::size_t>(r)];
        EXPECT_GE(shift, -50);
        EXPECT_LE(shift, 49);
        for (int n = 1; n <= 4; ++n) {
            const int pitch = m.pitches[static_cast<std::size_t>(n)];
            const std::uint16_t length = m.durations[static_cast<std::size_t>(n)];
            EXPECT_GE(pitch, 0);
            EXPECT_LT(pitch, 300);
            EXPECT_GE(length, 10000);
            EXPECT_LT(length, 20000);
            // The nosound point was answered with 0 and no pitch is negative, so the 18 Hz limit
            // alone decides which notes rest.
            const int hz = pitch + shift;
            expected.push_back({length, static_cast<std::uint16_t>(hz > 18 ? hz : 0)});
        }
    }
    // The second 'p' is taken at the end of the second menu wait.
    EXPECT_EQ(rig.tones(), tonesOf(expected, 100000));
    EXPECT_EQ(rig.row(1), "[P]lay again");
}

TEST(MelodyProgram, EscWhilePlayingGoesBackToTheMenu) {
    Rig rig(
        "n300{enter}3{enter}4{enter}10000{enter}0{enter}0{enter}0{enter}{enter}p{wait 115000}{esc}{wait 500000}{esc}");
    EXPECT_EQ(rig.run(), 0);
    // Playing starts at 100000 with notes of 10000: the Esc at 115000 stops it after the second note.
    EXPECT_LE(rig.tones().size(), 2u);
    // There may be fewer than two tones, since a drawn pitch of 18 or less is a rest; the end
    // times hold either way.
    for (const Tone& t : rig.tones()) {
        EXPECT_LE(t.end, 120000u);
    }
    // The menu came back and polled on until the second Esc.
    EXPECT_EQ(rig.row(9), "[p] - play");
    // The menu's waits start again at 120000, when the second note ends, and ten of 50000 lead to
    // 620000, where the second Esc is taken.
    EXPECT_EQ(rig.backend.now(), 620000u);
}

}  // namespace
