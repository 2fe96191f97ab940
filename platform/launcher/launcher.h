#pragma once
// The entry of a program executable: picks the backend for this host (a real
// window when a display is there, else the terminal) and runs the program.
#include <functional>
#include <string_view>

#include "platform/platform.h"

namespace plat {

// Runs `body` on the best backend for this host; returns the exit code for main().
// programName titles the window and names its screenshots.
int runMain(std::string_view programName, const std::function<void(Platform&)>& body);

}  // namespace plat
