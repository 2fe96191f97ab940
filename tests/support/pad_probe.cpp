// The gamepad probe: a program in a window with SDL's virtual game
// controllers, one plugged in before the window opens and others while it
// runs, whose d-pads, buttons and sticks it works, noting every key it reads
// with the time it came, for tests/window/pad_test.cpp to judge.
#include "support/pad_probe.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace probes {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The log: "<phase> <code> <ms>" a key, "<phase> -1 <ms>" a step the probe
// took; ms since the probe began. Flushed at once, so a probe that hangs
// still shows how far it got. Steps come from a second thread too.
class PadLog {
public:
    explicit PadLog(const std::string& path) : out_(path) {}
    void key(const char* phase, int code) { line(phase, code); }
    void mark(const char* phase) { line(phase, -1); }

private:
    void line(const char* phase, int code) {
        const std::lock_guard lock(mutex_);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        out_ << phase << ' ' << code << ' ' << ms << std::endl;
    }
    std::mutex mutex_;
    std::ofstream out_;
    Clock::time_point start_ = Clock::now();
};

// A virtual controller with the buttons and axes of a standard pad.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "probe pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) std::fprintf(stderr, "no virtual controller: %s\n", SDL_GetError());
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void button(SDL_GameControllerButton b, bool down) {
        if (joystick_) SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, int value) {
        if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
    }
    void unplug() {
        if (!joystick_) return;
        // The device index of a virtual joystick moves as others come and go.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }

private:
    SDL_Joystick* joystick_ = nullptr;
};

// Reads one key, and its second code for an extended key, noting the first
// (0 for an extended key) and then the scan code.
void readOne(plat::Platform& p, PadLog& log, const char* phase) {
    const int code = p.ReadKey();
    log.key(phase, code);
    if (code == 0) log.key(phase, p.ReadKey());
}

// Runs the program for `length`, noting every key that comes meanwhile.
void watch(plat::Platform& p, PadLog& log, const char* phase, std::chrono::milliseconds length) {
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
        while (p.KeyPressed()) readOne(p, log, phase);
        p.Delay(1000);  // 2 ms
    }
    while (p.KeyPressed()) readOne(p, log, phase);
}

// The controller plugged in before the window opened, until the probe takes it.
std::unique_ptr<VirtualPad> earlyPad;

}  // namespace

void plugPadBeforeStart() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) earlyPad = std::make_unique<VirtualPad>();
}

void pad(plat::Platform& p, const std::string& logPath) {
    PadLog log(logPath);
    p.ClrScr();
    p.Write("pad");
    // SDL gives controller input only to a program whose window has the
    // keyboard focus: the test's script gives it.
    for (int i = 0; i < 1000 && !SDL_GetKeyboardFocus(); ++i) p.Delay(10000);
    log.mark(SDL_GetKeyboardFocus() ? "focused" : "unfocused");

    // The first controller was there before the window; the others come
    // while it is open.
    auto pad = std::move(earlyPad);
    if (!pad || !pad->plugged()) p.Halt(3);
    watch(p, log, "idle", 100ms);

    // The d-pad held: an arrow, repeated as a held key is, until let go.
    log.mark("up-held");
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    for (int i = 0; i < 8; ++i) readOne(p, log, "up-held");
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    log.mark("up-released");
    watch(p, log, "up-released", 700ms);

    // Pressed and let go at once: one arrow.
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    watch(p, log, "down", 40ms);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    watch(p, log, "down", 600ms);

    // Every button of the program's table, in the table's order.
    for (const auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
                         SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
        pad->button(b, true);
        watch(p, log, "buttons", 40ms);
        pad->button(b, false);
        watch(p, log, "buttons", 40ms);
    }

    // The stick: nothing inside the dead zone, an arrow past it, held
    // (nothing new) while it comes back part of the way, released at rest.
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -12000);
    watch(p, log, "stick-inside", 150ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    watch(p, log, "stick-up", 150ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -12000);
    watch(p, log, "stick-easing", 150ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    watch(p, log, "stick-rest", 100ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    watch(p, log, "stick-right", 150ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    watch(p, log, "stick-right-rest", 700ms);

    // Start pressed while the program waits for a key: the wait notices.
    // Early in the wait, as a wait that slept on would sleep long.
    std::int16_t driver = 0, mode = 0;
    p.InitGraph(driver, mode, "");  // no blinking cursor to wake the wait
    for (int i = 0; i < 3; ++i) {
        std::thread presser([&pad, &log, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * i));
            log.mark("start-pressed");
            pad->button(SDL_CONTROLLER_BUTTON_START, true);
        });
        readOne(p, log, "start-waited");
        presser.join();
        pad->button(SDL_CONTROLLER_BUTTON_START, false);
        watch(p, log, "start-released", 40ms);
    }

    // A second controller: its coming, its going and its stick resting a
    // little off centre leave what the first one holds alone.
    auto other = std::make_unique<VirtualPad>();
    watch(p, log, "other-plugged", 100ms);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    readOne(p, log, "first-holds-up");
    other.reset();
    watch(p, log, "other-unplugged", 800ms);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    watch(p, log, "first-lets-go", 300ms);
    other = std::make_unique<VirtualPad>();
    watch(p, log, "other-plugged", 100ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    readOne(p, log, "first-stick-up");
    other->axis(SDL_CONTROLLER_AXIS_LEFTY, 3000);
    watch(p, log, "other-stick-drifts", 800ms);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    watch(p, log, "first-stick-rests", 300ms);
    other->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    readOne(p, log, "other-holds-down");
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    watch(p, log, "first-holds-down-too", 100ms);
    other->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    watch(p, log, "first-still-holds-down", 800ms);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    watch(p, log, "first-lets-go", 300ms);
    other.reset();

    // A held button repeats, and stops once its controller is pulled out.
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    watch(p, log, "held-a", 800ms);
    pad.reset();
    log.mark("unplugged");
    watch(p, log, "unplugged", 800ms);
    log.mark("done");
    p.Halt(0);
}

}  // namespace probes
