#pragma once
// A run as sound and pictures: the speaker through the synthesis and filter
// the window uses, at 48 kHz, and the screen 60 times a second as a window
// shows it. The headless backend's clock says when each change happens; a
// backend wrapped around it hears every tone and sees every moment pass.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/host/speaker_synth.h"
#include "platform/present/frame_presenter.h"

namespace replay {

inline constexpr int kAudioRate = 48000;
inline constexpr int kVideoFramesPerSecond = 60;
inline constexpr int kAudioPerFrame = kAudioRate / kVideoFramesPerSecond;  // 800 samples
inline constexpr int kVideoWidth = 1280;
inline constexpr int kVideoHeight = 960;

// The audio sample at which virtual time `units` (delay units) falls.
std::uint64_t sampleAt(std::uint64_t units);

// The time of video frame `frame`, in delay units (rounded up: the first
// moment the frame shows the screen as it is then).
std::uint64_t frameTime(std::uint64_t frame);

// The speaker's sound as 16-bit samples, handed to `sink` as it is made.
class SoundTrack {
public:
    using Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;
    explicit SoundTrack(Sink sink) : synth_(kAudioRate), sink_(std::move(sink)) {}

    // The program's tone (0: silence) from virtual time `units` on; changes
    // come in the order of their times.
    void tone(std::uint64_t units, std::uint16_t hz);
    // The console beep at `units`, over the tone.
    void beep(std::uint64_t units);
    // The clock has reached `units`: what no later change can reach any more
    // is made (up to a band-limited edge's reach before that time).
    void reached(std::uint64_t units);
    // The run is over: the samples up to `count` are made.
    void finish(std::uint64_t count);
    // The samples made so far.
    std::uint64_t samples() const { return synth_.position(); }

private:
    plat::SpeakerSynth synth_;
    Sink sink_;
};

// The pictures of a run: frame n shows the screen as it is at frameTime(n),
// in the blink phases of that time.
class FrameRecorder {
public:
    using Sink = std::function<void(const plat::present::Surface& picture)>;
    FrameRecorder(int width, int height, plat::present::Look look, Sink sink);

    // When the next frame is due, in delay units.
    std::uint64_t nextTime() const { return frameTime(next_); }
    // Makes the next frame, of the screen as it is.
    void makeNext(const plat::Screen& screen);
    // The last frames: those due up to and including `units`, the run's end.
    void finish(const plat::Screen& screen, std::uint64_t units);
    std::uint64_t frames() const { return next_; }

private:
    plat::present::FramePresenter presenter_;
    std::vector<std::uint32_t> pixels_;
    plat::present::Surface surface_;
    Sink sink_;
    std::uint64_t next_ = 0;  // the frame to make next
};

// The headless backend with sound tracks and a frame recorder listening:
// every verb goes to `inner`; the tones and the clock's steps go to them.
// Their last samples and frame are the caller's, once the run is over
// (SoundTrack::finish, FrameRecorder::finish).
class MediaBackend : public plat::Backend {
public:
    MediaBackend(plat::HeadlessBackend& inner, std::vector<SoundTrack*> sounds, FrameRecorder* frames)
        : inner_(inner), sounds_(std::move(sounds)), frames_(frames) {}

    void attach(const plat::Screen& screen, plat::InputSink& input) override;
    bool canShowGraphics() override { return inner_.canShowGraphics(); }
    void delay(std::uint32_t units) override;
    void pumpInput(plat::Present present) override { inner_.pumpInput(present); }
    void waitForInput() override;
    std::uint64_t randomSeed() override { return inner_.randomSeed(); }
    void setSpeakerTone(std::uint16_t hz) override;
    void beep() override;
    void endProgram(int exitCode) override;

private:
    // The clock moved (or a wait ended the program): frames up to it.
    void clockMoved();

    plat::HeadlessBackend& inner_;
    std::vector<SoundTrack*> sounds_;
    FrameRecorder* frames_;
    const plat::Screen* screen_ = nullptr;
};

}  // namespace replay
