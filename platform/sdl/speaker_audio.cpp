#include "platform/sdl/speaker_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/host/sound_backlog.h"
#include "platform/host/speaker_synth.h"
#include "platform/time/timing.h"

namespace plat {
namespace {

constexpr int kSampleRate = 48000;
constexpr Uint16 kBufferFrames = 240;  // 5 ms, a whole number of milliseconds (which SDL's disk output paces by)

// Audio libraries write their complaints about missing devices to stderr,
// which would spoil a terminal screen; a missing device just means silence.
class QuietStderr {
public:
    QuietStderr() {
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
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

// SDL's audio part is started and stopped under this lock: an output that
// goes while its device still opens leaves a thread behind, which may still
// be at it when another output starts.
std::mutex sdlAudioLock;

}  // namespace

struct SpeakerAudio::Device {
    explicit Device(int sampleRate) : synth(sampleRate), timeline(sampleRate) {}

    // The default device, paused; nullptr when there is none.
    static std::unique_ptr<Device> open() {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBufferFrames;
        want.callback = &Device::callback;
        // The synth runs at whatever rate the device has; it is made once that is known.
        auto device = std::make_unique<Device>(kSampleRate);
        want.userdata = device.get();
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (id == 0) return nullptr;
        if (have.freq != kSampleRate) {
            // The callback cannot run yet (the device starts paused), so swap in a synth at the device's rate.
            device->synth = SpeakerSynth(have.freq);
            device->timeline = AudioTimeline(have.freq);
        }
        device->id = id;
        return device;
    }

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

    std::uint64_t beepLength() const { return static_cast<std::uint64_t>(kBeepSeconds * synth.sampleRate()); }

    // Callers hold `mutex`.
    void setTone(std::uint64_t at, double frequencyHz) { synth.setTone(at, frequencyHz); }
    void beep(std::uint64_t at) { synth.beep(at, beepLength(), speakerFrequencyHz(kBeepDivisorHz)); }

    // Lays out what sounded before the device was open from the next sample
    // on, and lets the device run.
    void start(const std::vector<SoundBacklog::Change>& playback) {
        {
            std::lock_guard lock(mutex);
            const std::uint64_t from = timeline.sampleAt(AudioTimeline::Clock::now());
            for (const auto& change : playback) {
                const auto at = from + static_cast<std::uint64_t>(std::llround(
                                           std::chrono::duration<double>(change.after).count() * synth.sampleRate()));
                if (change.kind == SoundBacklog::Change::Kind::Tone) {
                    setTone(at, change.frequencyHz);
                } else {
                    beep(at);
                }
            }
        }
        // Not under `mutex`: SDL holds its own lock while it calls back.
        SDL_PauseAudioDevice(id, 0);
    }

    std::mutex mutex;  // guards the synth and timeline against the callback
    SpeakerSynth synth;
    AudioTimeline timeline;
    SDL_AudioDeviceID id = 0;
};

// What the output and the thread opening its device share. Lock order:
// sdlAudioLock, then `mutex`, then the device's.
struct SpeakerAudio::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool tried = false;      // the device is open (`device`) or known to be missing
    bool done = false;       // the opener is through with SDL
    bool abandoned = false;  // the output has gone: nothing opened now is kept
    SoundBacklog backlog;    // what sounds until `tried`
    std::unique_ptr<Device> device;
    bool audioUp = false;  // SDL's audio part is initialised and a device was kept
    // Silence: no tone, and nothing heard since quietFrom (a beep ends after it starts).
    double tone = 0;
    SoundBacklog::Clock::time_point quietFrom = SoundBacklog::Clock::now();
    bool asleep = false;  // the device is closed for silence; what sounds goes to `backlog`
    bool wake = false;    // something to hear while asleep: open the device again
};

SpeakerAudio::SpeakerAudio(Opening opening) : state_(std::make_shared<State>()) {
    // The thread opens the device (unless that is done here and now), then
    // pauses it in silences until the output goes.
    const bool openNow = opening == Opening::Now;
    if (openNow) open(*state_);
    try {
        opener_ = std::thread([state = state_, openNow] {
            if (openNow || open(*state)) pauseWhenSilent(*state);
            finish(*state);
        });
    } catch (const std::system_error&) {
        // No thread to be had: late is better than silent, and the device never pauses.
        if (!openNow) open(*state_);
        finish(*state_);
    }
}

void SpeakerAudio::finish(State& state) {
    {
        std::lock_guard lock(state.mutex);
        state.done = true;
    }
    state.changed.notify_all();
}

bool SpeakerAudio::open(State& state) {
    std::lock_guard sdl(sdlAudioLock);
    bool initialised = false;
    std::unique_ptr<Device> device;
    {
        QuietStderr quiet;
        // The audio part of SDL alone: unlike SDL_InitSubSystem it keeps no
        // count shared with the video part, which the window backend's thread
        // uses meanwhile.
        initialised = SDL_AudioInit(nullptr) == 0;
        if (initialised) device = Device::open();
    }
    bool kept = false;
    std::unique_ptr<Device> unwanted;  // opened after the output was given up
    {
        std::lock_guard lock(state.mutex);
        if (device && !state.abandoned) {
            device->start(state.backlog.playback(SoundBacklog::Clock::now()));
            state.device = std::move(device);
            state.quietFrom = std::max(state.quietFrom, SoundBacklog::Clock::now());
            state.audioUp = true;
            kept = true;
        } else {
            unwanted = std::move(device);
        }
        state.backlog = {};
        state.tried = true;
    }
    state.changed.notify_all();
    // Without a device the audio part goes at once, on this thread: with ALSA
    // that takes a tenth of a second.
    if (unwanted) SDL_CloseAudioDevice(unwanted->id);
    if (initialised && !kept) SDL_AudioQuit();
    return kept;
}

void SpeakerAudio::pauseWhenSilent(State& state) {
    std::unique_lock lock(state.mutex);
    while (!state.abandoned) {
        if (state.asleep) {
            if (state.wake) {
                wakeUp(state, lock);
            } else {
                state.changed.wait(lock);
            }
            continue;
        }
        if (!state.device || state.tone != 0) {
            state.changed.wait(lock);
            continue;
        }
        const auto due = state.quietFrom + kSilenceBeforePause;
        if (SoundBacklog::Clock::now() < due) {
            state.changed.wait_until(lock, due);
            continue;
        }
        // Closed, not paused: SDL's thread of a paused device still wakes for
        // every buffer. Meanwhile what sounds is kept, as while it first opened.
        std::unique_ptr<Device> sleeping = std::move(state.device);
        state.asleep = true;
        state.wake = false;
        lock.unlock();
        {
            std::lock_guard sdl(sdlAudioLock);
            SDL_CloseAudioDevice(sleeping->id);  // waits for a running callback to finish
        }
        sleeping.reset();
        lock.lock();
    }
}

void SpeakerAudio::wakeUp(State& state, std::unique_lock<std::mutex>& lock) {
    state.wake = false;
    lock.unlock();
    std::unique_ptr<Device> device;
    {
        std::lock_guard sdl(sdlAudioLock);
        QuietStderr quiet;
        device = Device::open();
    }
    lock.lock();
    if (device) {
        device->start(state.backlog.playback(SoundBacklog::Clock::now()));
        state.device = std::move(device);
        state.quietFrom = std::max(state.quietFrom, SoundBacklog::Clock::now());
    }
    // A device gone meanwhile leaves the speaker silent from here on.
    state.backlog = {};
    state.asleep = false;
}

bool SpeakerAudio::asleepInSilence() const {
    std::lock_guard lock(state_->mutex);
    return state_->asleep;
}

SpeakerAudio::~SpeakerAudio() {
    std::unique_lock lock(state_->mutex);
    state_->abandoned = true;
    state_->changed.notify_all();
    const bool done = state_->changed.wait_for(lock, kLongestWaitAtEnd, [this] { return state_->done; });
    lock.unlock();
    if (!done) {
        opener_.detach();  // it closes the device if it ever opens one
        return;
    }
    if (opener_.joinable()) opener_.join();
    if (!state_->audioUp) return;
    std::lock_guard sdl(sdlAudioLock);
    if (state_->device) SDL_CloseAudioDevice(state_->device->id);  // waits for a running callback to finish
    state_->device.reset();
    SDL_AudioQuit();
}

void SpeakerAudio::waitUntilOpen() const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->tried; });
}

bool SpeakerAudio::available() const {
    waitUntilOpen();
    std::lock_guard lock(state_->mutex);
    return state_->device != nullptr;
}

void SpeakerAudio::setTone(double frequencyHz) {
    const auto now = AudioTimeline::Clock::now();
    std::lock_guard lock(state_->mutex);
    state_->tone = frequencyHz;
    if (frequencyHz == 0) state_->quietFrom = std::max(state_->quietFrom, now);
    if (!state_->tried || state_->asleep) {
        state_->backlog.tone(now, frequencyHz);
        if (state_->asleep && frequencyHz != 0) {
            state_->wake = true;
            state_->changed.notify_all();
        }
        return;
    }
    if (!state_->device) return;
    {
        Device& device = *state_->device;
        std::lock_guard deviceLock(device.mutex);
        device.setTone(device.timeline.sampleAt(now), frequencyHz);
    }
    state_->changed.notify_all();
}

void SpeakerAudio::beep() {
    const auto now = AudioTimeline::Clock::now();
    std::lock_guard lock(state_->mutex);
    const auto beepLength =
        std::chrono::duration_cast<SoundBacklog::Clock::duration>(std::chrono::duration<double>(kBeepSeconds));
    state_->quietFrom = std::max(state_->quietFrom, now + beepLength);
    if (!state_->tried || state_->asleep) {
        state_->backlog.beep(now);
        if (state_->asleep) {
            state_->wake = true;
            state_->changed.notify_all();
        }
        return;
    }
    if (!state_->device) return;
    {
        Device& device = *state_->device;
        std::lock_guard deviceLock(device.mutex);
        device.beep(device.timeline.sampleAt(now));
    }
    state_->changed.notify_all();
}

}  // namespace plat
