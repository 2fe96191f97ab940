#pragma once
// The speaker on SDL's audio device. The window backend owns one; the
// terminal backend gets one through the sound-output interface. Without an
// audio device it stays silent and costs nothing.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/host/sound_output.h"

namespace plat {

class SpeakerAudio final : public SoundOutput {
public:
    // Now: the device is open (or known to be missing) when the constructor
    // returns. InBackground: it is opened on a thread of its own, because
    // finding out that there is none can take a tenth of a second or more;
    // what sounds meanwhile is kept, and the latest tone and any beep start
    // when the device does.
    enum class Opening { Now, InBackground };

    // Opens the default audio device (48 kHz, small buffers for a quick start
    // of each tone). Whether it succeeded shows in available().
    explicit SpeakerAudio(Opening opening = Opening::Now);
    ~SpeakerAudio() override;
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    // Waits until opening has finished. While a device is being opened the
    // process's stderr is silenced (audio libraries complain there about
    // missing devices): wait for this before writing there. Called from the
    // thread that made this output only.
    void finishOpening() const;

    // Waits until opening has finished.
    bool available() const override;

    void setTone(double frequencyHz) override;
    void beep() override;

private:
    struct Device;
    void open();

    mutable std::mutex mutex_;  // guards the fields below while opening
    bool opened_ = false;
    std::optional<double> pendingTone_;
    bool pendingBeep_ = false;
    std::unique_ptr<Device> device_;  // set once opened_; fixed from then on

    mutable std::thread opener_;
};

}  // namespace plat
