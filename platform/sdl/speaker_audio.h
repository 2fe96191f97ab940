#pragma once
// The speaker on SDL's audio device. The window backend owns one; the
// terminal backend gets one through the sound-output interface. Without an
// audio device it stays silent and costs nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host/sound_output.h"

namespace plat {

class SpeakerAudio final : public SoundOutput {
public:
    // Now: the device is open (or known to be missing) when the constructor
    // returns. InBackground: it is opened on a thread of its own, because
    // that can take longer than opening the window and showing the first
    // picture together; what sounds meanwhile is kept and sounds once the
    // device is open, late but in order (see SoundBacklog).
    enum class Opening { Now, InBackground };

    // Opens the default audio device (48 kHz, small buffers for a quick start
    // of each tone). Whether it succeeded shows in available().
    explicit SpeakerAudio(Opening opening = Opening::Now);
    // Waits at most kLongestWaitAtEnd for a device still being opened;
    // after that its thread is left to close what it opens.
    ~SpeakerAudio() override;
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    static constexpr std::chrono::milliseconds kLongestWaitAtEnd{300};
    // The device is closed after this long without a sound, so that silence
    // costs nothing; the next tone or beep opens it again, and what sounds
    // until it is open plays then, in order (see SoundBacklog).
    static constexpr std::chrono::seconds kSilenceBeforePause{2};

    // Whether the device is closed for silence.
    bool asleepInSilence() const;

    // Waits until the device is open or known to be missing. While it is
    // being opened the process's stderr is silenced (audio libraries complain
    // there about missing devices): wait for this before writing there.
    void waitUntilOpen() const;

    // Waits until the device is open or known to be missing.
    bool available() const override;

    void setTone(double frequencyHz) override;
    void beep() override;

private:
    struct Device;
    struct State;
    // Opens the device; whether it is kept.
    static bool open(State& state);
    // Tells the destructor the thread is through with SDL.
    static void finish(State& state);
    // Closes the device once it has been silent for kSilenceBeforePause and
    // opens it again for the next sound, until the output goes.
    static void pauseWhenSilent(State& state);
    // Opens the device again and plays what was kept; called with `lock` held.
    static void wakeUp(State& state, std::unique_lock<std::mutex>& lock);

    std::shared_ptr<State> state_;  // shared with the thread opening the device
    std::thread opener_;
};

}  // namespace plat
