// The player's settings in a real window under Xvfb: the speaker's level in
// SDL's disk audio output, the window's first size and full screen, a
// program that stands still and silent while its window has lost the focus,
// and calm presenting of a banner that recolours ten times a second.
// Skipped where xvfb-run, xdotool or xwininfo is missing (failed in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/e2e_support.h"

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kBlock = kRate / 100;  // 10 ms

class Settings : public testing::Test {
protected:
    void SetUp() override {
        E2E_REQUIRE_TOOLS("xvfb-run", "xdotool", "xwininfo");
        ASSERT_FALSE(dir.path().empty());
    }

    std::string log() { return dir.read("script.log") + dir.read("program.log") + dir.read("tools.log"); }

    // Signed 16-bit mono samples as SDL's disk driver wrote them.
    std::vector<float> samples(const std::string& name) {
        const std::string raw = dir.read(name);
        std::vector<float> out(raw.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::int16_t s;
            std::memcpy(&s, raw.data() + 2 * i, 2);
            out[i] = static_cast<float>(s) / 32768.0f;
        }
        return out;
    }

    e2e::ScratchDir dir;
};

float peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::fabs(s));
    return p;
}

// The stretches (in samples) where 10 ms blocks sound, gaps shorter than
// 50 ms (a tone's own zero crossings, the ring-down) bridged.
std::vector<std::pair<std::size_t, std::size_t>> soundingStretches(const std::vector<float>& v) {
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (std::size_t block = 0; block + kBlock <= v.size(); block += kBlock) {
        const float level = peak(
            {v.begin() + static_cast<std::ptrdiff_t>(block), v.begin() + static_cast<std::ptrdiff_t>(block + kBlock)});
        if (level < 0.02f) continue;
        if (!stretches.empty() && block - stretches.back().second < 5 * kBlock) {
            stretches.back().second = block + kBlock;
        } else {
            stretches.emplace_back(block, block + kBlock);
        }
    }
    return stretches;
}

TEST_F(Settings, VolumeAndMuteScaleTheSpeakerInTheWindowsAudio) {
    // The tone probe's second of Sound(440), three times.
    std::string script = "export SUITE_HOST_PROBE=tone SDL_AUDIODRIVER=disk\n";
    for (const auto& [name, options] :
         {std::pair<std::string, std::string>{"full", ""}, {"half", "--volume 50"}, {"muted", "--mute"}}) {
        script += "SDL_DISKAUDIOFILE=$PWD/" + name + ".raw SUITE_HOST_PROBE_TITLE=probe-" + name + " \"$EXE\" " +
                  options + " >> program.log 2>&1\necho $? >> status\n";
    }
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n0\n0\n") << log();

    const auto full = samples("full.raw");
    const auto half = samples("half.raw");
    const auto muted = samples("muted.raw");
    ASSERT_GT(full.size(), static_cast<std::size_t>(kRate)) << log();
    ASSERT_GT(half.size(), static_cast<std::size_t>(kRate)) << log();
    ASSERT_GT(muted.size(), static_cast<std::size_t>(kRate)) << log();  // the device ran, silently
    ASSERT_GT(peak(full), 0.1f);
    EXPECT_NEAR(peak(half) / peak(full), 0.5, 0.02);
    EXPECT_EQ(peak(muted), 0.0f);
}

struct Geometry {
    int width = 0, height = 0;
};

Geometry parseGeometry(const std::string& shell) {
    Geometry g;
    std::istringstream in(shell);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WIDTH=", 0) == 0) g.width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) g.height = std::stoi(line.substr(7));
    }
    return g;
}

TEST_F(Settings, TheWindowOpensFullScreenOrAtTheScaleAsked) {
    struct Case {
        const char* name;
        const char* options;
        Geometry first;  // on a 1280x1024 screen
        Geometry afterToggle;
    };
    const Case cases[] = {
        {"fullscreen", "--fullscreen", {1280, 1024}, {640, 480}},
        {"scale", "--scale 2", {1280, 960}, {1280, 1024}},
        {"natural", "", {640, 480}, {1280, 1024}},
    };
    std::string script;
    for (const Case& c : cases) {
        const std::string title = std::string("probe-") + c.name;
        script += "export SUITE_HOST_PROBE=picture SUITE_HOST_PROBE_TITLE=" + title + " SUITE_HOST_PROBE_OUT=$PWD/" +
                  c.name + "\n" + e2e::startWindowed(std::string("\"$EXE\" ") + c.options, title) +
                  e2e::waitForFile(std::string(c.name) + ".text") +
                  "sleep 0.7\nxdotool getwindowgeometry --shell \"$WID\" > " + c.name +
                  ".first\nxdotool key alt+Return\nsleep 0.7\nxdotool getwindowgeometry --shell \"$WID\" > " + c.name +
                  ".toggled\nxdotool key space\n" + e2e::waitForFile(std::string(c.name) + ".graphics") +
                  "xdotool key space\nwait $PID\necho $? >> status\n";
    }
    ASSERT_EQ(e2e::runScript(dir, script, true, 90), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n0\n0\n") << log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Geometry first = parseGeometry(dir.read(std::string(c.name) + ".first"));
        const Geometry toggled = parseGeometry(dir.read(std::string(c.name) + ".toggled"));
        EXPECT_EQ(first.width, c.first.width);
        EXPECT_EQ(first.height, c.first.height);
        EXPECT_EQ(toggled.width, c.afterToggle.width);
        EXPECT_EQ(toggled.height, c.afterToggle.height);
    }
}

TEST_F(Settings, AwayFromTheWindowTheProgramStandsStillAndSilent) {
    // Another window first (it has no audio: it would open the same disk
    // file); then the probe, whose two seconds of tone start at a key. Half
    // a second into the tone the other window takes the focus for a second
    // and a half, then the probe's window has it again.
    const std::string script =
        "SDL_AUDIODRIVER=dummy SUITE_HOST_PROBE=keys SUITE_HOST_PROBE_TITLE=probe-other \"$EXE\" > other.log 2>&1 &\n"
        "OTHER=$!\n" +
        e2e::findWindow("probe-other") +
        "OTHER_WID=$WID\n"
        "export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$PWD/audio.raw SUITE_HOST_PROBE_TENTHS=20\n" +
        e2e::startWindowed(
            "SUITE_HOST_PROBE=tone SUITE_HOST_PROBE_KEY_FIRST=1 SUITE_HOST_PROBE_TITLE=probe-away \"$EXE\" "
            "--pause-when-away",
            "probe-away") +
        "xdotool key x\nsleep 0.5\ntimeout 5 xdotool windowfocus --sync \"$OTHER_WID\" 2>> tools.log\n"
        "sleep 1.5\ntimeout 5 xdotool windowfocus --sync \"$WID\" 2>> tools.log\n"
        "wait $PID\necho $? > status\nkill $OTHER\n";
    ASSERT_EQ(e2e::runScript(dir, script, true), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n") << log();

    const auto stretches = soundingStretches(samples("audio.raw"));
    std::string found;
    for (const auto& [from, to] : stretches) found += std::to_string(from) + "-" + std::to_string(to) + " ";
    ASSERT_EQ(stretches.size(), 2u) << "the tone should stop while away and go on after: " << found << "\n" << log();
    const double sounded =
        static_cast<double>(stretches[0].second - stretches[0].first + stretches[1].second - stretches[1].first) /
        kRate;
    const double gap = static_cast<double>(stretches[1].first - stretches[0].second) / kRate;
    // All of the tone's two seconds sound, in two parts around the time away
    // (the sanitizers slow the device's thread, which lengthens each part).
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kSoundedTolerance = 0.35;
#else
    constexpr double kSoundedTolerance = 0.15;
#endif
    EXPECT_NEAR(sounded, 2.0, kSoundedTolerance);
    EXPECT_GT(gap, 1.3);
}

// Melody's menu banner (its rows 2 to 4) recolours about ten times a
// second. The window is grabbed over and over for three seconds, a strip
// across the banner at a time (a grab takes some 15 ms, so every colour is
// seen); with --calm the banner's colour changes at most 3 times in any
// second of the grabs, without it about 9 times.
TEST_F(Settings, CalmHoldsMelodysRecolouringBannerToThreeChangesASecond) {
    E2E_REQUIRE_TOOLS("import");
    const std::string melody = e2e::programPath("melody");
    if (melody.empty()) GTEST_SKIP() << "melody is not built";
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {{"plain", ""}, {"calm", " --calm"}};
    std::string script;
    for (const Case& c : cases) {
        const std::string name = c.name;
        script += e2e::startWindowed("'" + melody + "' --scale 1" + c.options, "melody") +
                  "sleep 0.7\nEND=$(( $(date +%s%N) + 3000000000 ))\nI=0\n"
                  "while [ $(date +%s%N) -lt $END ]; do\n  I=$((I+1))\n"
                  "  import -window \"$WID\" -depth 8 -crop 640x50+0+24 rgb:" +
                  name + "-$I.rgb\n  echo \"$(date +%s%N) " + name + "-$I.rgb\" >> " + name +
                  ".grabs\ndone\nxdotool key Escape\nwait $PID\necho $? >> status\n";
    }
    ASSERT_EQ(e2e::runScript(dir, script, true, 90), 0) << log();
    EXPECT_EQ(dir.read("status"), "0\n0\n") << log();
    std::map<std::string, int> mostInASecond;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The banner's colour in each grab: its most common one but black.
        // A grab's time is taken when it has finished, so a change first
        // seen in grab k came after grab k - 1 began (the end of grab k - 2)
        // and before grab k ended: each change is kept as that span.
        struct Change {
            double after, by;  // seconds
        };
        std::vector<Change> changes;
        std::vector<double> ended;  // each grab's end
        std::uint32_t last = 0;
        int grabs = 0;
        std::istringstream lines(dir.read(std::string(c.name) + ".grabs"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            double nanoseconds = 0;
            std::string file;
            fields >> nanoseconds >> file;
            const e2e::RgbImage strip = e2e::readRgb(dir.read(file), 640, 50);
            ASSERT_EQ(strip.width, 640) << "no grab " << file;
            ++grabs;
            std::map<std::uint32_t, int> counts;
            for (int y = 0; y < strip.height; ++y) {
                for (int x = 0; x < strip.width; ++x) {
                    if (strip.at(x, y) != 0) ++counts[strip.at(x, y)];
                }
            }
            ASSERT_FALSE(counts.empty()) << "no banner in " << file;
            const auto colour = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                    return a.second < b.second;
                                })->first;
            ended.push_back(nanoseconds / 1e9);
            if (last != 0 && colour != last) {
                const std::size_t k = ended.size() - 1;
                changes.push_back({ended[k >= 2 ? k - 2 : 0], ended[k]});
            }
            last = colour;
        }
        ASSERT_GT(grabs, 60) << log();
        // The most changes that surely fell within one second: a busy grab
        // (a loaded machine) only widens the spans, never crowds them.
        int most = 0;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            std::size_t j = i;
            while (j < changes.size() && changes[j].by - changes[i].after < 1.0) ++j;
            most = std::max(most, static_cast<int>(j - i));
        }
        mostInASecond[c.name] = most;
        std::printf("melody's banner in the window%s: %zu colour changes in 3 s of %d grabs, at most %d in a second\n",
                    c.options, changes.size(), grabs, most);
    }
    EXPECT_GE(mostInASecond["plain"], 7);
    EXPECT_LE(mostInASecond["calm"], 3);
    EXPECT_GE(mostInASecond["calm"], 2);  // the colours still change, slowly
}

}  // namespace
