#pragma once
// A melody program object on a headless backend with its speaker log, for
// tests that set state, call one procedure and look at the screen and the tones.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "melody/melody.h"
#include "platform/headless/headless_backend.h"
#include "replay/replay_core.h"
#include "support/program_end.h"

namespace melody_test {

// A stretch of time in which the speaker sounded one tone.
struct Tone {
    std::uint64_t start;
    std::uint64_t end;
    std::uint16_t hz;
    bool operator==(const Tone&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Tone& t) {
    return os << t.hz << " Hz [" << t.start << ", " << t.end << ")";
}

// The tones of a speaker log ("TIME HZ" lines, 0 for silence).
inline std::vector<Tone> parseTones(const std::string& log) {
    std::vector<Tone> tones;
    std::istringstream in(log);
    std::uint64_t time = 0;
    unsigned hz = 0;
    bool open = false;
    while (in >> time >> hz) {
        if (open) tones.back().end = time;
        open = hz != 0;
        if (open) tones.push_back(Tone{time, time, static_cast<std::uint16_t>(hz)});
    }
    return tones;
}

// One note as it should sound: its length and its tone, 0 for a rest.
struct Heard {
    std::uint16_t length;
    std::uint16_t hz;
};

// The tones a run of notes starting at `start` should leave in the log.
inline std::vector<Tone> tonesOf(const std::vector<Heard>& notes, std::uint64_t start) {
    std::vector<Tone> tones;
    std::uint64_t t = start;
    for (const Heard& n : notes) {
        if (n.hz != 0) tones.push_back(Tone{t, t + n.length, n.hz});
        t += n.length;
    }
    return tones;
}

struct Rig {
    plat::HeadlessBackend backend;
    std::ostringstream soundLog;
    plat::Platform platform{backend};
    melody::Melody program{platform};

    explicit Rig(const std::string& keys = "") {
        backend.setSoundLog(&soundLog);
        backend.addKeys(keys);
        platform.seedRandom(20240501);
    }

    // Runs `body`; the exit code when it ended the program, else
    // test_support::kReturned.
    int call(const std::function<void()>& body) { return test_support::endCode(body); }
    int run() {
        return call([this] { program.run(); });
    }

    std::vector<Tone> tones() const { return parseTones(soundLog.str()); }

    // Text of a screen row (1-25) with trailing blanks removed.
    std::string row(int r) const {
        std::istringstream in(replay::textDump(platform.screen()));
        std::string line;
        for (int i = 1; i <= r; ++i) std::getline(in, line);
        return line;
    }
    int colourAt(int column, int r) const { return platform.screen().text.at(column, r).attribute & 0x0F; }
};

}  // namespace melody_test
