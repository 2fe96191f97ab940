// The speaker model: pitch, phase across changes, band-limiting, level,
// event order, and the mapping of the program's clock onto samples.
#include "platform/host/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/time/timing.h"
#include "support/signal_analysis.h"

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

// ---- skylaro's explosion, as the window backend hands it to the synth ----

// A speaker call as a program makes it: at `seconds` on the wall clock, the
// tone `hz` (0: NoSound).
struct SpeakerCall {
    double seconds;
    double hz;
};

// Renders `seconds` of audio the way the window backend does: a callback
// every 240 frames (5 ms) re-anchors an AudioTimeline, and each call between
// two callbacks is stamped with sampleAt() of its own time.
std::vector<float> renderLikeTheWindow(SpeakerSynth& synth, const std::vector<SpeakerCall>& calls, double seconds) {
    using Clock = plat::AudioTimeline::Clock;
    auto at = [](double s) {
        return Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    constexpr std::uint32_t kFrames = 240;
    constexpr double kBufferSeconds = static_cast<double>(kFrames) / kRate;
    plat::AudioTimeline timeline(kRate);
    std::vector<float> out;
    std::size_t next = 0;
    for (double callback = 0; callback < seconds; callback += kBufferSeconds) {
        timeline.callbackStarted(at(callback), synth.position(), kFrames);
        std::vector<float> buffer(kFrames);
        synth.render(buffer.data(), kFrames);
        out.insert(out.end(), buffer.begin(), buffer.end());
        for (; next < calls.size() && calls[next].seconds < callback + kBufferSeconds; ++next)
            synth.setTone(timeline.sampleAt(at(calls[next].seconds)), calls[next].hz);
    }
    return out;
}

// One explosion from `start`: 35 steps of Sound(140 - 2r), 35 of
// Sound(70 - 2r), each held for Delay(1000) = 2 ms and ended by NoSound, with
// an ellipse drawn before the next step. Sound ignores 18 Hz and below. The
// delays chain from deadline to deadline; each wakes kWake late, and drawing
// an ellipse takes a few microseconds here.
std::vector<SpeakerCall> explosionCalls(double start) {
    constexpr double kStep = 1000 * plat::kDelayUnitMicroseconds * 1e-6;
    constexpr double kWake = 60e-6;
    std::vector<SpeakerCall> calls;
    double deadline = start;
    double now = start;
    for (int loop = 0; loop < 2; ++loop) {
        for (int r = 1; r <= 35; ++r) {
            const int hz = (loop == 0 ? 140 : 70) - 2 * r;
            const bool sounds = hz > 18;
            if (sounds) calls.push_back({now, plat::speakerFrequencyHz(static_cast<std::uint16_t>(hz))});
            deadline += kStep;
            now = deadline + kWake;
            if (sounds) calls.push_back({now, 0});
            now += 1e-6 + r * 75e-9;  // FillEllipse of radius r
        }
    }
    return calls;
}

double rms(const std::vector<float>& v) {
    double sum = 0;
    for (float s : v) sum += static_cast<double>(s) * s;
    return v.empty() ? 0 : std::sqrt(sum / static_cast<double>(v.size()));
}

double dbfs(double level) { return 20 * std::log10(std::max(level, 1e-9)); }

// Clicks a listener hears apart: rises of at least `swing` from a trough,
// each after a fall of at least `swing` from the peak before.
int clearPulses(const std::vector<float>& v, float swing) {
    int pulses = 0;
    bool rising = false;
    float low = 0, high = 0;
    for (float s : v) {
        if (!rising) {
            low = std::min(low, s);
            if (s - low >= swing) {
                ++pulses;
                rising = true;
                high = s;
            }
        } else {
            high = std::max(high, s);
            if (high - s >= swing) {
                rising = false;
                low = s;
            }
        }
    }
    return pulses;
}

TEST(SpeakerSynth, AnExplosionIsACrackleAsLoudAsAMelodyNote) {
    constexpr double kStart = 0.0513;  // anywhere in a buffer
    const auto calls = explosionCalls(kStart);
    const double end = calls.back().seconds;
    SpeakerSynth blast(kRate);
    const auto out = renderLikeTheWindow(blast, calls, end + 0.1);
    const auto span =
        slice(out, static_cast<std::size_t>(kStart * kRate), static_cast<std::size_t>((end + 0.01) * kRate));

    SpeakerSynth note(kRate);
    const auto melody = renderLikeTheWindow(note, {{kStart, plat::speakerFrequencyHz(440)}, {kStart + 0.5, 0}}, 0.6);
    const auto steady = slice(melody, static_cast<std::size_t>((kStart + 0.1) * kRate),
                              static_cast<std::size_t>((kStart + 0.45) * kRate));

    // Each of the 60 sounding steps (Sound ignores the last ten) is a click
    // swinging at least half as far as the note does.
    EXPECT_GE(clearPulses(span, peak(steady)), 35);
    EXPECT_GT(dbfs(rms(span)), dbfs(rms(steady)) - 12)
        << "explosion " << dbfs(rms(span)) << " dBFS, note " << dbfs(rms(steady)) << " dBFS";
}

// The largest sample-to-sample change in [from, to), with its sign.
float biggestStep(const std::vector<float>& v, std::size_t from, std::size_t to) {
    float step = 0;
    for (std::size_t i = from; i < to; ++i)
        if (std::fabs(v[i] - v[i - 1]) > std::fabs(step)) step = v[i] - v[i - 1];
    return step;
}

TEST(SpeakerSynth, TheLineIsTheTimerWaveGatedByTheSpeakerEnable) {
    // 440 Hz from sample 1000: the line rises there and falls every 54.5 samples.
    const double half = kRate / (2 * 440.0);
    constexpr std::uint64_t kStart = 1000;
    const auto shortestLow = static_cast<std::uint64_t>(std::ceil(SpeakerSynth::kShortestLowSeconds * kRate));
    constexpr float kEdge = 0.05f;  // a step of the line moves a sample at least this far

    struct Case {
        const char* what;
        double stopHalves;        // NoSound this many half periods after the start
        std::uint64_t restart;    // Sound again this many samples after the NoSound
        float stepAtStop;         // sign of the step at the NoSound (0: none)
        std::uint64_t riseAfter;  // the line rises this many samples after the NoSound
    };
    const Case cases[] = {
        {"stopped while high, restarted much later", 0.5, 2000, -1, 2000},
        {"stopped while low, restarted much later", 1.5, 2000, 0, 2000},
        {"stopped while high, restarted at once", 2.5, 1, -1, shortestLow},
        {"stopped while low, restarted at once", 3.5, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeakerSynth synth(kRate);
        synth.setTone(kStart, 440.0);
        const auto stop = kStart + static_cast<std::uint64_t>(std::lround(c.stopHalves * half));
        synth.setTone(stop, 0);
        synth.setTone(stop + c.restart, 440.0);
        const auto out = render(synth, stop + c.restart + 4000);

        EXPECT_GT(biggestStep(out, kStart - 2, kStart + 8), kEdge);  // a tone from silence starts high
        // (When the line rises right after the stop, the rise is the biggest step there.)
        const float atStop = biggestStep(out, stop - 2, stop + 8);
        if (c.stepAtStop < 0) {
            EXPECT_LT(atStop, -kEdge);
        } else if (c.riseAfter > 8) {
            EXPECT_LT(std::fabs(atStop), kEdge / 4);
        }
        const auto rise = stop + c.riseAfter;
        if (c.riseAfter > 8) {
            EXPECT_LT(std::fabs(biggestStep(out, stop + 8, rise - 2)), kEdge / 4);
        }
        EXPECT_GT(biggestStep(out, rise - 2, rise + 8), kEdge);
        // And from there the tone runs at its pitch.
        EXPECT_NEAR(signal_analysis::pitchHz(slice(out, rise + 200, out.size()), kRate), 440.0, 4.4);
    }
}

}  // namespace

namespace {

TEST(SpeakerSynth, TheGainScalesEverySampleBeforeTheFilters) {
    // A low tone (the high-pass's overshoot is largest there), a burst of
    // 2 ms tones and a beep over a tone: at half gain every sample is half
    // of full gain's, at 0 all is silence, and nothing reaches full scale.
    auto play = [](double gain) {
        SpeakerSynth synth(kRate);
        synth.setGain(gain);
        synth.setTone(0, plat::speakerFrequencyHz(40));
        for (std::uint64_t i = 0; i < 40; ++i)
            synth.setTone(kRate + i * 96, i % 2 ? 0.0 : 300.0 + 20.0 * static_cast<double>(i));
        synth.setTone(2 * kRate, 440);
        synth.beep(2 * kRate + kRate / 4, kRate / 8, 1000);
        return render(synth, 3 * kRate);
    };
    const auto full = play(1.0);
    const auto half = play(0.5);
    const auto none = play(0.0);
    ASSERT_GT(peak(full), 0.1f);
    EXPECT_LT(peak(full), 1.0f);
    for (std::size_t i = 0; i < full.size(); ++i) {
        ASSERT_NEAR(half[i], full[i] / 2, 1e-6) << "sample " << i;
        ASSERT_EQ(none[i], 0.0f) << "sample " << i;
    }
}

}  // namespace
