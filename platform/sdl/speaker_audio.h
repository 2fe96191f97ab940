#pragma once
// The speaker on SDL's audio device. The window backend owns one; the
// terminal backend gets one through the sound-output interface. Without an
// audio device it stays silent and costs nothing.
#include <cstdint>
#include <memory>

#include "platform/host/sound_output.h"

namespace plat {

class SpeakerAudio final : public SoundOutput {
public:
    // Opens the default audio device (48 kHz, small buffers for a quick start
    // of each tone). Whether it succeeded shows in available().
    SpeakerAudio();
    ~SpeakerAudio() override;
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    bool available() const override;

    void setTone(double frequencyHz) override;
    void beep() override;

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

}  // namespace plat
