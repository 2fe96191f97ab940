// The speaker synthesis for the page's audio worklet: a module of its own,
// with no imports, that the worklet instantiates and drives by these calls.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/host/speaker_synth.h"

namespace {

constexpr std::size_t kMaxFrames = 1024;

std::unique_ptr<plat::SpeakerSynth> gSynth;
float gBuffer[kMaxFrames];

}  // namespace

extern "C" {

// Starts a fresh synthesis at `sampleRate`; returns where render() writes.
__attribute__((export_name("synth_start"))) float* synth_start(int sampleRate) {
    gSynth = std::make_unique<plat::SpeakerSynth>(sampleRate);
    return gBuffer;
}

__attribute__((export_name("synth_set_tone"))) void synth_set_tone(double atSample, double frequencyHz) {
    if (gSynth) gSynth->setTone(static_cast<std::uint64_t>(atSample), frequencyHz);
}

__attribute__((export_name("synth_beep"))) void synth_beep(double atSample, double lengthSamples, double frequencyHz) {
    if (gSynth) {
        gSynth->beep(static_cast<std::uint64_t>(atSample), static_cast<std::uint64_t>(lengthSamples), frequencyHz);
    }
}

// Renders the next `frames` samples (at most 1024) into the buffer.
__attribute__((export_name("synth_render"))) void synth_render(int frames) {
    if (!gSynth || frames <= 0) return;
    gSynth->render(gBuffer,
                   static_cast<std::size_t>(frames) > kMaxFrames ? kMaxFrames : static_cast<std::size_t>(frames));
}

// The sample the next render() starts with.
__attribute__((export_name("synth_position"))) double synth_position() {
    return gSynth ? static_cast<double>(gSynth->position()) : 0.0;
}

}  // extern "C"
