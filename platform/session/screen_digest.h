#pragma once
// A short digest of what a screen shows, for telling whether a replayed run
// ended on the screen it was shared with: the mode ('g' graphics, 't' text)
// and a 16-bit hash for each eighth of the screen, top to bottom (60 lines
// of graphics or three or four text rows each), as 33 characters.
#include <string>

#include "platform/screen/screen.h"

namespace plat {

inline constexpr int kDigestBands = 8;

std::string screenDigest(const Screen& screen);

// Whether a digest is one screenDigest could have made.
bool isScreenDigest(const std::string& digest);

// How the screen of digest `shown` differs from that of `expected`, in
// words ("the text screen rather than graphics", "lines 60-179 differ");
// empty when they are the same.
std::string digestDifference(const std::string& shown, const std::string& expected);

}  // namespace plat
