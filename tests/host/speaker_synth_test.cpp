// The speaker model: pitch, phase across changes, band-limiting, level,
// event order, and the mapping of the program's clock onto samples.
#include "platform/host/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/timing.h"
#include "signal_analysis.h"

namespace {

using plat::SpeakerSynth;
constexpr int kRate = 48000;

std::vector<float> render(SpeakerSynth& synth, std::size_t frames) {
    std::vector<float> out(frames);
    synth.render(out.data(), frames);
    return out;
}

std::vector<float> slice(const std::vector<float>& v, std::size_t from, std::size_t to) {
    return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to)};
}

float peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::fabs(s));
    return p;
}

// A square wave held at +-0.25 each sample: what a naive speaker emulation outputs.
std::vector<float> naiveSquare(double hz, std::size_t frames) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = std::fmod(static_cast<double>(i) * hz / kRate, 1.0);
        out[i] = phase < 0.5 ? 0.25f : -0.25f;
    }
    return out;
}

class SteadyTone : public testing::TestWithParam<int> {};

TEST_P(SteadyTone, SoundsTheTimerDivisorPitchWithoutClipping) {
    const int hz = GetParam();
    SpeakerSynth synth(kRate);
    synth.setTone(0, plat::speakerFrequencyHz(static_cast<std::uint16_t>(hz)));
    const auto out = render(synth, kRate);

    const double expected = plat::speakerFrequencyHz(static_cast<std::uint16_t>(hz));
    EXPECT_NEAR(signal_analysis::pitchHz(slice(out, kRate / 4, kRate), kRate), expected, expected * 0.01);
    // Filter overshoot included, the level stays well clear of full scale.
    EXPECT_LT(peak(out), 0.8f);
    EXPECT_GT(peak(out), 0.05f);
}

// Low tones (where the high-pass makes extra zero crossings), the middle
// range, and high tones where aliasing would show.
INSTANTIATE_TEST_SUITE_P(Pitches, SteadyTone, testing::Values(40, 100, 440, 1000, 2900, 5000));

TEST(SpeakerSynth, ChangingTheToneKeepsThePhase) {
    // 440 Hz has a half period of 54.5 samples; change to 660 Hz a quarter
    // way into a low half, where no edge is near in either tone.
    SpeakerSynth synth(kRate);
    const double half = kRate / (2 * 440.0);
    constexpr std::uint64_t kStart = 1000;  // far enough ahead to start exactly then
    synth.setTone(kStart, 440.0);
    const auto change = kStart + static_cast<std::uint64_t>(std::lround(101 * half + half / 4));
    synth.setTone(change, 660.0);
    const auto out = render(synth, change + 4000);

    float biggestStep = 0;
    for (std::size_t i = 1; i < out.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(out[i] - out[i - 1]));
    float stepAtChange = 0;
    for (std::size_t i = change - 6; i < change + 6; ++i)
        stepAtChange = std::max(stepAtChange, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(stepAtChange, 0.2f * biggestStep);
    EXPECT_NEAR(signal_analysis::pitchHz(slice(out, change + 500, out.size()), kRate), 660.0, 6.6);
}

TEST(SpeakerSynth, BandLimitedEdgesFoldNothingBack) {
    for (double hz : {plat::speakerFrequencyHz(2900), plat::speakerFrequencyHz(5000)}) {
        SCOPED_TRACE(hz);
        SpeakerSynth synth(kRate);
        SpeakerSynth naive(kRate, SpeakerSynth::Edges::Naive);  // same filters, edges on whole samples
        synth.setTone(0, hz);
        naive.setTone(0, hz);
        const auto good = signal_analysis::powerSpectrum(slice(render(synth, 40000), 8000, 40000));
        const auto bad = signal_analysis::powerSpectrum(slice(render(naive, 40000), 8000, 40000));

        // Aliases land between the harmonics.
        EXPECT_LT(signal_analysis::inharmonicFraction(good, kRate, hz),
                  signal_analysis::inharmonicFraction(bad, kRate, hz) / 20);
        // And the highs a naive square wave is full of are gone.
        const auto raw = signal_analysis::powerSpectrum(naiveSquare(hz, 32768));
        EXPECT_LT(signal_analysis::fractionAbove(good, kRate, 10000),
                  signal_analysis::fractionAbove(raw, kRate, 10000) / 100);
    }
}

TEST(SpeakerSynth, StoppingLeavesSilenceWithoutAThump) {
    SpeakerSynth synth(kRate);
    synth.setTone(0, 440.0);
    synth.setTone(12000, 0);
    const auto out = render(synth, 36000);
    EXPECT_LT(peak(slice(out, 11000, 36000)), peak(slice(out, 0, 11000)));  // the stop is no louder than the tone
    EXPECT_LT(peak(slice(out, 30000, 36000)), 1e-3f);                       // and settles to nothing
}

TEST(SpeakerSynth, ChangesApplyInTheOrderMade) {
    // A later call with an earlier time (a jittery clock) must not be
    // overtaken by the change made before it.
    SpeakerSynth synth(kRate);
    synth.setTone(1000, 440.0);
    synth.setTone(900, 0);
    const auto out = render(synth, 20000);
    EXPECT_LT(peak(slice(out, 15000, 20000)), 1e-3f);
}

TEST(SpeakerSynth, BeepSoundsOverTheToneWhichThenResumes) {
    SpeakerSynth synth(kRate);
    synth.setTone(0, 440.0);
    synth.beep(kRate / 2, kRate / 4, 896.0);
    const auto out = render(synth, 3 * kRate / 2);
    EXPECT_NEAR(signal_analysis::pitchHz(slice(out, kRate / 2 + 1000, 3 * kRate / 4), kRate), 896.0, 9.0);
    EXPECT_NEAR(signal_analysis::pitchHz(slice(out, kRate, 3 * kRate / 2), kRate), 440.0, 4.4);
}

TEST(AudioTimeline, MapsTheClockOntoTheBufferAfterTheOneBeingFilled) {
    using Clock = plat::AudioTimeline::Clock;
    using namespace std::chrono_literals;
    plat::AudioTimeline timeline(kRate);
    const auto t0 = Clock::now();
    EXPECT_EQ(timeline.sampleAt(t0), 0u);  // before the first callback: as soon as possible

    timeline.callbackStarted(t0, 4096, 256);
    EXPECT_EQ(timeline.sampleAt(t0), 4096u + 256u);
    EXPECT_EQ(timeline.sampleAt(t0 + 2ms), 4096u + 256u + 96u);  // gaps between changes kept exactly
    EXPECT_EQ(timeline.sampleAt(t0 + 10s),
              4096u + 256u + 4 * 256u);  // a stalled callback does not push changes far out
}

}  // namespace
