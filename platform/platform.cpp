// The platform's start and end: a fresh console, Halt, and the one ending
// every way out of a program runs. The calls themselves are in graphics.cpp,
// console.cpp, line_editor.cpp and time_sound_random.cpp.
#include "platform/platform.h"

namespace plat {

Platform::Platform(Backend& backend) : backend_(backend) {
    for (auto& cell : screen_.text.cells) cell = TextCell{' ', kDefaultAttribute};
    backend_.attach(screen_, input_);
}

void Platform::Halt(int exitCode) { throw ProgramEnd{exitCode}; }

void Platform::finish(int exitCode) {
    soundingHz_ = 0;
    backend_.endProgram(exitCode);  // silences the speaker
}

int runProgram(Backend& backend, const std::function<void(Platform&)>& body) {
    Platform platform(backend);
    return runProgram(platform, body);
}

int runProgram(Platform& platform, const std::function<void(Platform&)>& body) {
    int code = 0;
    try {
        body(platform);
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    } catch (...) {
        platform.finish(kHostErrorExitCode);
        throw;
    }
    platform.finish(code);
    return code;
}

}  // namespace plat
