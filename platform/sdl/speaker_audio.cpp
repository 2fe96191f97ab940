#include "platform/sdl/speaker_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/host/speaker_synth.h"
#include "platform/timing.h"

namespace plat {
namespace {

constexpr int kSampleRate = 48000;
constexpr Uint16 kBufferFrames = 240;  // 5 ms, a whole number of milliseconds (which SDL's disk output paces by)
constexpr std::uint16_t kBeepDivisorHz = 896;
constexpr double kBeepSeconds = 0.15;

// Audio libraries write their complaints about missing devices to stderr,
// which would spoil a terminal screen; a missing device just means silence.
class QuietStderr {
public:
    QuietStderr() {
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

struct SpeakerAudio::Device {
    explicit Device(int sampleRate) : synth(sampleRate), timeline(sampleRate) {}

    static void callback(void* self, Uint8* stream, int bytes) {
        static_cast<Device*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                         static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    }

    void fill(std::int16_t* out, std::size_t frames) {
        std::array<float, 1024> buffer{};
        std::lock_guard lock(mutex);
        timeline.callbackStarted(AudioTimeline::Clock::now(), synth.position(), static_cast<std::uint32_t>(frames));
        while (frames > 0) {
            const std::size_t n = std::min(frames, buffer.size());
            synth.render(buffer.data(), n);
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(std::lround(buffer[i] * 32767.0f));
            out += n;
            frames -= n;
        }
    }

    std::mutex mutex;
    SpeakerSynth synth;
    AudioTimeline timeline;
    SDL_AudioDeviceID id = 0;
};

SpeakerAudio::SpeakerAudio(Opening opening) {
    if (opening == Opening::Now) {
        open();
    } else {
        opener_ = std::thread([this] { open(); });
    }
}

void SpeakerAudio::open() {
    std::unique_ptr<Device> device;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{};
            want.freq = kSampleRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = kBufferFrames;
            want.callback = &Device::callback;
            // The synth runs at whatever rate the device has; it is made once that is known.
            auto probe = std::make_unique<Device>(kSampleRate);
            want.userdata = probe.get();
            SDL_AudioSpec have{};
            const SDL_AudioDeviceID id =
                SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (id == 0) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            } else {
                if (have.freq != kSampleRate) {
                    // The callback cannot run yet (the device starts paused), so swap in a synth at the device's rate.
                    probe->synth = SpeakerSynth(have.freq);
                    probe->timeline = AudioTimeline(have.freq);
                }
                probe->id = id;
                device = std::move(probe);
            }
        }
    }
    std::lock_guard lock(mutex_);
    if (device) {
        // What sounded while the device was opening starts now, in order.
        // The callback is not running yet: the stream starts at sample 0.
        if (pendingTone_) device->synth.setTone(0, *pendingTone_);
        const auto rate = device->synth.sampleRate();
        if (pendingBeep_) {
            device->synth.beep(0, static_cast<std::uint64_t>(kBeepSeconds * rate), speakerFrequencyHz(kBeepDivisorHz));
        }
        SDL_PauseAudioDevice(device->id, 0);
    }
    device_ = std::move(device);
    opened_ = true;
}

void SpeakerAudio::finishOpening() const {
    if (opener_.joinable()) opener_.join();
}

SpeakerAudio::~SpeakerAudio() {
    finishOpening();
    if (!device_) return;
    SDL_CloseAudioDevice(device_->id);  // waits for a running callback to finish
    device_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SpeakerAudio::available() const {
    finishOpening();
    return device_ != nullptr;
}

void SpeakerAudio::setTone(double frequencyHz) {
    {
        std::lock_guard lock(mutex_);
        if (!opened_) {
            pendingTone_ = frequencyHz;
            return;
        }
    }
    if (!device_) return;
    std::lock_guard lock(device_->mutex);
    device_->synth.setTone(device_->timeline.sampleAt(AudioTimeline::Clock::now()), frequencyHz);
}

void SpeakerAudio::beep() {
    {
        std::lock_guard lock(mutex_);
        if (!opened_) {
            pendingBeep_ = true;  // beeps made meanwhile sound as one
            return;
        }
    }
    if (!device_) return;
    std::lock_guard lock(device_->mutex);
    const auto rate = device_->synth.sampleRate();
    device_->synth.beep(device_->timeline.sampleAt(AudioTimeline::Clock::now()),
                        static_cast<std::uint64_t>(kBeepSeconds * rate), speakerFrequencyHz(kBeepDivisorHz));
}

}  // namespace plat
