#pragma once
// The PC speaker as audio samples. The speaker line is the timer's square
// wave gated by the speaker enable: silence holds it low, a tone started from
// silence begins with the line going high, and a tone change while sounding
// carries the phase on. Each edge sits at its exact sub-sample time as a
// band-limited step, and a high-pass and a low-pass filter shape the result
// as the paper cone does. Free of any audio API: the audio device feeds
// render() from its callback, tests call it directly.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace plat {

// A second-order filter section (direct form I).
class Biquad {
public:
    static Biquad lowPass(double sampleRate, double cutoffHz);
    static Biquad highPass(double sampleRate, double cutoffHz);
    double process(double x);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class SpeakerSynth {
public:
    // How edges become samples. Naive holds each sample at +A or -A (it
    // aliases); it exists to compare against.
    enum class Edges { BandLimited, Naive };

    // Level of the square wave before filtering, as a fraction of full scale:
    // the line swings between 0 (low, also silence) and kLineHigh.
    static constexpr double kAmplitude = 0.25;
    static constexpr double kLineHigh = 2 * kAmplitude;
    static constexpr double kHighPassHz = 120.0;
    static constexpr double kLowPassHz = 4000.0;
    // Tones above this cannot move the cone audibly; they are silence.
    static constexpr double kHighestToneHz = 20000.0;
    // A band-limited edge starts this many samples before its time, so a
    // change takes effect no sooner than this far past the current position.
    static constexpr int kLatencySamples = 16;

    // Once the line falls, it stays low at least this long before a new tone
    // raises it. A program that stops a tone, draws, and starts the next one
    // relies on the drawing taking a while: on a PC of the time even a small
    // filled ellipse took a good part of a millisecond. Here it takes
    // microseconds, both edges would land on one audio sample and cancel, and
    // a train of short tones (skylaro's explosion) would be one silent block.
    // 0.2 ms is well below what such drawing took then, and twice the
    // shortest hold that makes those tones clicks as loud as a note.
    static constexpr double kShortestLowSeconds = 0.0002;

    explicit SpeakerSynth(int sampleRate, Edges edges = Edges::BandLimited,
                          double shortestLowSeconds = kShortestLowSeconds);

    // From sample `at` on, the speaker sounds `frequencyHz`, or is silent for 0.
    // Times too close to the current position, or before an earlier change,
    // are moved up, so changes always apply in the order they were made.
    void setTone(std::uint64_t at, double frequencyHz);

    // A beep of `frequencyHz` from `at` for `lengthSamples`, sounding over the
    // tone, which carries on afterwards.
    void beep(std::uint64_t at, std::uint64_t lengthSamples, double frequencyHz);

    // Renders the next `frames` samples in [-1, 1].
    void render(float* out, std::size_t frames);

    // The sample the next render() starts with.
    std::uint64_t position() const { return position_; }
    int sampleRate() const { return sampleRate_; }

private:
    struct Event {
        std::uint64_t at;
        enum class Kind { Tone, BeepOn, BeepOff } kind;
        double frequencyHz;
    };
    static constexpr int kSteps = kLatencySamples;  // step reaches this far on each side
    static constexpr std::size_t kRingSize = 64;    // > 2 * kSteps + 1, power of two

    void schedule(Event event);
    void applyEvent(const Event& event);
    void retune(double time, double frequencyHz);
    void addEdge(double time, double newLevel);
    double step(std::uint64_t t);

    int sampleRate_;
    Edges edges_;
    std::uint64_t position_ = 0;  // generator time of the next sample to settle
    std::uint64_t lastScheduled_ = 0;
    std::vector<Event> events_;  // sorted by time, stable

    double toneHz_ = 0;  // the program's tone
    double beepHz_ = 0;
    bool beepOn_ = false;
    double soundingHz_ = 0;  // what the wave runs at now (0: silent)
    double shortestLowSamples_;
    double level_ = 0;           // current level of the ideal wave: 0 or kLineHigh
    double halfPeriod_ = 0;      // in samples
    double nextEdge_ = 0;        // time of the next edge, in samples
    bool startPending_ = false;  // nextEdge_ is a tone's first rise, not yet made
    double lowSince_ = -1e18;    // when the line last fell

    std::array<double, kRingSize> ring_{};
    Biquad highPass_;
    Biquad lowPass_;
};

// Maps the program's wall-clock times onto the audio stream's sample
// positions, so a tone starts at the right sample. Anchored at each audio
// callback: a change made t after a callback that was filling samples
// [first, first + frames) goes to sample first + frames + t * rate, one buffer
// later than it would ideally play, which keeps the gaps between changes exact.
class AudioTimeline {
public:
    using Clock = std::chrono::steady_clock;

    explicit AudioTimeline(int sampleRate) : sampleRate_(sampleRate) {}

    void callbackStarted(Clock::time_point now, std::uint64_t firstSample, std::uint32_t frames);

    // The sample at which a change made at `when` takes effect.
    std::uint64_t sampleAt(Clock::time_point when) const;

    // The output starts again (after a pause) at `now` with sample
    // `nextSample`: changes take effect from there, with their gaps, until
    // the next callback says where playback stands.
    void restart(Clock::time_point now, std::uint64_t nextSample, std::uint32_t frames);

private:
    int sampleRate_;
    std::optional<Clock::time_point> anchorTime_;
    std::uint64_t anchorSample_ = 0;  // first sample after the buffer being filled at anchorTime_
    std::uint32_t frames_ = 0;
};

}  // namespace plat
