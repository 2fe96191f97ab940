#include "replay/media.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/host/sound_output.h"
#include "platform/time/timing.h"

namespace replay {

std::uint64_t sampleAt(std::uint64_t units) {
    // units * 2 us * 48000 / s = units * 12 / 125, without overflow.
    static_assert(kAudioRate == 48000 && plat::kDelayUnitMicroseconds == 2.0);
    return units / 125 * 12 + units % 125 * 12 / 125;
}

std::uint64_t frameTime(std::uint64_t frame) {
    // A frame lasts 1/60 s: 25000 / 3 units.
    static_assert(kVideoFramesPerSecond == 60);
    return frame / 3 * 25000 + (frame % 3 * 25000 + 2) / 3;
}

void SoundTrack::tone(std::uint64_t units, std::uint16_t hz) {
    reached(units);
    synth_.setTone(sampleAt(units), hz == 0 ? 0.0 : plat::speakerFrequencyHz(hz));
}

void SoundTrack::beep(std::uint64_t units) {
    reached(units);
    const auto length = static_cast<std::uint64_t>(std::lround(plat::kBeepSeconds * kAudioRate));
    synth_.beep(sampleAt(units), length, plat::speakerFrequencyHz(plat::kBeepDivisorHz));
}

void SoundTrack::reached(std::uint64_t units) {
    const std::uint64_t at = sampleAt(units);
    if (at > plat::SpeakerSynth::kLatencySamples) finish(at - plat::SpeakerSynth::kLatencySamples);
}

void SoundTrack::finish(std::uint64_t count) {
    std::array<float, 1024> buffer{};
    std::array<std::int16_t, 1024> samples{};
    while (synth_.position() < count) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - synth_.position(), buffer.size()));
        synth_.render(buffer.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = std::clamp(buffer[i], -1.0f, 1.0f);
            samples[i] = static_cast<std::int16_t>(std::lround(x * 32767.0f));
        }
        sink_(samples.data(), n);
    }
}

FrameRecorder::FrameRecorder(int width, int height, plat::present::Look look, Sink sink)
    : pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      surface_{pixels_.data(), width, height, width},
      sink_(std::move(sink)) {
    presenter_.setLook(look);
}

void FrameRecorder::makeNext(const plat::Screen& screen) {
    // The blink phases of a window that opened with the program.
    const auto micros = static_cast<std::int64_t>(frameTime(next_)) * 2;
    const plat::present::FrameInput frame{&screen, micros / plat::kTextBlinkHalfPeriod.count() % 2 == 0,
                                          micros / plat::kCursorBlinkHalfPeriod.count() % 2 == 0};
    presenter_.update(frame, surface_);
    sink_(surface_);
    ++next_;
}

void FrameRecorder::finish(const plat::Screen& screen, std::uint64_t units) {
    while (nextTime() <= units) makeNext(screen);
}

void MediaBackend::attach(const plat::Screen& screen, plat::InputSink& input) {
    screen_ = &screen;
    inner_.attach(screen, input);
}

void MediaBackend::clockMoved() {
    // Frame by frame with the sound up to each, so that an encoder reading
    // both as it goes gets them in step however long the clock's step was.
    const std::uint64_t now = inner_.now();
    while (frames_ && screen_ && frames_->nextTime() < now) {
        for (SoundTrack* sound : sounds_) sound->reached(frames_->nextTime());
        frames_->makeNext(*screen_);
    }
    for (SoundTrack* sound : sounds_) sound->reached(now);
}

void MediaBackend::delay(std::uint32_t units) {
    // The screen as it is now shows until the clock stops, even at the end of the run.
    try {
        inner_.delay(units);
    } catch (...) {
        clockMoved();
        throw;
    }
    clockMoved();
}

void MediaBackend::waitForInput() {
    try {
        inner_.waitForInput();
    } catch (...) {
        clockMoved();
        throw;
    }
    clockMoved();
}

void MediaBackend::setSpeakerTone(std::uint16_t hz) {
    for (SoundTrack* sound : sounds_) sound->tone(inner_.now(), hz);
    inner_.setSpeakerTone(hz);
}

void MediaBackend::beep() {
    for (SoundTrack* sound : sounds_) sound->beep(inner_.now());
    inner_.beep();
}

void MediaBackend::endProgram(int exitCode) {
    // The program's end silences the speaker there and then.
    for (SoundTrack* sound : sounds_) sound->tone(inner_.now(), 0);
    inner_.endProgram(exitCode);
}

}  // namespace replay
