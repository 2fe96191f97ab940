// The speaker on a device that is slow to open: SDL's disk output writing
// into a FIFO, which opens only once the test starts reading it. Sound made
// meanwhile must come out once it is open, in order and with its gaps, and
// the output must be able to go without waiting for the device.
#include "platform/sdl/speaker_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/e2e_support.h"
#include "support/signal_analysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;

class SlowDevice : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        fifo = dir.file("audio.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        if (reader >= 0) close(reader);
    }

    // Lets the device open: the writer's open of the FIFO returns once there is a reader.
    void openReader() { reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }

    // Reads up to `samples` 16-bit samples, giving up after `patience`
    // without data; stops early at the end of the stream.
    std::vector<float> read(std::size_t samples, Clock::duration patience = 5s, bool* ended = nullptr) {
        std::vector<float> out;
        std::vector<std::int16_t> buffer(4800);
        auto deadline = Clock::now() + patience;
        while (out.size() < samples && Clock::now() < deadline) {
            pollfd p{reader, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(reader, buffer.data(), buffer.size() * sizeof(std::int16_t));
            if (n == 0 && (p.revents & POLLHUP)) {
                if (ended) *ended = true;
                break;
            }
            for (ssize_t i = 0; i < n / 2; ++i)
                out.push_back(static_cast<float>(buffer[static_cast<std::size_t>(i)]) / 32768.0f);
            deadline = Clock::now() + patience;
        }
        return out;
    }

    e2e::ScratchDir dir;
    std::string fifo;
    int reader = -1;
};

// The first sample from `from` on whose level passes `threshold`.
std::size_t firstLoud(const std::vector<float>& x, std::size_t from = 0, float threshold = 0.02f) {
    for (std::size_t i = from; i < x.size(); ++i) {
        if (std::fabs(x[i]) > threshold) return i;
    }
    return x.size();
}

// The last sample whose level passes `threshold`.
std::size_t lastLoud(const std::vector<float>& x, float threshold = 0.02f) {
    for (std::size_t i = x.size(); i-- > 0;) {
        if (std::fabs(x[i]) > threshold) return i;
    }
    return 0;
}

std::vector<float> slice(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST_F(SlowDevice, ToneChangesMadeWhileItOpensSoundInOrderWithTheirGaps) {
    plat::SpeakerAudio audio(plat::SpeakerAudio::Opening::InBackground);
    const auto start = Clock::now();
    audio.setTone(440);
    std::this_thread::sleep_for(60ms);
    const auto change = Clock::now();
    audio.setTone(880);
    std::this_thread::sleep_for(60ms);
    const auto end = Clock::now();
    audio.setTone(0);
    const double lowSeconds = std::chrono::duration<double>(change - start).count();
    const double highSeconds = std::chrono::duration<double>(end - change).count();

    openReader();
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(audio.available());
    const auto samples = read(kRate / 2);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(kRate / 2));

    const std::size_t first = firstLoud(samples);
    const std::size_t last = lastLoud(samples);
    ASSERT_LT(first, last) << "no sound in " << samples.size() << " samples";
    // Both tones, one after the other, as long as they were made to last
    // (and a few milliseconds of ring-down).
    EXPECT_NEAR(static_cast<double>(last - first) / kRate, lowSeconds + highSeconds + 0.005, 0.01);
    const auto lowEnd = first + static_cast<std::size_t>(lowSeconds * kRate);
    const auto highEnd = first + static_cast<std::size_t>((lowSeconds + highSeconds) * kRate);
    const std::size_t margin = kRate / 200;  // 5 ms at each edge
    EXPECT_NEAR(signal_analysis::pitchHz(slice(samples, first + margin, lowEnd - margin), kRate, 200), 440, 440 * 0.01);
    EXPECT_NEAR(signal_analysis::pitchHz(slice(samples, lowEnd + margin, highEnd - margin), kRate, 200), 880,
                880 * 0.01);
}

TEST_F(SlowDevice, ABeepMadeWhileItOpensSoundsOnceItIs) {
    plat::SpeakerAudio audio(plat::SpeakerAudio::Opening::InBackground);
    audio.beep();
    openReader();
    ASSERT_GE(reader, 0);
    const auto samples = read(kRate / 2);
    const std::size_t first = firstLoud(samples);
    ASSERT_LT(first, samples.size()) << "no beep in " << samples.size() << " samples";
    // The console's beep lasts 150 ms (and rings down for a few more).
    EXPECT_NEAR(static_cast<double>(lastLoud(samples) - first) / kRate, 0.155, 0.01);
}

// Silence closes the device (nothing runs while nothing sounds); the next
// tones open it again and sound in order, with their gaps.
TEST_F(SlowDevice, SleepsInSilenceAndTheNextTonesSoundInOrder) {
    openReader();
    ASSERT_GE(reader, 0);
    plat::SpeakerAudio audio(plat::SpeakerAudio::Opening::InBackground);
    // Everything the device writes, across its closing and opening again.
    std::vector<float> samples;
    std::atomic<bool> stop{false};
    std::thread reading([&] {
        std::vector<std::int16_t> buffer(4800);
        while (!stop.load()) {
            pollfd p{reader, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(reader, buffer.data(), buffer.size() * sizeof(std::int16_t));
            if (n <= 0) {
                std::this_thread::sleep_for(5ms);  // no writer while the device sleeps
                continue;
            }
            for (ssize_t i = 0; i < n / 2; ++i)
                samples.push_back(static_cast<float>(buffer[static_cast<std::size_t>(i)]) / 32768.0f);
        }
    });
    ASSERT_TRUE(audio.available());
    audio.beep();
    const auto beeped = Clock::now();
    std::this_thread::sleep_for(plat::SpeakerAudio::kSilenceBeforePause - 500ms);
    EXPECT_FALSE(audio.asleepInSilence()) << "asleep before two seconds of silence";
    while (!audio.asleepInSilence() && Clock::now() - beeped < 10s) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(audio.asleepInSilence());
    // The beep's 150 ms, then two seconds of silence (and a little for a busy machine).
    EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - beeped).count(), 2.15, 0.25);
    const auto start = Clock::now();
    audio.setTone(440);
    std::this_thread::sleep_for(60ms);
    const auto change = Clock::now();
    audio.setTone(880);
    std::this_thread::sleep_for(60ms);
    const auto end = Clock::now();
    audio.setTone(0);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(audio.asleepInSilence()) << "asleep again before two seconds of silence";
    stop.store(true);
    reading.join();
    const double lowSeconds = std::chrono::duration<double>(change - start).count();
    const double highSeconds = std::chrono::duration<double>(end - change).count();

    const std::size_t beepEnd = firstLoud(samples) + static_cast<std::size_t>(0.2 * kRate);
    const std::size_t first = firstLoud(samples, beepEnd);
    const std::size_t last = lastLoud(samples);
    ASSERT_LT(first, last) << "no tone after the silence in " << samples.size() << " samples";
    // Changes made while the device opens again are placed by the time they
    // were made, the first one where the device's first buffer starts: a
    // device slow to start (a busy machine) takes a little off the first tone.
    EXPECT_NEAR(static_cast<double>(last - first) / kRate, lowSeconds + highSeconds + 0.005, 0.03);
    const auto lowEnd = first + static_cast<std::size_t>(lowSeconds * kRate);
    const auto highEnd = first + static_cast<std::size_t>((lowSeconds + highSeconds) * kRate);
    const std::size_t margin = kRate / 200;
    EXPECT_NEAR(signal_analysis::pitchHz(slice(samples, first + margin, lowEnd - margin), kRate, 200), 440, 440 * 0.01);
    EXPECT_NEAR(signal_analysis::pitchHz(slice(samples, lowEnd + margin, highEnd - margin), kRate, 200), 880,
                880 * 0.01);
}

TEST_F(SlowDevice, TheOutputGoesWithoutWaitingForIt) {
    auto audio = std::make_unique<plat::SpeakerAudio>(plat::SpeakerAudio::Opening::InBackground);
    audio->setTone(440);
    // The device cannot open before the reader does; the output goes anyway.
    auto gone = std::async(std::launch::async, [&] { audio.reset(); });
    const bool wentAlone = gone.wait_for(10s) == std::future_status::ready;
    openReader();
    ASSERT_GE(reader, 0);
    if (!wentAlone) gone.wait();
    EXPECT_TRUE(wentAlone) << "the output waited for the device to open";
    // Left to itself, the opening thread closes the device it got.
    bool ended = false;
    read(10 * kRate, 5s, &ended);
    EXPECT_TRUE(ended) << "the device was left open";
}

}  // namespace
