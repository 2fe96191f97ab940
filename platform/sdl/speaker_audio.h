#pragma once
// The speaker on the host's sound output. Used by the window and the terminal
// backend alike; without an audio device it stays silent and costs nothing.
#include <cstdint>
#include <memory>

namespace plat {

class SpeakerAudio {
public:
    // Opens the default audio device (48 kHz, small buffers for a quick start
    // of each tone). Whether it succeeded shows in available().
    SpeakerAudio();
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    bool available() const;

    // The speaker sounds `frequencyHz` from now on, or is silent for 0.
    void tone(double frequencyHz);

    // The console's short beep, over whatever tone sounds.
    void beep();

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

}  // namespace plat
