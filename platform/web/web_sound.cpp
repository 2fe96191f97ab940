#include "platform/web/web_sound.h"

#include <emscripten.h>

#include "platform/timing.h"

namespace plat::web {
namespace {

// clang-format off
EM_JS(void, page_speaker_tone, (double atSample, double frequencyHz), {
    Module.webHost.speakerTone(atSample, frequencyHz);
});
EM_JS(void, page_speaker_beep, (double atSample, double lengthSamples, double frequencyHz), {
    Module.webHost.speakerBeep(atSample, lengthSamples, frequencyHz);
});
EM_JS(void, page_speaker_wake, (), {
    Module.webHost.speakerWake();
});
// clang-format on

}  // namespace

void WebSoundOutput::setTone(double frequencyHz) {
    toneHz_ = frequencyHz;
    if (!anchored_) {
        if (frequencyHz != 0) wake();
        return;
    }
    page_speaker_tone(static_cast<double>(timeline_->sampleAt(AudioTimeline::Clock::now())), frequencyHz);
}

void WebSoundOutput::beep() {
    if (!anchored_) {
        beepPending_ = true;
        wake();
        return;
    }
    page_speaker_beep(static_cast<double>(timeline_->sampleAt(AudioTimeline::Clock::now())), kBeepSeconds * sampleRate_,
                      speakerFrequencyHz(kBeepDivisorHz));
}

void WebSoundOutput::wake() {
    if (timeline_) page_speaker_wake();
}

void WebSoundOutput::audioStarted(int sampleRate) {
    sampleRate_ = sampleRate;
    timeline_.emplace(sampleRate);
}

void WebSoundOutput::audioProgress(std::uint64_t firstSample, std::uint32_t frames) {
    if (!timeline_) return;
    timeline_->callbackStarted(AudioTimeline::Clock::now(), firstSample, frames);
    if (!anchored_) {
        anchored_ = true;
        // What was asked for while the audio could not play it: the tone
        // sounding now, and a beep.
        if (toneHz_ != 0) setTone(toneHz_);
        if (beepPending_) beep();
        beepPending_ = false;
    }
}

void WebSoundOutput::audioPausing() {
    anchored_ = false;
    beepPending_ = false;
}

}  // namespace plat::web
