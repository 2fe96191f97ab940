/*
 * Stamps each speaker change with the audio sample it falls on and hands it to the page. While
 * anchored_ is set, the timeline turns the current time into a sample and the change goes out at
 * once. Otherwise it waits in backlog_, and the next audioProgress anchors and replays it.
 * audioStarted has to come first, since progress is ignored without a timeline.
 */
#include "platform/web/web_sound.h"

#include <emscripten.h>

#include <cmath>

#include "platform/time/timing.h"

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
    const auto now = AudioTimeline::Clock::now();
    if (!anchored_) {
        backlog_.tone(now, frequencyHz);
        // Silence is kept too, as it ends an earlier tone, but is no reason to resume the audio.
        if (frequencyHz != 0) wake();
        return;
    }
    // anchored_ is set only once timeline_ holds a value, and nothing empties it afterwards.
    toneAt(timeline_->sampleAt(now), frequencyHz);
}

void WebSoundOutput::beep() {
    const auto now = AudioTimeline::Clock::now();
    if (!anchored_) {
        backlog_.beep(now);
        wake();
        return;
    }
    beepAt(timeline_->sampleAt(now));
}

void WebSoundOutput::toneAt(std::uint64_t sample, double frequencyHz) {
    page_speaker_tone(static_cast<double>(sample), frequencyHz);
}

void WebSoundOutput::beepAt(std::uint64_t sample) {
    page_speaker_beep(static_cast<double>(sample), kBeepSeconds * sampleRate_, speakerFrequencyHz(kBeepDivisorHz));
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
    const auto now = AudioTimeline::Clock::now();
    // Every report feeds the timeline, and on the first one this must precede the sampleAt below.
    timeline_->callbackStarted(now, firstSample, frames);
    if (anchored_) return;
    anchored_ = true;
    // What was asked for while the audio could not play it sounds now, late
    // but in its order and with its gaps.
    const std::uint64_t from = timeline_->sampleAt(now);
    for (const auto& change : backlog_.playback(now)) {
        // A change 0.25 s into the backlog lands 12000 samples after `from` at 48000 Hz.
        const auto at = from + static_cast<std::uint64_t>(
                                   std::llround(std::chrono::duration<double>(change.after).count() * sampleRate_));
        if (change.kind == SoundBacklog::Change::Kind::Tone) {
            toneAt(at, change.frequencyHz);
        } else {
            beepAt(at);
        }
    }
    backlog_ = {};
}

void WebSoundOutput::audioPausing() {
    // timeline_ stays, so wake() can still reach the page.
    anchored_ = false;
    backlog_ = {};
}

}  // namespace plat::web
