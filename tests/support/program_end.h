#pragma once
// Running a program, or a part of one, in a test and catching its end.
#include <utility>

#include "platform/platform.h"

namespace test_support {

// What endCode gives when the body returned instead of ending the program.
inline constexpr int kReturned = -1;

// Runs `body`: the exit code it ended the program with (Halt, Ctrl-Break, a
// graphics error, the headless backend's time limit), or kReturned when it
// returned. Any other exception goes on to the caller. Unlike runProgram it
// leaves the platform as the body left it (the speaker keeps its tone), so a
// test can look at the state in the middle of a program.
template <class Body>
int endCode(Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const plat::ProgramEnd& end) {
        return end.exitCode;
    }
    return kReturned;
}

}  // namespace test_support
