#pragma once
// Where a real backend sends the speaker: the host's audio device, behind an
// interface so that a backend needs no audio API of its own. The window
// backend opens its own; the terminal backend is handed a way to open one
// when the program first sounds.
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

// The console's beep (bell, a full keyboard buffer): the tone of Sound(896)
// for 0.15 s, over whatever the speaker sounds.
inline constexpr std::uint16_t kBeepDivisorHz = 896;
inline constexpr double kBeepSeconds = 0.15;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Whether sound reaches a device; without one every call is silent.
    virtual bool available() const = 0;

    // The speaker sounds `frequencyHz` from now on, or is silent for 0.
    virtual void setTone(double frequencyHz) = 0;

    // The console's short beep, over whatever tone sounds.
    virtual void beep() = 0;
};

// The output of a host without an audio device.
class SilentOutput final : public SoundOutput {
public:
    bool available() const override { return false; }
    void setTone(double /*frequencyHz*/) override {}
    void beep() override {}
};

// Opens the host's sound output (never null: a silent one when there is no device).
using SoundOutputFactory = std::function<std::unique_ptr<SoundOutput>()>;

}  // namespace plat
