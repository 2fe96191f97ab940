#include "platform/host/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {
namespace {

constexpr double kPi = std::numbers::pi;

// The band-limited unit step: the integral of a Blackman-windowed sinc that
// reaches kReach samples to each side, tabulated at kPhases points a sample.
// Its cut-off sits a little below the Nyquist frequency so the window's
// transition band folds nothing back into the audible range.
class BandLimitedStep {
public:
    static constexpr int kReach = SpeakerSynth::kLatencySamples;
    static constexpr int kPhases = 64;
    static constexpr double kCutoff = 0.85;  // of the Nyquist frequency

    BandLimitedStep() {
        constexpr int kSub = 16;  // integration sub-steps per table step
        constexpr double dx = 1.0 / (kPhases * kSub);
        auto kernel = [](double x) {
            const double window = 0.42 + 0.5 * std::cos(kPi * x / kReach) + 0.08 * std::cos(2 * kPi * x / kReach);
            const double y = kCutoff * x;
            const double sinc = y == 0 ? 1.0 : std::sin(kPi * y) / (kPi * y);
            return window * kCutoff * sinc;
        };
        double sum = 0;
        table_[0] = 0;
        for (std::size_t j = 1; j < table_.size(); ++j) {
            const double x0 = -kReach + static_cast<double>(j - 1) / kPhases;
            for (int k = 0; k < kSub; ++k) {
                const double a = x0 + k * dx;
                sum += 0.5 * (kernel(a) + kernel(a + dx)) * dx;
            }
            table_[j] = sum;
        }
        for (double& v : table_) v /= sum;
    }

    // The step's value at x samples from the edge: 0 far before, 1 far after.
    double at(double x) const {
        if (x <= -kReach) return 0;
        if (x >= kReach) return 1;
        const double pos = (x + kReach) * kPhases;
        const auto j = static_cast<std::size_t>(pos);
        const double frac = pos - static_cast<double>(j);
        return table_[j] + (table_[j + 1] - table_[j]) * frac;
    }

private:
    std::array<double, 2 * kReach * kPhases + 2> table_{};
};

const BandLimitedStep& bandLimitedStep() {
    static const BandLimitedStep step;
    return step;
}

struct Coefficients {
    double b0, b1, b2, a1, a2;
};

}  // namespace

// ---- Biquad ----

Biquad Biquad::lowPass(double sampleRate, double cutoffHz) {
    const double w0 = 2 * kPi * cutoffHz / sampleRate;
    const double alpha = std::sin(w0) / std::sqrt(2.0);  // Q = 1/sqrt(2): Butterworth
    const double c = std::cos(w0);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 - c) / 2 / a0;
    f.b1_ = (1 - c) / a0;
    f.b2_ = (1 - c) / 2 / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::highPass(double sampleRate, double cutoffHz) {
    const double w0 = 2 * kPi * cutoffHz / sampleRate;
    const double alpha = std::sin(w0) / std::sqrt(2.0);
    const double c = std::cos(w0);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 + c) / 2 / a0;
    f.b1_ = -(1 + c) / a0;
    f.b2_ = (1 + c) / 2 / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

double Biquad::process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    // Flush denormals while the filter rings down in silence.
    y1_ = std::fabs(y) < 1e-20 ? 0.0 : y;
    return y;
}

// ---- SpeakerSynth ----

SpeakerSynth::SpeakerSynth(int sampleRate, Edges edges, double shortestLowSeconds)
    : sampleRate_(sampleRate),
      edges_(edges),
      shortestLowSamples_(shortestLowSeconds * sampleRate),
      highPass_(Biquad::highPass(sampleRate, kHighPassHz)),
      lowPass_(Biquad::lowPass(sampleRate, kLowPassHz)) {
    bandLimitedStep();  // build the table now, not in the audio callback
}

void SpeakerSynth::schedule(Event event) {
    event.at = std::max({event.at, position_ + kSteps, lastScheduled_});
    lastScheduled_ = event.at;
    auto it = std::upper_bound(events_.begin(), events_.end(), event.at,
                               [](std::uint64_t at, const Event& e) { return at < e.at; });
    events_.insert(it, event);
}

void SpeakerSynth::setTone(std::uint64_t at, double frequencyHz) { schedule({at, Event::Kind::Tone, frequencyHz}); }

void SpeakerSynth::beep(std::uint64_t at, std::uint64_t lengthSamples, double frequencyHz) {
    schedule({at, Event::Kind::BeepOn, frequencyHz});
    // The end goes in by its own time; later tone changes may come before it.
    const std::uint64_t end = lastScheduled_ + lengthSamples;  // lastScheduled_: the beep's start
    auto it =
        std::upper_bound(events_.begin(), events_.end(), end, [](std::uint64_t t, const Event& e) { return t < e.at; });
    events_.insert(it, Event{end, Event::Kind::BeepOff, 0});
}

void SpeakerSynth::applyEvent(const Event& event) {
    switch (event.kind) {
        case Event::Kind::Tone:
            toneHz_ = event.frequencyHz;
            break;
        case Event::Kind::BeepOn:
            beepOn_ = true;
            beepHz_ = event.frequencyHz;
            break;
        case Event::Kind::BeepOff:
            beepOn_ = false;
            break;
    }
    retune(static_cast<double>(event.at), beepOn_ ? beepHz_ : toneHz_);
}

void SpeakerSynth::retune(double time, double frequencyHz) {
    if (frequencyHz > kHighestToneHz || frequencyHz < 0) frequencyHz = 0;
    if (frequencyHz == soundingHz_) return;
    const bool high = level_ > 0;
    if (frequencyHz == 0) {
        // The gate closes: a high line drops, a low one stays where it is.
        if (high) {
            addEdge(time, 0);
            lowSince_ = time;
        }
        startPending_ = false;
    } else {
        const double halfPeriod = sampleRate_ / (2 * frequencyHz);
        if (soundingHz_ == 0) {
            // A new count starts the wave high; the toggle in step() raises
            // the line, no sooner than the shortest low time after it fell.
            nextEdge_ = std::max(time, lowSince_ + shortestLowSamples_);
            startPending_ = true;
        } else if (!startPending_) {
            // Keep the fraction of the half period already done: no extra edge.
            const double remaining = (nextEdge_ - time) / halfPeriod_;
            nextEdge_ = time + remaining * halfPeriod;
        }
        halfPeriod_ = halfPeriod;
    }
    soundingHz_ = frequencyHz;
}

void SpeakerSynth::addEdge(double time, double newLevel) {
    const double delta = newLevel - level_;
    level_ = newLevel;
    if (edges_ == Edges::Naive || delta == 0) return;
    // The ideal step is in the level from `time` on; add the difference
    // between the band-limited step and it on the samples around the edge.
    const auto& blep = bandLimitedStep();
    const auto base = static_cast<std::int64_t>(std::floor(time));
    for (std::int64_t s = base - kSteps + 1; s <= base + kSteps; ++s) {
        const double x = static_cast<double>(s) - time;
        const double residual = blep.at(x) - (x >= 0 ? 1.0 : 0.0);
        ring_[static_cast<std::size_t>(s) & (kRingSize - 1)] += delta * residual;
    }
}

// Settles sample t's ideal level and returns sample t - kSteps, which no
// later edge can change any more.
double SpeakerSynth::step(std::uint64_t t) {
    const auto now = static_cast<double>(t);
    for (;;) {
        const bool eventDue = !events_.empty() && events_.front().at <= t;
        const bool edgeDue = soundingHz_ > 0 && nextEdge_ <= now;
        if (edgeDue && (!eventDue || nextEdge_ < static_cast<double>(events_.front().at))) {
            const bool falling = level_ > 0;
            addEdge(nextEdge_, falling ? 0.0 : kLineHigh);
            if (falling) lowSince_ = nextEdge_;
            startPending_ = false;
            nextEdge_ += halfPeriod_;
        } else if (eventDue) {
            const Event event = events_.front();
            events_.erase(events_.begin());
            applyEvent(event);
        } else {
            break;
        }
    }
    ring_[t & (kRingSize - 1)] += level_;
    const std::size_t outIndex = (t - kSteps) & (kRingSize - 1);
    const double out = ring_[outIndex];
    ring_[outIndex] = 0;
    return out;
}

void SpeakerSynth::render(float* out, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        // The first kSteps samples of the stream come before anything could sound.
        const double raw = step(position_ + kSteps);
        ++position_;
        const double y = lowPass_.process(highPass_.process(raw));
        out[i] = static_cast<float>(std::clamp(y, -1.0, 1.0));
    }
}

// ---- AudioTimeline ----

void AudioTimeline::callbackStarted(Clock::time_point now, std::uint64_t firstSample, std::uint32_t frames) {
    anchorTime_ = now;
    anchorSample_ = firstSample + frames;
    frames_ = frames;
}

void AudioTimeline::restart(Clock::time_point now, std::uint64_t nextSample, std::uint32_t frames) {
    anchorTime_ = now;
    anchorSample_ = nextSample;
    frames_ = frames;
}

std::uint64_t AudioTimeline::sampleAt(Clock::time_point when) const {
    if (!anchorTime_) return 0;
    const double seconds = std::chrono::duration<double>(when - *anchorTime_).count();
    // A callback running late must not push changes far ahead: cap at a few buffers.
    const double offset = std::clamp(seconds * sampleRate_, 0.0, 4.0 * frames_);
    return anchorSample_ + static_cast<std::uint64_t>(std::llround(offset));
}

}  // namespace plat
