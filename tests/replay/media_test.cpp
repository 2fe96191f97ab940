// The replay tool's sound track and video: the speaker as a WAV file, and
// the run encoded by ffmpeg, measured from the files the tool writes.
#include "replay/media.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/time/timing.h"

namespace {

std::string tool() {
    const char* dir = std::getenv("SUITE_BUILD_DIR");
    return std::string(dir ? dir : SUITE_BUILD_DIR) + "/replay";
}

int run(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint32_t u32At(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The samples of a 48 kHz mono 16-bit WAV file, its header checked.
std::vector<float> readWav(const std::string& path) {
    const std::string b = slurp(path);
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44) return {};
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(b, 4), b.size() - 8);
    EXPECT_EQ(u32At(b, 20) & 0xFFFF, 1u) << "PCM";
    EXPECT_EQ(u32At(b, 20) >> 16, 1u) << "mono";
    EXPECT_EQ(u32At(b, 24), 48000u);
    EXPECT_EQ(u32At(b, 32) >> 16, 16u) << "bits";
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32At(b, 40), b.size() - 44);
    std::vector<float> x((b.size() - 44) / 2);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto lo = static_cast<unsigned char>(b[44 + 2 * i]), hi = static_cast<unsigned char>(b[45 + 2 * i]);
        x[i] = static_cast<float>(static_cast<std::int16_t>(lo | (hi << 8))) / 32767.0f;
    }
    return x;
}

// A tone of the sound log: Sound(hz) from `from` to `to`, in delay units.
struct Tone {
    std::uint64_t from, to;
    int hz;
};
std::vector<Tone> tonesOf(const std::string& log) {
    std::vector<Tone> tones;
    std::istringstream in(log);
    std::uint64_t time = 0;
    int hz = 0;
    while (in >> time >> hz) {
        if (!tones.empty() && tones.back().to == 0) tones.back().to = time;
        if (hz != 0) tones.push_back({time, 0, hz});
    }
    return tones;
}

// The frequency of a square wave's stretch from the times of its edges: the
// filtered speaker line jumps at each, so the steepest samples mark them,
// placed to a fraction of a sample by a parabola. The gaps between edges are
// half periods, but for the stretch's ends (where the tone starts and stops
// off its beat): the gaps near their median count. 0 without an edge pair.
double edgeFrequency(const std::vector<float>& x, std::size_t from, std::size_t to) {
    if (to > x.size() || to < from + 4) return 0;
    std::vector<double> d;
    for (std::size_t i = from; i + 1 < to; ++i) d.push_back(static_cast<double>(x[i + 1]) - x[i]);
    double steepest = 0;
    for (double v : d) steepest = std::max(steepest, std::fabs(v));
    std::vector<double> edges;
    for (std::size_t i = 1; i + 1 < d.size(); ++i) {
        const double a = std::fabs(d[i - 1]), b = std::fabs(d[i]), c = std::fabs(d[i + 1]);
        if (b < 0.3 * steepest || b < a || b <= c) continue;
        const double denom = a - 2 * b + c;
        edges.push_back(static_cast<double>(i) + (denom != 0 ? 0.5 * (a - c) / denom : 0.0));
    }
    if (edges.size() < 2) return 0;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < edges.size(); ++i) gaps.push_back(edges[i] - edges[i - 1]);
    std::vector<double> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int kept = 0;
    for (double g : gaps) {
        if (std::fabs(g - median) > 0.05 * median) continue;
        sum += g;
        ++kept;
    }
    return replay::kAudioRate / (2 * sum / kept);
}

class MediaCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "media-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

// Every tone long enough to hold two edges sounds at the pitch the timer
// divisor gives, within 0.5%: skylaro's rocket as it drops from the plane
// (100 Hz down to 28 Hz, a 20 ms frame each) and a melody's notes.
TEST_F(MediaCommand, WavOutSoundsEachToneAtItsPitch) {
    struct Case {
        const char* program;
        const char* keys;
        std::uint64_t until;
        std::size_t fewestTones;
    };
    const Case cases[] = {
        {"skylaro", "s{wait 30000}{space}", 400000, 7},
        {"melody", "gp", 3000000, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_EQ(run(tool() + " " + c.program + " --keys '" + c.keys + "' --until " + std::to_string(c.until) +
                      " --wav-out " + dir_ + "s.wav --sound-out " + dir_ + "s.txt"),
                  124);
        const std::vector<float> wav = readWav(dir_ + "s.wav");
        EXPECT_EQ(wav.size(), replay::sampleAt(c.until)) << "the whole run";
        std::size_t measured = 0;
        for (const Tone& t : tonesOf(slurp(dir_ + "s.txt"))) {
            const double want = plat::speakerFrequencyHz(static_cast<std::uint16_t>(t.hz));
            const std::uint64_t from = replay::sampleAt(t.from), to = replay::sampleAt(t.to ? t.to : c.until);
            // At least a half period, and below the cone's filter.
            if (want > 3000 || static_cast<double>(to - from) < 0.55 * replay::kAudioRate / want) continue;
            const double got = edgeFrequency(wav, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
            EXPECT_NEAR(got, want, want * 0.005) << "Sound(" << t.hz << ") from " << t.from;
            ++measured;
        }
        EXPECT_GE(measured, c.fewestTones);
    }
}

// ffprobe's account of a file: "key=value" lines of its video and audio streams and format.
std::string probe(const std::string& path) {
    const std::string out = path + ".probe";
    run("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,width,height:format=duration "
        "-of default=noprint_wrappers=1 'file:" +
        path + "' > '" + out + "' 2>&1");
    return slurp(out);
}

std::string field(const std::string& report, const std::string& key) {
    const std::size_t at = report.find(key + "=");
    if (at == std::string::npos) return "";
    const std::size_t end = report.find('\n', at);
    return report.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// Two seconds of spiral at 60 pictures a second are 121 frames (the last at
// the run's end), with a sound track, in either container; names that look
// like options or protocols are files all the same.
TEST_F(MediaCommand, VideoOutHoldsEveryFrameOfTheRunWithItsSound) {
    if (run("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null") != 0) {
        if (std::getenv("CI")) FAIL() << "ffmpeg is not installed";
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (const char* name : {"-spiral.webm", "spiral:a.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run("cd " + dir_ + " && " + tool() + " spiral --until 1000000 --video-out '" + name + "'"), 124);
        const std::string report = probe(dir_ + name);
        EXPECT_NE(report.find("codec_type=audio"), std::string::npos) << report;
        EXPECT_EQ(field(report, "nb_read_frames"), "121") << report;
        EXPECT_EQ(field(report, "width"), "1280");
        EXPECT_EQ(field(report, "height"), "960");
        EXPECT_NEAR(std::atof(field(report, "duration").c_str()), 121.0 / 60, 0.03) << report;
    }
}

TEST_F(MediaCommand, VideoOutRefusesWhatItCannotMake) {
    // A name without a video extension, before anything runs.
    for (const char* name : {"x.avi", "x", ".webm", "x.webm.txt"}) {
        EXPECT_EQ(run("cd " + dir_ + " && " + tool() + " demo --keys '7{enter}{esc}' --video-out '" + name +
                      "' --text-out t.txt 2> err.txt"),
                  2)
            << name;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "t.txt")) << name;
    }
    EXPECT_EQ(run(tool() + " demo --watch --video-out x.webm 2>/dev/null"), 2);
    EXPECT_EQ(run(tool() + " demo --record x.keys --wav-out x.wav 2>/dev/null"), 2);
    EXPECT_EQ(run(tool() + " demo --look soft 2>/dev/null"), 2);

    // Without ffmpeg: said, status 3, and nothing runs.
    EXPECT_EQ(run("cd " + dir_ + " && PATH=/nonexistent " + tool() +
                  " demo --keys '7{enter}{esc}' --video-out x.webm --text-out t.txt 2> err.txt"),
              3);
    EXPECT_NE(slurp(dir_ + "err.txt").find("needs ffmpeg"), std::string::npos) << slurp(dir_ + "err.txt");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "t.txt"));

    // A file ffmpeg cannot write: named, status 3, the other outputs written.
    if (run("command -v ffmpeg > /dev/null") != 0) return;
    EXPECT_EQ(run("cd " + dir_ + " && " + tool() +
                  " demo --keys '7{enter}{esc}' --video-out no/such/dir/x.mp4 --text-out t.txt 2> err.txt"),
              3);
    EXPECT_NE(slurp(dir_ + "err.txt").find("cannot make the video no/such/dir/x.mp4"), std::string::npos)
        << slurp(dir_ + "err.txt");
    EXPECT_GT(std::filesystem::file_size(dir_ + "t.txt"), 0u);
}

}  // namespace
