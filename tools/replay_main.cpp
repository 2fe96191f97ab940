// build/replay PROGRAM [--keys SCRIPT] [--until UNITS] [--text-out FILE]
//     [--attr-out FILE] [--pixels-out FILE] [--png-out FILE] [--sound-out FILE]
//
// Runs a program from its start on the headless backend with a key script and
// writes what a user would have seen. The exit status is the program's exit
// code, 124 when it was stopped waiting for keys or at the time limit, and 2
// for a bad command line (nothing is run then).
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "platform/headless/key_script.h"
#include "platform/png_writer.h"
#include "platform/render.h"
#include "tools/replay_core.h"

namespace {

int usage(const std::string& message) {
    std::cerr << "replay: " << message << "\n"
              << "usage: replay PROGRAM [--keys SCRIPT] [--until UNITS] [--text-out FILE] [--attr-out FILE]\n"
              << "              [--pixels-out FILE] [--png-out FILE] [--sound-out FILE]\n"
              << "programs:";
    for (const auto& name : replay::programNames()) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
}

bool writeFile(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("no program named");
    const std::string program = argv[1];
    std::map<std::string, std::string> options;
    static const char* const kKnown[] = {"--keys", "--until", "--text-out", "--attr-out",
                                         "--pixels-out", "--png-out", "--sound-out"};
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        bool known = false;
        for (const char* k : kKnown) known = known || option == k;
        if (!known) return usage("unknown option " + option);
        if (i + 1 >= argc) return usage(option + " needs a value");
        options[option] = argv[++i];
    }

    const replay::ProgramFactory* factory = replay::findProgram(program);
    if (!factory) return usage("unknown program " + program);
    const std::string keys = options.count("--keys") ? options["--keys"] : "";
    try {
        plat::parseKeyScript(keys);
    } catch (const plat::KeyScriptError& e) {
        std::cerr << "replay: " << e.what() << '\n';
        return 2;
    }
    std::optional<std::uint64_t> until;
    if (options.count("--until")) {
        const std::string& text = options["--until"];
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) return usage("--until takes a whole number");
        until = value;
    }

    std::ofstream soundFile;
    if (options.count("--sound-out")) {
        soundFile.open(options["--sound-out"]);
        if (!soundFile) {
            std::cerr << "replay: cannot write " << options["--sound-out"] << '\n';
            return 2;
        }
    }

    // Without --sound-out the speaker log goes nowhere rather than piling up in memory.
    std::ostream discard(nullptr);
    const replay::Run run = replay::runWithSoundStream(*factory, keys, until, soundFile.is_open() ? &soundFile : &discard);

    bool ok = true;
    if (options.count("--text-out")) ok &= writeFile(options["--text-out"], run.text.data(), run.text.size());
    if (options.count("--attr-out"))
        ok &= writeFile(options["--attr-out"], run.attributes.data(), run.attributes.size());
    if (options.count("--pixels-out")) ok &= writeFile(options["--pixels-out"], run.pixels.data(), run.pixels.size());
    if (options.count("--png-out")) {
        std::vector<std::uint32_t> rgb;
        int width = 0, height = 0;
        plat::renderScreen(run.screen, true, rgb, width, height);
        std::string error;
        if (!plat::writePng(options["--png-out"], rgb.data(), width, height, &error)) {
            std::cerr << "replay: " << error << '\n';
            ok = false;
        }
    }
    if (!ok) std::cerr << "replay: some output could not be written\n";
    return run.status;
}
