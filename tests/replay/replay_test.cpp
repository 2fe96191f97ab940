// The replay tool end to end on its demo program, and its key scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/key_script.h"
#include "replay/replay_core.h"
#include "support/paths.h"

namespace {

TEST(KeyScript, ParsesCharactersNamesCodesAndWaits) {
    const auto keys = plat::parseKeyScript("a{{}{esc}{wait 500}{up}{f10}{alt-f9}{code 200}{ctrl-break}").keys;
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[0].key, plat::Key::character('a'));
    EXPECT_EQ(keys[1].key, plat::Key::character('{'));
    EXPECT_EQ(keys[2].key, plat::Key::character('}'));
    EXPECT_EQ(keys[3].key, plat::Key::character(27));
    EXPECT_EQ(keys[3].arrival, 0u);
    EXPECT_EQ(keys[4].key, plat::Key::scan(72));
    EXPECT_EQ(keys[4].arrival, 500u);
    EXPECT_EQ(keys[5].key, plat::Key::scan(68));
    EXPECT_EQ(keys[6].key, plat::Key::scan(112));
    EXPECT_EQ(keys[7].key, plat::Key::character(200));
    EXPECT_EQ(keys[7].kind, plat::ScriptedKey::Kind::Key);
    EXPECT_EQ(keys[8].kind, plat::ScriptedKey::Kind::CtrlBreak);
    EXPECT_EQ(keys[8].arrival, 500u);
}

TEST(KeyScript, RejectsWhatItDoesNotKnow) {
    for (const char* bad :
         {"{escape}", "{", "{code 256}", "{code}", "{wait -1}", "{wait x}", "{F1}", "a\nb", "{code 1 2}", "\xc3\xa9"}) {
        EXPECT_THROW(plat::parseKeyScript(bad), plat::KeyScriptError) << bad;
    }
}

TEST(KeyScript, NumbersOutOfRangeSayTheRangeOfTheirToken) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"{code 0x10}", "code takes a whole number from 0 to 255"},
        {"{code 256}", "code takes a whole number from 0 to 255"},
        {"{scan -1}", "scan takes a whole number from 0 to 255"},
        {"{wait 1e3}", "wait takes a whole number from 0 to 18446744073709551615"},
    };
    for (const auto& c : cases) {
        try {
            plat::parseKeyScript(c.script);
            ADD_FAILURE() << c.script << " was taken";
        } catch (const plat::KeyScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(KeyScript, SeedScanAndCloseTokens) {
    const auto script = plat::parseKeyScript("{wait 5}{seed 18446744073709551615}{scan 45}{scan 0}{wait 2}{close}");
    EXPECT_EQ(script.seed, UINT64_MAX);
    ASSERT_EQ(script.keys.size(), 3u);
    EXPECT_EQ(script.keys[0].key, plat::Key::scan(45));
    EXPECT_EQ(script.keys[1].key, plat::Key::scan(0));
    EXPECT_EQ(script.keys[2].kind, plat::ScriptedKey::Kind::Close);
    EXPECT_EQ(script.keys[2].arrival, 7u);
    EXPECT_FALSE(plat::parseKeyScript("abc").seed);

    for (const char* bad :
         {"{seed}", "{seed }", "{seed x}", "{seed -1}", "{seed 1 2}", "{seed 0x10}", "{seed 18446744073709551616}",
          "{seed 1}{seed 2}", "a{seed 1}", "{ctrl-break}{seed 1}", "{scan 256}", "{scan}", "{close 1}"}) {
        EXPECT_THROW(plat::parseKeyScript(bad), plat::KeyScriptError) << bad;
    }
}

TEST(KeyScript, EveryKeyHasATokenThatReadsBackAsIt) {
    std::vector<plat::Key> keys;
    for (int c = 0; c < 256; ++c) {
        keys.push_back(plat::Key::character(static_cast<std::uint8_t>(c)));
        keys.push_back(plat::Key::scan(static_cast<std::uint8_t>(c)));
    }
    std::string script;
    for (const auto& key : keys) script += plat::keyToken(key) + "\n";
    // Through a script file too: no token may hold a comment sign or lean on a line break.
    const auto parsed = plat::parseKeyScript(plat::scriptFromFileText(script)).keys;
    ASSERT_EQ(parsed.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(parsed[i].key, keys[i]) << plat::keyToken(keys[i]);
    EXPECT_EQ(plat::keyToken(plat::Key::scan(72)), "{up}");
    EXPECT_EQ(plat::keyToken(plat::Key::character(27)), "{esc}");
}

TEST(KeyScript, FilesDropCommentsAndLineBreaks) {
    EXPECT_EQ(plat::scriptFromFileText("# a session\r\n{seed 5}\r\nab # two keys\n{wait 10}\n\n{{c#}\n#"),
              "{seed 5}ab {wait 10}{{c");
}

TEST(Replay, ASeedGivesTheFirstRandomizeItsValueAndLaterOnesTheTimeSince) {
    // babble reseeds each time its menu shows; the screen holds the last phrase.
    const auto text = [](const std::string& keys) { return replay::runInMemory("babble", keys).text; };
    const std::string fiveParts = "o5{enter}";  // the options pass reseeds at clock 0 too
    const std::string phrase = text(fiveParts + "g");
    ASSERT_EQ(phrase.rfind("BRED: ", 0), 0u);
    ASSERT_GT(phrase.find('\n'), 12u) << phrase;  // the fragments follow
    // The menu's Randomize comes at clock 0, which is the seed without a token.
    EXPECT_EQ(text("{seed 0}" + fiveParts + "g"), text(fiveParts + "g"));
    EXPECT_NE(text("{seed 1}" + fiveParts + "g"), text(fiveParts + "g"));
    // The last comes 9 units after the first: seed 5 + 9 is what the clock gives at 14.
    EXPECT_EQ(text("{seed 5}" + fiveParts + "g{wait 9}{esc}g"), text(fiveParts + "g{wait 14}{esc}g"));
    EXPECT_NE(text("{seed 5}" + fiveParts + "g{wait 9}{esc}g"), text(fiveParts + "g{wait 9}{esc}g"));
}

TEST(Replay, ACloseEndsTheRunWith255WhereItArrives) {
    // It arrives within the tone's delay and ends the run at the delay's end, before the silence.
    const replay::Run run = replay::runInMemory("demo", "5{enter}{wait 400}{close}");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.clock, 1000u);
    EXPECT_EQ(run.sound, "0 440\n");
    EXPECT_EQ(run.text.find("^C"), std::string::npos);  // not a break: nothing is written
}

TEST(Replay, DemoRunsToItsEndWithTextPixelsAndSound) {
    const replay::Run run = replay::runInMemory("demo", "3{bs}40{enter}{wait 100}x{esc}");
    EXPECT_EQ(run.status, 0);
    std::istringstream text(run.text);
    std::string first, second;
    std::getline(text, first);
    std::getline(text, second);
    EXPECT_EQ(first, "replay demo");
    EXPECT_EQ(second, "radius: 40");
    EXPECT_EQ(run.attributes.substr(0, 11), "eeeeeeeeeee");
    EXPECT_EQ(run.attributes.size(), 25u * 81u);
    ASSERT_EQ(run.pixels.size(), 640u * 480u);
    EXPECT_EQ(run.pixels[120 * 640 + 150], 4);   // the red bar
    EXPECT_EQ(run.pixels[240 * 640 + 360], 10);  // the circle's rightmost point, light green
    EXPECT_EQ(run.sound, "0 440\n1000 0\n");
}

TEST(Replay, StopsWith124WhenTheKeysRunOutOrAtTheLimit) {
    EXPECT_EQ(replay::runInMemory("demo", "").status, plat::HeadlessBackend::kStopped);
    const replay::Run limited = replay::runInMemory("demo", "1{enter}", 500);
    EXPECT_EQ(limited.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(limited.clock, 500u);
    EXPECT_EQ(limited.sound, "0 440\n");  // the silence would come at 1000
}

TEST(Replay, WaitsAtTheEndOfTheClockDoNotWrapAround) {
    // The default limit would wrap past the largest time; it stops there instead.
    const replay::Run run = replay::runInMemory("demo", "{wait 18446744073709551615}5{enter}{esc}");
    EXPECT_EQ(run.status, plat::HeadlessBackend::kStopped);
    EXPECT_EQ(run.clock, UINT64_MAX);
}

TEST(Replay, TextDumpMapsCodesThroughTheCharacterSet) {
    plat::Screen screen;
    screen.text.at(1, 1).code = 1;
    screen.text.at(2, 1).code = 0;
    screen.text.at(3, 1).code = 219;
    screen.text.at(4, 1).code = 255;
    screen.text.at(5, 1).code = ' ';
    const std::string dump = replay::textDump(screen);
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "\u263A \u2588\u00A0");
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
}

// The command line itself: outputs, statuses and refusals.
class ReplayCommand : public ::testing::Test {
protected:
    static std::string tool() {
        const char* dir = std::getenv("SUITE_BUILD_DIR");
        return std::string(dir ? dir : ".") + "/replay";
    }
    static int status(const std::string& args) {
        const int raw = std::system((tool() + " " + args + " 2>/dev/null").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ReplayCommand, WritesEveryOutputAndReturnsTheExitCode) {
    const std::string dir = ::testing::TempDir();
    const std::string args = "demo --keys '7{enter}{esc}' --text-out " + dir + "t.txt --attr-out " + dir +
                             "a.txt --pixels-out " + dir + "p.bin --png-out " + dir + "s.png --sound-out " + dir +
                             "s.txt";
    ASSERT_EQ(status(args), 0);
    EXPECT_EQ(slurp(dir + "t.txt").substr(0, 12), "replay demo\n");
    EXPECT_EQ(slurp(dir + "p.bin").size(), 640u * 480u);
    EXPECT_EQ(slurp(dir + "s.txt"), "0 440\n1000 0\n");
    EXPECT_EQ(slurp(dir + "s.png").substr(1, 3), "PNG");
    EXPECT_EQ(slurp(dir + "a.txt").size(), 25u * 81u);
}

TEST_F(ReplayCommand, RefusesBadCommandLinesWithStatus2) {
    EXPECT_EQ(status("nosuchprogram"), 2);
    EXPECT_EQ(status("demo --keys '{bogus}'"), 2);
    EXPECT_EQ(status("demo --until soon"), 2);
    EXPECT_EQ(status("demo --frobnicate 1"), 2);
    EXPECT_EQ(status("demo --keys"), 2);
    EXPECT_EQ(status("demo --until 100"), 124);
    EXPECT_EQ(status("demo --keys 1 --keys-file /dev/null"), 2);
    EXPECT_EQ(status("demo --keys-file /nonexistent/keys"), 2);
    EXPECT_EQ(status("demo --record x.keys --keys 1"), 2);
    EXPECT_EQ(status("demo --watch --text-out x.txt"), 2);
    EXPECT_EQ(status("demo --watch --resume x.keys"), 2);
    EXPECT_EQ(status("demo --resume /nonexistent/keys"), 2);
    EXPECT_EQ(status("demo --resume x.keys --keys 1"), 2);
    // A replay takes no real time, so it has no speed; a live one checks its value.
    EXPECT_EQ(status("demo --speed 50"), 2);
    EXPECT_EQ(status("demo --watch --speed 5"), 2);
    EXPECT_EQ(status("demo --record x.keys --speed abc"), 2);
    EXPECT_EQ(status("--until 5 demo"), 2);
}

// Refusals that must come before anything is run or written.
TEST_F(ReplayCommand, RefusesRepeatedOptionsSharedFilesAndBadRecordingNames) {
    const std::string dir = ::testing::TempDir() + "twice-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--png-out a.png --png-out b.png", "--png-out is given twice"},
        {"--keys 1 --keys 2", "--keys is given twice"},
        {"--text-out same --png-out same", "--png-out and --text-out name the same file"},
        {"--text-out same --sound-out ./sub/../same", "name the same file"},
        {"--record '' --text-out t.txt", "--record needs the name of a file"},
        {"--record sub/ --text-out t.txt", "--record needs the name of a file"},
        {"--text-out ''", "--text-out needs the name of a file"},
        // A recording's folder is tried before anything runs.
        {"--record no/such/dir/x.keys", "cannot write a recording in no/such/dir: "},
        {"--record out.txt/x.keys", "cannot write a recording in out.txt: "},
        {"--watch --record no/such/dir/x.keys", "cannot write a recording in no/such/dir: "},
    };
    std::filesystem::create_directories(dir + "sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const int raw = std::system(("cd " + dir + " && SKYLARO_BACKEND=terminal " + tool() + " babble " + c.args +
                                     " < /dev/null > out.txt 2>&1")
                                        .c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
        EXPECT_NE(slurp(dir + "out.txt").find(c.message), std::string::npos) << slurp(dir + "out.txt");
        // Nothing was run or made: only out.txt and the folder are there.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"out.txt", "sub"}));
    }
    // A device takes any number of outputs.
    EXPECT_EQ(status("demo --keys '7{enter}{esc}' --text-out /dev/null --png-out /dev/null"), 0);
    std::filesystem::remove_all(dir);
}

TEST_F(ReplayCommand, AKeyFileMustBeARegularFileOfASessionsSize) {
    const std::string dir = ::testing::TempDir() + "keyfile-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);
    { std::ofstream huge(dir + "huge.keys"); }
    std::filesystem::resize_file(dir + "huge.keys", 16 * 1024 * 1024 + 1);  // sparse: no time to write
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {".", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {"fifo", "is not a regular file"},
        {"huge.keys", "is larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const int raw = std::system(
            ("cd " + dir + " && timeout 10 " + tool() + " demo --keys-file " + c.file + " > out.txt 2>&1").c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
        EXPECT_NE(slurp(dir + "out.txt").find(c.message), std::string::npos) << slurp(dir + "out.txt");
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Sixteen million keys, just under the limit, run in a few bytes each:
    // the tool's whole address space is held to 400 MB.
    {
        std::ofstream many(dir + "many.keys");
        const std::string line(1000, 'a');
        for (int i = 0; i < 16000; ++i) many << line;
    }
    const int raw = std::system(
        ("cd " + dir + " && (ulimit -v 400000; " + tool() + " demo --keys-file many.keys --until 1000 > out.txt 2>&1)")
            .c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 124) << slurp(dir + "out.txt");
#endif
    std::filesystem::remove_all(dir);
}

TEST_F(ReplayCommand, AnOutputFifoWithNoReaderFailsAtOnceAndTheRunGoesOn) {
    const std::string dir = ::testing::TempDir() + "fifo-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);
    const int raw = std::system(("cd " + dir + " && timeout 10 " + tool() +
                                 " demo --keys '7{enter}{esc}' --text-out fifo --png-out good.png 2> err.txt")
                                    .c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 3);
    EXPECT_NE(slurp(dir + "err.txt").find("cannot write fifo: a FIFO that no one reads"), std::string::npos)
        << slurp(dir + "err.txt");
    EXPECT_EQ(slurp(dir + "good.png").substr(1, 3), "PNG");
    std::filesystem::remove_all(dir);
}

TEST_F(ReplayCommand, ReadsAKeyFileWithCommentsAndLineBreaks) {
    const std::string dir = ::testing::TempDir();
    {
        std::ofstream keys(dir + "demo.keys");
        keys << "# the radius\n3{bs}40   # with a typo\n{enter}\r\n{wait 100}\n# then out\n{esc}\n";
    }
    ASSERT_EQ(status("demo --keys-file " + dir + "demo.keys --text-out " + dir + "k.txt --sound-out " + dir + "k.snd"),
              0);
    const replay::Run direct = replay::runInMemory("demo", "3{bs}40   {enter}{wait 100}{esc}");
    EXPECT_EQ(slurp(dir + "k.txt"), direct.text);
    EXPECT_EQ(slurp(dir + "k.snd"), direct.sound);
    {
        std::ofstream keys(dir + "bad.keys");
        keys << "{seed 1}\n{seed 2}\n";
    }
    EXPECT_EQ(status("demo --keys-file " + dir + "bad.keys"), 2);
}

TEST_F(ReplayCommand, ARecordingNeverWritesOverAFileAndRefusesBeforeStarting) {
    const std::string dir = ::testing::TempDir() + "refuse-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    {
        std::ofstream keep(dir + "taken.keys");
        keep << "precious";
    }
    // In the terminal with no input: were the program started, it would end
    // there, writing its text output.
    const std::string run = "cd " + dir + " && SKYLARO_BACKEND=terminal " + tool() +
                            " babble --record taken.keys --text-out started.txt < /dev/null > out.txt 2>&1";
    const int raw = std::system(run.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_EQ(slurp(dir + "taken.keys"), "precious");
    EXPECT_NE(slurp(dir + "out.txt").find("taken.keys exists"), std::string::npos) << slurp(dir + "out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir + "started.txt"));
    // Nothing else was left behind: no temporary recording.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2);  // taken.keys and out.txt
    std::filesystem::remove_all(dir);
}

TEST_F(ReplayCommand, AResumedRecordingCatchesUpAndGoesOnLiveIntoANewFile) {
    const std::string dir = ::testing::TempDir() + "resume-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    const std::string first =
        "# diagnose, recorded live; the exit code was 255.\n{wait 1000}Ann\n{wait 30000}{close}\n";
    {
        std::ofstream keys(dir + "first.keys");
        keys << first;
    }
    // In the terminal: piped keys go on with the name, and the input's end
    // is a Ctrl-Break.
    const std::string resume = "cd " + dir + " && printf 'e\\r' | SKYLARO_BACKEND=terminal " + tool() +
                               " diagnose --resume first.keys --text-out live.txt > out.txt 2>&1";
    int raw = std::system(resume.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 255) << slurp(dir + "out.txt");
    EXPECT_EQ(slurp(dir + "first.keys"), first);
    const std::string extended = slurp(dir + "diagnose-001.keys");
    EXPECT_NE(extended.find("resumed from first.keys"), std::string::npos) << extended;
    const std::string keys = plat::scriptFromFileText(extended);
    EXPECT_EQ(keys.find("{wait 1000}Ann"), 0u) << keys;
    EXPECT_EQ(keys.find("{close}"), std::string::npos) << "the old ending is not replayed: " << keys;
    const replay::Run again = replay::runInMemory("diagnose", keys);
    EXPECT_EQ(again.status, 255);
    EXPECT_EQ(again.text, slurp(dir + "live.txt"));
    EXPECT_NE(again.text.find("\ne 5"), std::string::npos) << "the live e follows the caught-up Ann: " << again.text;

    // Never over the recording itself; a second resume takes the next free name.
    EXPECT_EQ(status("diagnose --resume " + dir + "first.keys --record " + dir + "first.keys"), 2);
    EXPECT_EQ(slurp(dir + "first.keys"), first);
    raw = std::system(resume.c_str());
    EXPECT_TRUE(std::filesystem::exists(dir + "diagnose-002.keys")) << slurp(dir + "out.txt");
    std::filesystem::remove_all(dir);
}

// A session ended by a signal that cannot unwind leaves no recording in its
// place; only SIGKILL, which nothing can catch, leaves the temporary file.
TEST_F(ReplayCommand, ARecordingKilledMidSessionLeavesNoFileInItsPlace) {
    const struct {
        const char* signal;
        int status;
        bool temporaryLeft;
    } cases[] = {
        {"KILL", 128 + SIGKILL, true},
        {"ALRM", 128 + SIGALRM, false},
        {"USR1", 128 + SIGUSR1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string dir = ::testing::TempDir() + "killed-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(dir);
        // babble in the terminal, its input held open, killed once it has claimed its file.
        {
            std::ofstream script(dir + "kill.sh");
            script << "ulimit -c 0\nmkfifo in\n"
                   << "SKYLARO_BACKEND=terminal '" << tool() << "' babble --record k.keys < in > /dev/null 2>&1 &\n"
                   << "PID=$!\nexec 3> in\n"
                   << "for i in $(seq 200); do ls -a | grep -q recording && break; sleep 0.05; done\n"
                   << "sleep 0.2\nkill -" << c.signal << " $PID\nwait $PID\necho $? > status\nexec 3>&-\n";
        }
        ASSERT_EQ(std::system(("cd " + dir + " && timeout 30 bash kill.sh").c_str()), 0);
        EXPECT_EQ(slurp(dir + "status"), std::to_string(c.status) + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir + "k.keys"));
        bool temporary = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            temporary = temporary || entry.path().filename().string().rfind(".k.keys.recording-", 0) == 0;
        EXPECT_EQ(temporary, c.temporaryLeft);
        std::filesystem::remove_all(dir);
    }
}

// An output that cannot be written is named on standard error and ends the
// tool with 3, whatever the program's exit code; the other outputs are still
// written. A full device is reached through a link, which must stay a link.
TEST_F(ReplayCommand, AnOutputThatCannotBeWrittenIsNamedAndGivesStatus3) {
    const std::string dir = ::testing::TempDir() + "lost-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink("/dev/full", dir + "full");
    struct Case {
        const char* option;
        const char* path;  // relative to dir
        const char* keys;  // the demo ends with 0, or 124 when the keys run out
    };
    const Case cases[] = {
        {"--text-out", "full", "7{enter}{esc}"},     {"--attr-out", "full", "7{enter}{esc}"},
        {"--pixels-out", "full", "7{enter}{esc}"},   {"--png-out", "full", "7{enter}{esc}"},
        {"--sound-out", "full", "7{enter}{esc}"},    {"--sound-out", "full", "7{enter}"},
        {"--text-out", "no/such/dir/x", "7{enter}"}, {"--sound-out", "no/such/dir/x", "7{enter}{esc}"},
        {"--wav-out", "full", "7{enter}{esc}"},      {"--wav-out", "no/such/dir/x", "7{enter}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path + " with keys " + c.keys);
        const std::string good = c.option == std::string("--png-out") ? "--text-out" : "--png-out";
        std::filesystem::remove(dir + "good");
        const int raw = std::system(("cd " + dir + " && " + tool() + " demo --keys '" + c.keys + "' " + c.option + " " +
                                     c.path + " " + good + " good 2> err.txt")
                                        .c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 3);
        const std::string err = slurp(dir + "err.txt");
        EXPECT_NE(err.find(std::string("cannot write ") + c.path + ": "), std::string::npos) << err;
        EXPECT_GT(std::filesystem::file_size(dir + "good"), 0u);
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "full"));
    }
    std::filesystem::remove_all(dir);
}

// The same for a live session's outputs, and for the recording itself when
// the file system refuses to store it (a file size limit of 0).
TEST_F(ReplayCommand, ALiveSessionsLostOutputsGiveStatus3) {
    const std::string dir = ::testing::TempDir() + "lostlive-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink("/dev/full", dir + "full");
    // babble in the terminal with no input ends at once with 255.
    const std::string live = "env SKYLARO_BACKEND=terminal " + tool() + " babble --record ";
    {
        std::ofstream script(dir + "run.sh");
        script << "cd " << dir << "\n"
               << "umask 022\n"
               << live << "a.keys --text-out full < /dev/null > /dev/null 2> a.err\necho $? > a.status\n"
               << "(trap '' XFSZ; ulimit -f 0; exec " << live << "b.keys < /dev/null > /dev/null 2>&1)\n"
               << "echo $? > b.status\n";
    }
    ASSERT_EQ(std::system(("timeout 30 bash " + dir + "run.sh").c_str()), 0);
    EXPECT_EQ(slurp(dir + "a.status"), "3\n");
    EXPECT_NE(slurp(dir + "a.err").find("cannot write full: "), std::string::npos) << slurp(dir + "a.err");
    EXPECT_NE(slurp(dir + "a.keys").find("{ctrl-break}"), std::string::npos);  // the recording itself is whole
    EXPECT_EQ(slurp(dir + "b.status"), "3\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "b.keys"));
    // Neither is the temporary file of a recording that could not be finished.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("recording"), std::string::npos) << entry.path();
    // A whole recording gets the permissions of the other outputs.
    EXPECT_EQ(std::filesystem::status(dir + "a.keys").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::filesystem::remove_all(dir);
}

// Runs `command` with bash; its standard output, and its status in `status`.
std::string outputOf(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST_F(ReplayCommand, HelpAndVersionNameTheToolAsItWasInvoked) {
    const std::string dir = ::testing::TempDir() + "named-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink(tool(), dir + "skylaro-replay");
    int status = -1;
    const std::string help = outputOf(dir + "skylaro-replay --help", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(help.rfind("usage: skylaro-replay PROGRAM [--keys SCRIPT", 0), 0u) << help;
    for (const char* token : {"--record FILE", "--watch", "--keys-file FILE", "{seed N}", "{close}", "{scan N}"})
        EXPECT_NE(help.find(token), std::string::npos) << token;
    EXPECT_EQ(outputOf(dir + "skylaro-replay --version", status),
              std::string("skylaro-replay ") + SUITE_VERSION + "\n");
    EXPECT_EQ(status, 0);
    // Messages too, whatever their cause.
    for (const char* args : {"--frobnicate", "demo --frobnicate", "nosuchprogram", "demo --keys '{x}'"}) {
        SCOPED_TRACE(args);
        const std::string err = outputOf(dir + "skylaro-replay " + args + " 2>&1", status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err.rfind("skylaro-replay: ", 0), 0u) << err;
    }
    std::filesystem::remove_all(dir);
}

// The manual page's options come from the same text as --help.
TEST_F(ReplayCommand, TheManualPageHasEveryOptionOfTheHelp) {
    const std::string page = slurp(std::string(SUITE_BUILD_DIR) + "/packaging/man/skylaro-replay.1");
    if (page.empty()) GTEST_SKIP() << "no manual pages in this build";
    int status = -1;
    const std::string help = outputOf(tool() + " --help", status);
    std::istringstream lines(help);
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --", 0) != 0) continue;
        std::string flag = line.substr(2, line.find(' ', 2) - 2);
        std::string roff;
        for (char c : flag) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(".TP\n.B" + std::string(line.find(' ', 2) == std::string::npos ? " " : "I \"") + roff),
                  std::string::npos)
            << flag;
        ++options;
    }
    EXPECT_EQ(options, 19);
    EXPECT_NE(page.find("{seed N}"), std::string::npos);
    EXPECT_EQ(page.find("@REPLAY"), std::string::npos);
}

// The README's usage block is the tool's --help, word for word.
TEST_F(ReplayCommand, TheReadmeShowsTheHelpAsTheToolGivesIt) {
    const std::string readme = slurp(std::string(SUITE_SOURCE_DIR) + "/README.md");
    const std::string marker = "is `build/replay --help`";
    const std::size_t at = readme.find(marker);
    ASSERT_NE(at, std::string::npos) << "no block in README.md says it is the help";
    const std::size_t start = readme.find("```text\n", at);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("\n```\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string block = readme.substr(start + 8, end + 1 - (start + 8));
    int status = -1;
    EXPECT_EQ(block, outputOf(tool() + " --help", status))
        << "README.md's replay section is out of date: paste build/replay --help into it";
    EXPECT_EQ(status, 0);
}

TEST_F(ReplayCommand, WatchingWithoutADisplaySaysSoAndExits1) {
    const std::string out = ::testing::TempDir() + "watch-" + std::to_string(getpid()) + ".txt";
    const int raw = std::system(
        ("env -u DISPLAY -u WAYLAND_DISPLAY " + tool() + " demo --watch --keys 1 > " + out + " 2>&1").c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_NE(slurp(out).find("needs a display"), std::string::npos) << slurp(out);
    std::remove(out.c_str());
}

}  // namespace

TEST_F(ReplayCommand, StringsOutReadsAGraphicsScreenAsText) {
    const std::string dir = ::testing::TempDir() + "strings-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    // skylaro's menu, then its colour page (graphics), then the options page (text).
    ASSERT_EQ(status("skylaro --keys '{wait 3000000}' --until 3000000 --strings-out " + dir + "menu.txt"), 124);
    EXPECT_EQ(slurp(dir + "menu.txt"),
              "248 200 10 SKYLARO v.1.3\n"
              "216 210 10 created by jk.Tarvolm\n"
              "200 230 10 [S]   start the game\n"
              "200 240 10 [P]   pause (when playing)\n"
              "200 250 10 [O]   options\n"
              "200 260 10 [Esc] exit\n");
    ASSERT_EQ(status("skylaro --keys '{wait 3000000}oc{wait 3000000}' --strings-out " + dir + "colours.txt"), 124);
    EXPECT_EQ(slurp(dir + "colours.txt"),
              "70 10 8 [1] primary color\n70 20 7 [2] secondary color\n70 30 15 [3] cockpit color\n"
              "70 40 4 [4] flame color\n");
    // A text screen has no drawn strings: --text-out reads it.
    ASSERT_EQ(status("skylaro --keys '{wait 3000000}o{wait 3000000}' --strings-out " + dir + "options.txt"), 124);
    EXPECT_EQ(slurp(dir + "options.txt"), "");
}

// The flash tool on real runs: melody's menu banner recolours about ten
// times a second; calm presenting brings it to three. Skylaro's colour pages
// recolour the plane and its labels at every number key; its play (rockets,
// explosions, the crash) is small against the 341x256 field and flashes by
// no rule, and calm presenting keeps its every frame and the replay's outputs.
class FlashTool : public ReplayCommand {
protected:
    // A folder of this test process's own: the temporary folder is shared.
    static std::string ownDir() {
        std::string dir = ::testing::TempDir() + "flash-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(dir);
        return dir;
    }
    static std::string report(const std::string& args) {
        const std::string out = ownDir() + "flash.txt";
        const std::string command = "SUITE_BUILD_DIR=" + test_support::buildDir().string() + " bash " +
                                    (test_support::sourceDir() / "tools/flash_rate.sh").string() + " " + args + " >" +
                                    out;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return slurp(out);
    }
    // The figure on the report's line that starts with `name`; -1 without one.
    static int figure(const std::string& report, const std::string& name) {
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + ' ', 0) == 0) return std::stoi(line.substr(name.size() + 1));
        return -1;
    }
};

TEST_F(FlashTool, MelodysBannerRecoloursTenTimesASecondAndThreeWhenCalm) {
    const std::string today = report("melody --keys '{wait 2500000}' --until 2500000");
    EXPECT_GE(figure(today, "most recolourings in a second"), 9) << today;
    EXPECT_EQ(figure(today, "most flashes in a second"), 0) << today;
    const std::string calm = report("melody --calm --keys '{wait 2500000}' --until 2500000");
    EXPECT_LE(figure(calm, "most recolourings in a second"), 3) << calm;
    EXPECT_GE(figure(calm, "recolourings"), 3) << calm;  // it still changes colour, slowly
    std::printf("melody's menu: %d recolourings in a second, %d when calm\n",
                figure(today, "most recolourings in a second"), figure(calm, "most recolourings in a second"));
}

TEST_F(FlashTool, SkylarosColourPagesRecolourThreeTimesASecondWhenCalmAndItsPlayKeepsItsPace) {
    // Ten steps a second of the plane's primary colour on its colour page,
    // back to the options to set Jumpers, which keeps the plane in the air;
    // then a game where rockets and the minigun bring explosions until the
    // plane crashes.
    std::string keys = "{wait 500000}oc";
    for (int i = 0; i < 20; ++i) keys += "{wait 50000}1";
    keys += "{esc}j{esc}{wait 500000}s";
    for (int i = 0; i < 30; ++i) keys += "{wait 150000} {wait 100000}{enter}{wait 100000}{up}";
    const std::string dir = ownDir();
    const std::string today = report("skylaro --keys '" + keys + "' --png-out " + dir + "plain.png");
    const std::string calm = report("skylaro --calm --keys '" + keys + "' --png-out " + dir + "calm.png");
    EXPECT_GT(figure(today, "most recolourings in a second"), 3) << today;
    EXPECT_GE(figure(today, "recolourings"), 15) << today;
    EXPECT_EQ(figure(today, "most flashes in a second"), 0) << today;
    EXPECT_LE(figure(calm, "most recolourings in a second"), 3) << calm;
    EXPECT_GE(figure(calm, "recolourings"), 3) << calm;  // the colours still step, slowly
    EXPECT_EQ(figure(calm, "most flashes in a second"), 0) << calm;
    // The game's pictures: every one presented, calm or not.
    EXPECT_GT(figure(today, "frames"), 300) << today;
    EXPECT_EQ(figure(calm, "frames"), figure(today, "frames"));
    EXPECT_EQ(figure(calm, "seconds"), figure(today, "seconds"));
    EXPECT_EQ(slurp(dir + "plain.png"), slurp(dir + "calm.png"));
    std::printf("skylaro's colour page and game: %d recolourings and %d flashes in a second, %d and %d when calm\n",
                figure(today, "most recolourings in a second"), figure(today, "most flashes in a second"),
                figure(calm, "most recolourings in a second"), figure(calm, "most flashes in a second"));
}
