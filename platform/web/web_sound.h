#pragma once
// The speaker in a web page: the page's audio worklet runs the speaker
// synthesis; this side stamps each change with the sample it takes effect at.
// Browsers start audio only after a key press or a click, and the page pauses
// its audio while the speaker has been silent a while (a running audio thread
// costs CPU even when silent): until the page reports its audio running
// again, changes are kept with their times (and played then, late but with
// their gaps), and a sound asks the page to resume.
#include <cstdint>
#include <optional>

#include "platform/host/sound_backlog.h"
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
    // The page pauses its audio: the timeline stops until the next progress.
    void audioPausing();

private:
    // Asks the page to resume its audio, unless it runs or was never started.
    void wake();
    void toneAt(std::uint64_t sample, double frequencyHz);
    void beepAt(std::uint64_t sample);

    std::optional<AudioTimeline> timeline_;
    bool anchored_ = false;  // the worklet has reported where it is since audio last (re)started
    int sampleRate_ = 0;
    SoundBacklog backlog_;  // what sounded while not anchored
};

}  // namespace plat::web
