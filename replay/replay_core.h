#pragma once
// The replay tool's core: runs one program from its start on the headless
// backend with a key script and collects what a user would have seen.
// build/replay is a thin command line over it; tests call it in-process.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/program.h"
#include "replay/media.h"

namespace replay {

using ProgramFactory = std::function<std::unique_ptr<plat::ProgramBase>(plat::Platform&)>;

// The programs the tool knows by name (those of the suite's list of
// programs, and demo); nullptr for an unknown name.
const ProgramFactory* findProgram(const std::string& name);
std::vector<std::string> programNames();

struct Run {
    int status = 0;                    // the program's exit code, or HeadlessBackend::kStopped
    std::string text;                  // 25 lines, UTF-8, trailing spaces trimmed
    std::string attributes;            // 25 lines of 80 hex digits (foreground colours)
    std::vector<std::uint8_t> pixels;  // 640*480 colour numbers, zero while graphics is closed
    std::string sound;                 // "TIME HZ" lines
    plat::Screen screen;               // the final screen
    std::uint64_t clock = 0;           // the virtual clock at the end, in delay units
};

// Runs `program` with the key script (which may hold {seed N}); until: the time limit in delay units
// (default: the last key's arrival plus 10,000,000). Throws std::invalid_argument
// for an unknown program or a bad script.
Run runInMemory(const std::string& program, const std::string& keys, std::optional<std::uint64_t> until = {});

// Same, for a program object made by `factory` (tests of a program's internals).
Run runFactory(const ProgramFactory& factory, const std::string& keys, std::optional<std::uint64_t> until = {});

// Same, with the speaker log streamed to `soundStream` as it is made (the
// returned sound is then empty).
Run runWithSoundStream(const ProgramFactory& factory, const std::string& keys, std::optional<std::uint64_t> until,
                       std::ostream* soundStream);

// Same, for a parsed script; with `onFrame`, calling it with each picture a
// window would present of the run (at most one every `intervalUnits`), with
// its time in delay units.
Run runScript(const ProgramFactory& factory, const plat::KeyScript& script, std::optional<std::uint64_t> until,
              std::ostream* soundStream, plat::HeadlessBackend::FrameHook onFrame = {},
              std::uint64_t intervalUnits = 0);

// Same, with the run's tones handed to `sounds` and its moments to `frames`
// (may be null) as it goes; their last samples and frame are the caller's,
// at the returned clock.
Run runWithMedia(const ProgramFactory& factory, const plat::KeyScript& script, std::optional<std::uint64_t> until,
                 std::ostream* soundStream, plat::HeadlessBackend::FrameHook onFrame, std::uint64_t intervalUnits,
                 const std::vector<SoundTrack*>& sounds, FrameRecorder* frames);

// Runs a program object made by `factory` on any backend (a live or watched
// run) and collects its final state; `clock` is left 0.
Run runOnBackend(plat::Backend& backend, const ProgramFactory& factory);

// The text outputs of a final screen.
std::string textDump(const plat::Screen& screen);
std::string attributeDump(const plat::Screen& screen);

}  // namespace replay
