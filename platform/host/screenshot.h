#pragma once
// Saving the screen as a PNG file on F12, for any backend that shows it.
//
// A screenshot of PROGRAM goes to the current folder as PROGRAM-001.png,
// PROGRAM-002.png, ..., under the first name that is free: an existing file
// is never written over. What happened is reported on stderr.
#include <string>

#include "platform/screen.h"

namespace plat {

// Saves the screen as it shows now (blinking characters in the given phase).
// Returns the path written, or an empty string when nothing was saved.
std::string saveScreenshot(const std::string& program, const Screen& screen, bool blinkVisible);

}  // namespace plat
