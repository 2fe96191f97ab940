// The replay tool live under Xvfb: sessions typed into the window with
// xdotool are recorded, and their recordings replayed on the headless
// backend give the live run's final screens, sound logs and exit codes.
// Watching a script shows its run in a window. Skipped where xvfb-run,
// xdotool or xwininfo is missing (failed in CI).
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/key_script.h"
#include "support/e2e_support.h"

namespace {

class Record : public testing::Test {
protected:
    void SetUp() override {
        E2E_REQUIRE_TOOLS("xvfb-run", "xdotool", "xwininfo");
        replay = e2e::programPath("replay");
        if (replay.empty()) GTEST_SKIP() << "replay is not built";
        ASSERT_FALSE(dir.path().empty());
    }

    std::string log() {
        return dir.read("script.log") + dir.read("program.log") + dir.read("replay.log") + dir.read("tools.log");
    }

    // Records PROGRAM (with the tool's `options`) while `typing` runs (bash
    // with $PID and $WID), then replays the recording; checks that both runs
    // end alike.
    void recordAndReplay(const std::string& program, const std::string& typing, const std::string& options = "") {
        const std::string outputs = " --text-out %.txt --attr-out %.attr --pixels-out %.pix --sound-out %.snd";
        auto named = [&](std::string s, const std::string& base) {
            for (std::size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, base);
            return s;
        };
        const std::string script =
            "export SDL_AUDIODRIVER=dummy\n" +
            e2e::startWindowed(
                "'" + replay + "' " + program + " --record session.keys" + options + named(outputs, "live"), program) +
            "sleep 0.3\n" + typing + "wait $PID\necho $? > live.status\n'" + replay + "' " + program +
            " --keys-file session.keys" + named(outputs, "replay") + " > replay.log 2>&1\necho $? > replay.status\n";
        ASSERT_EQ(e2e::runScript(dir, script, true, 90), 0) << log();
        ASSERT_TRUE(dir.exists("session.keys")) << log();
        EXPECT_EQ(dir.read("replay.status"), dir.read("live.status")) << log() << dir.read("session.keys");
        for (const char* output : {".txt", ".attr", ".pix", ".snd"}) {
            EXPECT_EQ(dir.read(std::string("replay") + output), dir.read(std::string("live") + output))
                << output << " differs\n"
                << dir.read("session.keys");
        }
        EXPECT_EQ(dir.read("live.pix").size(), 640u * 480u);
    }

    std::string replay;
    e2e::ScratchDir dir;
};

TEST_F(Record, ASkylaroGameEndedByATermSignalReplaysAsPlayed) {
    // Start, steer, fire rocket and minigun, fall to a crash, play again, stop.
    recordAndReplay("skylaro",
                    "xdotool key s\nsleep 0.3\nxdotool key Up\nsleep 0.15\nxdotool key Up space\nsleep 0.3\n"
                    "xdotool key Return\nsleep 0.2\nxdotool key Down\nsleep 3\nxdotool key p\nsleep 0.4\n"
                    "xdotool key Up\nsleep 0.1\nxdotool key space\nsleep 0.5\nkill -TERM $PID\n");
    EXPECT_EQ(dir.read("live.status"), "255\n");
    const std::string keys = dir.read("session.keys");
    for (const char* token : {"{seed ", "{up}", "{down}", "{space}", "{enter}", "p\n", "{close}"})
        EXPECT_NE(keys.find(token), std::string::npos) << token << " not in\n" << keys;
    EXPECT_FALSE(dir.read("live.snd").empty());  // the rockets' sound
}

TEST_F(Record, ASkylaroGamePlayedAtHalfSpeedReplaysAsPlayed) {
    // The recording is stamped in delay units, which last twice as long
    // here: the replay, which takes no real time, shows the same game.
    recordAndReplay("skylaro",
                    "xdotool key s\nsleep 0.5\nxdotool key Up\nsleep 0.3\nxdotool key space\nsleep 0.6\n"
                    "xdotool key Return\nsleep 0.4\nxdotool key Down\nsleep 1.5\nkill -TERM $PID\n",
                    " --speed 50");
    EXPECT_EQ(dir.read("live.status"), "255\n");
    const std::string keys = dir.read("session.keys");
    for (const char* token : {"{up}", "{space}", "{enter}", "{down}"})
        EXPECT_NE(keys.find(token), std::string::npos) << token << " not in\n" << keys;
}

TEST_F(Record, WatchingAtHalfSpeedTakesTwiceTheRealTimeOfItsDelays) {
    // A second of skylaro's clock (its menu, then a game started) shown at
    // 50%: no sooner than two seconds after it began.
    const std::string script = "export SDL_AUDIODRIVER=dummy\nSTART=$(date +%s%N)\n'" + replay +
                               "' skylaro --watch --speed 50 --keys 's{wait 500000}{ctrl-break}' > program.log 2>&1\n"
                               "echo $? > watch.status\necho $(( ($(date +%s%N) - START) / 1000000 )) > elapsed\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("watch.status"), "255\n") << log();
    EXPECT_GE(std::stoi("0" + dir.read("elapsed")), 2000) << log();
}

TEST_F(Record, BabblePhrasesEndedByCtrlBreakReplayWithTheirSeed) {
    recordAndReplay("babble",
                    "xdotool key o\nsleep 0.2\nxdotool type --delay 60 4\nxdotool key Return\nsleep 0.2\n"
                    "xdotool key g\nsleep 0.3\nxdotool key g\nsleep 0.2\nxdotool key g space\nsleep 0.3\n"
                    "xdotool key g\nsleep 0.4\nxdotool key ctrl+c\n");
    EXPECT_EQ(dir.read("live.status"), "255\n");
    EXPECT_NE(dir.read("live.txt").find("BRED: "), std::string::npos) << dir.read("live.txt") << log();
    const std::string keys = dir.read("session.keys");
    EXPECT_NE(keys.find("{seed "), std::string::npos) << keys;
    EXPECT_NE(keys.find("{ctrl-break}"), std::string::npos) << keys;
    // Without its seed the replay shows other phrases.
    const std::string unseeded = "'" + replay + "' babble --keys-file noseed.keys --text-out noseed.txt\n";
    ASSERT_EQ(e2e::runScript(dir, "grep -v '^{seed' session.keys > noseed.keys\n" + unseeded + "exit 0\n", false), 0);
    EXPECT_NE(dir.read("noseed.txt"), dir.read("live.txt"));
}

TEST_F(Record, AClosedWindowStillLeavesTheRecording) {
    recordAndReplay("diagnose", "xdotool type --delay 60 Ann\nsleep 0.3\n" + e2e::closeWindow("diagnose"));
    EXPECT_EQ(dir.read("live.status"), "255\n");
    EXPECT_NE(dir.read("live.txt").find("your number"), std::string::npos) << dir.read("live.txt");
    const std::string keys = dir.read("session.keys");
    EXPECT_NE(keys.find("A\n"), std::string::npos) << keys;
    EXPECT_EQ(keys.substr(keys.size() - 8), "{close}\n") << keys;
}

TEST_F(Record, WatchingShowsTheScriptedRunUntilTheWatcherPressesAKey) {
    // The script is over after the phrase: the picture stays until a key.
    // F12 saves what the window shows, to compare with the replay's picture.
    const std::string keys = "'{seed 7}o4{enter}{wait 20000}g'";
    const std::string script = "export SDL_AUDIODRIVER=dummy\n'" + replay + "' babble --keys " + keys +
                               " --png-out replay.png\n" +
                               e2e::startWindowed("'" + replay + "' babble --watch --keys " + keys, "babble") +
                               "sleep 1\nxdotool key F12\n" + e2e::waitForFile("babble-001.png") +
                               "sleep 0.3\nxdotool key x\nwait $PID\necho $? > watch.status\n"
                               // A script that ends the program: its own code.
                               "'" +
                               replay +
                               "' babble --watch --keys '{wait 150000}{ctrl-break}' >> program.log 2>&1\n"
                               "echo $? > ended.status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("watch.status"), "0\n") << log();
    EXPECT_EQ(dir.read("ended.status"), "255\n") << log();
    const std::string shown = dir.read("babble-001.png");
    ASSERT_FALSE(shown.empty()) << log();
    EXPECT_EQ(shown, dir.read("replay.png"));
}

TEST_F(Record, F11TakesOverAWatchedRunAndTheRestIsRecorded) {
    // Two phrases scripted; F11 comes before the second, then the viewer
    // goes back to the menu, asks for a phrase of their own and leaves.
    const std::string keys = "'{seed 7}o4{enter}{wait 20000}g{wait 1500000}g'";
    const std::string script = "export SDL_AUDIODRIVER=dummy\n" +
                               e2e::startWindowed("'" + replay + "' babble --watch --keys " + keys, "babble") +
                               "sleep 1\nxdotool key F11\nsleep 0.3\nxdotool key x\nsleep 0.3\nxdotool key g\n"
                               "sleep 0.3\nxdotool key x\nsleep 0.3\nxdotool key Escape\nwait $PID\n"
                               "echo $? > watch.status\n'" +
                               replay +
                               "' babble --keys-file babble-001.keys --text-out replay.txt > replay.log 2>&1\n"
                               "echo $? > replay.status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("watch.status"), "0\n") << log();
    const std::string recorded = plat::scriptFromFileText(dir.read("babble-001.keys"));
    // The watched keys up to the take-over, not the second scripted phrase; then the viewer's.
    EXPECT_EQ(recorded.rfind("{seed 7}o4{enter}{wait 20000}g{wait ", 0), 0u) << recorded;
    const std::string viewer = recorded.substr(recorded.find('g') + 1);
    std::string typed;
    for (char c : viewer) typed += c == 'x' || c == 'g' ? std::string(1, c) : "";
    EXPECT_EQ(typed, "xgx") << recorded;
    EXPECT_NE(recorded.find("{esc}"), std::string::npos) << recorded;
    EXPECT_EQ(dir.read("replay.status"), "0\n") << log() << recorded;
}

}  // namespace

namespace {

// A watched program's window is the program's, by class and icon, and
// closing it ends the watching as closing a program's window ends the program.
TEST_F(Record, AWatchedWindowIsTheProgramsAndClosingItGives255) {
    const std::string program = e2e::programPath("babble");
    ASSERT_FALSE(program.empty());
    const std::string icon = "xprop -id \"$WID\" -notype 32c _NET_WM_ICON > ";
    const std::string script = "export SDL_AUDIODRIVER=dummy\n" + e2e::startWindowed("'" + program + "'", "babble") +
                               icon + "own-icon.txt\nkill $PID; wait $PID\n" +
                               e2e::startWindowed("'" + replay + "' babble --watch --keys 'g'", "babble") +
                               "xprop -id \"$WID\" WM_CLASS > class.txt\n" + icon + "icon.txt\n" +
                               e2e::closeWindow("babble") + "wait $PID\necho $? > watch.status\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("class.txt"), "WM_CLASS(STRING) = \"babble\", \"babble\"\n") << log();
    // The program's own icon, pixel for pixel.
    const std::string own = dir.read("own-icon.txt");
    ASSERT_EQ(own.rfind("_NET_WM_ICON = 48, 48, ", 0), 0u) << own.substr(0, 200) << log();
    EXPECT_EQ(dir.read("icon.txt"), own) << log();
    EXPECT_EQ(dir.read("watch.status"), "255\n") << log();
}

}  // namespace
