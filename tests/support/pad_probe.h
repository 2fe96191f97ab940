#pragma once
// The gamepad probe (pad_probe.cpp): SDL's virtual game controller driven
// in the program's own process, every key read noted in the file `logPath`.
#include <string>

#include "platform/platform.h"

namespace probes {

// Plugs in the first controller, before the program's window opens.
void plugPadBeforeStart();
void pad(plat::Platform& p, const std::string& logPath);

}  // namespace probes
