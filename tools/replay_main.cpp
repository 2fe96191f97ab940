// build/replay PROGRAM [--keys SCRIPT | --keys-file FILE] [--until UNITS] [OUTPUTS]
// build/replay PROGRAM --record FILE [OUTPUTS]
// build/replay PROGRAM --watch [--keys SCRIPT | --keys-file FILE] [--until UNITS]
//   OUTPUTS: [--text-out FILE] [--attr-out FILE] [--pixels-out FILE] [--png-out FILE] [--sound-out FILE]
//
// Runs a program from its start on the headless backend with a key script and
// writes what a user would have seen; or runs it live and records the session
// as a key script; or shows a key script's run in a window at real speed. The
// exit status is the program's exit code, 124 when a replay stopped waiting
// for keys or at the time limit, 2 for a bad command line (nothing is run
// then) and 1 for --watch without a display.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/headless/key_script.h"
#include "platform/launcher/launcher.h"
#include "platform/png_writer.h"
#include "platform/render.h"
#include "tools/recording_backend.h"
#include "tools/replay_core.h"
#include "tools/watching_backend.h"

namespace {

int usage(const std::string& message) {
    std::cerr
        << "replay: " << message << "\n"
        << "usage: replay PROGRAM [--keys SCRIPT | --keys-file FILE] [--until UNITS] [OUTPUTS]\n"
        << "       replay PROGRAM --record FILE [OUTPUTS]\n"
        << "       replay PROGRAM --watch [--keys SCRIPT | --keys-file FILE] [--until UNITS]\n"
        << "OUTPUTS: [--text-out FILE] [--attr-out FILE] [--pixels-out FILE] [--png-out FILE] [--sound-out FILE]\n"
        << "programs:";
    for (const auto& name : replay::programNames()) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
}

const std::set<std::string> kOutputs = {"--text-out", "--attr-out", "--pixels-out", "--png-out", "--sound-out"};

bool writeFile(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Writes the outputs asked for (but the sound log, streamed as the run goes).
bool writeOutputs(std::map<std::string, std::string>& options, const replay::Run& run) {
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
    return ok;
}

// The key script of the command line: --keys, or the file of --keys-file.
bool readScript(std::map<std::string, std::string>& options, std::string& keys) {
    if (options.count("--keys-file")) {
        std::ifstream in(options["--keys-file"], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::cerr << "replay: cannot read " << options["--keys-file"] << '\n';
            return false;
        }
        keys = plat::scriptFromFileText(text.str());
    } else if (options.count("--keys")) {
        keys = options["--keys"];
    }
    try {
        plat::parseKeyScript(keys);
    } catch (const plat::KeyScriptError& e) {
        std::cerr << "replay: " << e.what() << '\n';
        return false;
    }
    return true;
}

// A recording's file: claimed under a temporary name in the target's folder
// before the program starts, renamed to its name when the session is over,
// and never put over an existing file.
class RecordingFile {
public:
    RecordingFile() = default;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;
    // A file claimed for a session that never ran goes away again.
    ~RecordingFile() {
        if (fd_ < 0) return;
        ::close(fd_);
        ::unlink(temp_.c_str());
    }

    // False, with a message, when `path` exists or the folder cannot be written.
    bool claim(const std::string& path) {
        path_ = path;
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
            std::cerr << "replay: " << path << " exists; a recording never writes over a file\n";
            return false;
        }
        const std::filesystem::path target(path);
        const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
        temp_ = (dir / ("." + target.filename().string() + ".recording-XXXXXX")).string();
        fd_ = mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            std::cerr << "replay: cannot write a recording in " << dir.string() << ": " << std::strerror(errno) << '\n';
            return false;
        }
        return true;
    }

    // Writes the recording and puts it in place; false with `message` set
    // when that fails (the recording then stays under its temporary name).
    bool finish(const std::string& text, std::string& message) {
        bool ok = writeAll(text) && fsync(fd_) == 0;
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
        if (!ok) {
            message = "cannot write the recording " + temp_ + ": " + std::strerror(errno);
            return false;
        }
        if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) return true;
        // A file system without renameat2: a hard link is just as careful.
        if (errno == EINVAL || errno == ENOSYS) {
            if (::link(temp_.c_str(), path_.c_str()) == 0) {
                ::unlink(temp_.c_str());
                return true;
            }
        }
        message = (errno == EEXIST ? path_ + " appeared meanwhile"
                                   : "cannot name it " + path_ + ": " + std::strerror(errno)) +
                  "; the recording is in " + temp_;
        return false;
    }

    const std::string& path() const { return path_; }

private:
    bool writeAll(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

int record(const std::string& program, const replay::ProgramFactory& factory,
           std::map<std::string, std::string>& options, std::ostream& sound) {
    RecordingFile file;
    if (!file.claim(options["--record"])) return 2;
    std::string error, fileError, note;
    bool recorded = false;
    const auto status = plat::runOnHost(program, plat::HostChoice::WindowOrTerminal, [&](plat::Backend& host) {
        replay::RecordingBackend recorder(host);
        recorder.setSoundLog(&sound);
        replay::Run run;
        try {
            run = replay::runOnBackend(recorder, factory);
        } catch (const std::exception& e) {
            error = e.what();  // the session so far is still recorded
            run.status = 1;
        }
        std::ostringstream text;
        text << "# " << program << ", recorded live; the exit code was " << run.status << ".\n"
             << "# Replay: build/replay " << program << " --keys-file FILE\n"
             << recorder.script();
        recorded = file.finish(text.str(), fileError);
        if (recorder.graphicsRefused())
            note = "the program had no graphics here; a replay has them, so it will not show the same";
        if (error.empty()) writeOutputs(options, run);
        return run.status;
    });
    // Messages only now, with the terminal back in order.
    if (!error.empty()) std::cerr << "replay: " << program << ": " << error << '\n';
    if (!note.empty()) std::cerr << "replay: note: " << note << '\n';
    if (recorded) {
        std::cerr << "replay: session recorded in " << file.path() << '\n';
    } else if (!fileError.empty()) {
        std::cerr << "replay: " << fileError << '\n';
    }
    return status.value_or(1);
}

int watch(const std::string& program, const replay::ProgramFactory& factory, const std::string& keys,
          std::optional<std::uint64_t> until) {
    const plat::KeyScript script = plat::parseKeyScript(keys);
    const auto status = plat::runOnHost(program, plat::HostChoice::WindowOnly, [&](plat::Backend& window) {
        replay::WatchingBackend watcher(window, script, until);
        return replay::runOnBackend(watcher, factory).status;
    });
    if (!status) {
        std::cerr << "replay: --watch needs a display, and there is none\n";
        return 1;
    }
    return *status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("no program named");
    const std::string program = argv[1];
    std::map<std::string, std::string> options;
    static const std::set<std::string> kWithValue = {"--keys", "--keys-file", "--until", "--record"};
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--watch") {
            options[option] = "";
            continue;
        }
        if (!kWithValue.count(option) && !kOutputs.count(option)) return usage("unknown option " + option);
        if (i + 1 >= argc) return usage(option + " needs a value");
        options[option] = argv[++i];
    }

    const replay::ProgramFactory* factory = replay::findProgram(program);
    if (!factory) return usage("unknown program " + program);
    if (options.count("--keys") && options.count("--keys-file"))
        return usage("--keys and --keys-file go one at a time");
    const bool recording = options.count("--record") > 0;
    const bool watching = options.count("--watch") > 0;
    if (recording && watching) return usage("--record and --watch go one at a time");
    if (recording) {
        for (const char* scripted : {"--keys", "--keys-file", "--until"}) {
            if (options.count(scripted))
                return usage(std::string(scripted) + " does not go with --record: its keys are typed");
        }
    }
    if (watching) {
        for (const auto& output : kOutputs) {
            if (options.count(output))
                return usage(output + " does not go with --watch; replay the script for outputs");
        }
    }

    std::string keys;
    if (!recording && !readScript(options, keys)) return 2;
    std::optional<std::uint64_t> until;
    if (options.count("--until")) {
        const std::string& text = options["--until"];
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) return usage("--until takes a whole number");
        until = value;
    }
    if (watching) return watch(program, *factory, keys, until);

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
    std::ostream& sound = soundFile.is_open() ? static_cast<std::ostream&>(soundFile) : discard;
    if (recording) return record(program, *factory, options, sound);

    const replay::Run run = replay::runWithSoundStream(*factory, keys, until, &sound);
    writeOutputs(options, run);
    return run.status;
}
