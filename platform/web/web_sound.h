#pragma once
// The speaker in a web page: the page's audio worklet runs the speaker
// synthesis; this side stamps each change with the sample it takes effect at.
// Browsers start audio only after a key press or a click, so until the page
// reports its audio running, changes are only remembered (silence).
#include <cstdint>
#include <optional>

#include "platform/host/sound_output.h"
#include "platform/host/speaker_synth.h"

namespace plat::web {

class WebSoundOutput final : public SoundOutput {
public:
    bool available() const override { return anchored_; }
    void setTone(double frequencyHz) override;
    void beep() override;

    // The page's audio runs at `sampleRate`; the tone sounding now starts.
    void audioStarted(int sampleRate);
    // The worklet has rendered `frames` samples from `firstSample` on.
    void audioProgress(std::uint64_t firstSample, std::uint32_t frames);

private:
    std::optional<AudioTimeline> timeline_;
    bool anchored_ = false;  // the worklet has reported where it is
    int sampleRate_ = 0;
    double toneHz_ = 0;
};

}  // namespace plat::web
