// build/replay PROGRAM [--keys SCRIPT | --keys-file FILE] [--until UNITS] [OUTPUTS]
// build/replay PROGRAM --record FILE [--speed PERCENT] [OUTPUTS]
// build/replay PROGRAM --watch [--keys SCRIPT | --keys-file FILE] [--until UNITS] [--record NEW] [--speed PERCENT]
// build/replay PROGRAM --resume FILE [--record NEW] [--speed PERCENT] [OUTPUTS]
// build/replay --help | --version
//   OUTPUTS: [--text-out FILE] [--attr-out FILE] [--pixels-out FILE] [--png-out FILE] [--sound-out FILE]
//            [--strings-out FILE] [--flash-report FILE [--calm]]
//            [--wav-out FILE] [--video-out FILE.webm|FILE.mp4] [--look sharp|crt]
//
// Runs a program from its start on the headless backend with a key script and
// writes what a user would have seen; or runs it live and records the session
// as a key script; or shows a key script's run in a window at real speed (F11
// takes over: the run goes on live and is recorded); or fast-forwards through
// a recording and goes on live, recording the rest. The
// exit status is the program's exit code, 124 when a replay stopped waiting
// for keys or at the time limit, 2 for a bad command line (nothing is run
// then), 3 when an output (or the recording) could not be written, whatever
// the program's exit code (also when --video-out finds no ffmpeg: nothing is
// run then), and 1 for --watch without a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/launcher/launcher.h"
#include "platform/output/png_writer.h"
#include "platform/output/render.h"
#include "platform/posix/host_signals.h"
#include "platform/present/calm_filter.h"
#include "platform/present/flash_meter.h"
#include "platform/screen/drawn_strings.h"
#include "platform/session/session_backend.h"
#include "platform/time/timing.h"
#include "replay/help_text.h"
#include "replay/media.h"
#include "replay/replay_core.h"
#include "replay/video_encoder.h"

// The icons of the programs' windows, when the tool carries them
// (replay/window_icons.cpp.in; the tool that draws them has none).
const std::uint32_t* replayWindowIconOf(std::string_view program) __attribute__((weak));

namespace {

// The icon for `program`'s window: its own, or none.
const std::uint32_t* windowIconOf(const std::string& program) {
    return replayWindowIconOf != nullptr ? replayWindowIconOf(program) : nullptr;
}

// Statuses of the tool's own (otherwise it ends with the program's exit code).
constexpr int kBadCommandLine = 2;
constexpr int kOutputLost = 3;
// A live run that found no display where it needs one (a watch's window).
constexpr int kNoDisplay = 1;

// A key script's file is read whole; no session comes near this size.
constexpr std::size_t kLargestKeyFile = 16 * 1024 * 1024;

// The tool's name as it was invoked (build/replay: "replay"; installed: "skylaro-replay").
std::string gName = "replay";

// The pace of a live run (--speed); a replay takes no real time.
plat::PlayerSettings gSettings;

// The --help text with the tool's own name in it.
std::string helpText() {
    std::string text = replay::kHelpText;
    for (std::size_t at; (at = text.find("@NAME@")) != std::string::npos;) text.replace(at, 6, gName);
    return text;
}

int usage(const std::string& message) {
    std::cerr << gName << ": " << message << "\n" << gName << " --help tells how to use it\n";
    return kBadCommandLine;
}

// Files made by the tool get what the umask leaves of rw-rw-rw-, as any
// program's new files do.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

const std::set<std::string> kOutputs = {"--text-out",  "--attr-out",    "--pixels-out",   "--png-out",
                                        "--sound-out", "--strings-out", "--flash-report", "--wav-out"};
// Outputs of a replay only: a recording or a watched run has no virtual
// clock to make sound and pictures by.
const std::set<std::string> kMediaOutputs = {"--wav-out", "--video-out"};

// An output file of the tool: opened before the program runs and written as
// the run goes (the sound log) or at its end. The first failure, from the
// open to the close, is kept with its reason; later writes are dropped. A
// stream buffer, so the sound log can go through std::ostream.
class OutputFile : public std::streambuf {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override {
        if (file_) std::fclose(file_);
    }

    bool open(const std::string& path) {
        path_ = path;
        // Without blocking: a FIFO that no one reads fails at once (ENXIO)
        // rather than holding the run up before it starts.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            fail();
            return false;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            fail();
            ::close(fd);
        }
        return file_ != nullptr;
    }

    void write(const void* data, std::size_t size) {
        if (file_ && error_.empty() && std::fwrite(data, 1, size, file_) != size) fail();
    }

    // Writes `data` over the start of the file, where it can be sought back
    // to (not on a pipe, which keeps what went first).
    void rewriteStart(const std::vector<std::uint8_t>& data) {
        if (!file_ || !error_.empty() || std::fseek(file_, 0, SEEK_SET) != 0) return;
        write(data.data(), data.size());
        if (std::fseek(file_, 0, SEEK_END) != 0) fail();
    }

    // Writes `pixels` as a PNG image.
    void writePng(const std::vector<std::uint32_t>& pixels, int width, int height) {
        if (!file_ || !error_.empty()) return;
        std::string message;
        errno = 0;
        if (!plat::writePng(file_, pixels.data(), width, height, &message)) {
            if (errno != 0) message = std::strerror(errno);
            error_ = "cannot write " + path_ + ": " + message;
        }
    }

    // Flushes and closes the file; false when anything written was lost.
    bool close() {
        if (!file_) return error_.empty();
        if (error_.empty() && (std::fflush(file_) != 0 || std::ferror(file_))) fail();
        if (std::fclose(file_) != 0 && error_.empty()) fail();
        file_ = nullptr;
        return error_.empty();
    }

    // Why the file is incomplete ("" while it is not).
    const std::string& error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            write(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        write(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    void fail() {
        if (!error_.empty()) return;
        error_ = "cannot write " + path_ + ": " +
                 (errno == ENXIO ? std::string("a FIFO that no one reads") : std::strerror(errno));
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

// The outputs of the command line.
class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Creates the files; one that cannot be created is reported by finish()
    // or close() with the others, which are written all the same.
    void open(const std::map<std::string, std::string>& options) {
        for (const auto& [option, path] : options) {
            if (!kOutputs.count(option)) continue;
            auto& file = files_[option];
            file = std::make_unique<OutputFile>();
            file->open(path);
        }
        if (auto* file = find("--sound-out")) sound_.rdbuf(file);
    }

    // Writes `text` to the output of `option`, if asked for.
    void write(const std::string& option, const std::string& text) {
        if (auto* file = find(option)) file->write(text.data(), text.size());
    }

    // Where the sound log goes as the run goes: its file, or nowhere rather
    // than piling up in memory.
    std::ostream& sound() { return sound_; }

    // Writes the final state to the outputs asked for and closes them all.
    // Returns a message for each output that is incomplete (none: all written).
    std::vector<std::string> finish(const replay::Run& run) {
        auto write = [&](const char* option, const auto& data) {
            if (auto* file = find(option)) file->write(data.data(), data.size());
        };
        write("--text-out", run.text);
        write("--attr-out", run.attributes);
        write("--pixels-out", run.pixels);
        write("--strings-out", plat::visibleStringsDump(run.screen));
        if (auto* file = find("--png-out")) {
            std::vector<std::uint32_t> rgb;
            int width = 0, height = 0;
            plat::renderScreen(run.screen, true, rgb, width, height);
            file->writePng(rgb, width, height);
        }
        return close();
    }

    OutputFile* find(const std::string& option) {
        const auto it = files_.find(option);
        return it == files_.end() ? nullptr : it->second.get();
    }

    // Closes the outputs as they are (after a run that did not finish).
    std::vector<std::string> close() {
        sound_.flush();
        std::vector<std::string> errors;
        for (auto& [option, file] : files_) {
            if (!file->close()) errors.push_back(file->error());
        }
        return errors;
    }

private:
    std::map<std::string, std::unique_ptr<OutputFile>> files_;
    std::ostream sound_{nullptr};
};

// A window presents at most once a display refresh, 60 times a second.
constexpr std::uint64_t kFrameIntervalUnits =
    static_cast<std::uint64_t>(1'000'000.0 / 60 / plat::kDelayUnitMicroseconds);

// The pictures a window would present of a run, measured for flashes and
// recolourings; with `calm`, as calm presenting would show them.
class FramesMeasured {
public:
    explicit FramesMeasured(bool calm) : calm_(calm) {}

    void frame(std::uint64_t time, const plat::Screen& screen) {
        const auto micros = static_cast<std::uint64_t>(static_cast<double>(time) * plat::kDelayUnitMicroseconds);
        const plat::Screen& shown = calm_ ? filter_.filter(screen, micros) : screen;
        int width = 0, height = 0;
        plat::renderScreen(shown, true, pixels_, width, height);
        meter_.frame(micros, pixels_, width, height);
    }

    std::string report() const {
        const plat::present::FlashReport r = meter_.report();
        std::ostringstream out;
        out << "frames " << r.frames << '\n'
            << "seconds " << r.seconds << '\n'
            << "most flashes in a second " << r.mostFlashesInASecond << '\n'
            << "most recolourings in a second " << r.mostRecoloursInASecond << '\n'
            << "flash transitions " << r.transitions << '\n'
            << "recolourings " << r.recolourings << '\n';
        return out.str();
    }

private:
    bool calm_;
    plat::present::CalmFilter filter_;
    plat::present::FlashMeter meter_;
    std::vector<std::uint32_t> pixels_;
};

// Reads a key script's file: a regular file of at most kLargestKeyFile
// bytes. False, with a message, for anything else.
bool readKeyFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << gName << ": cannot read " << path << ": " << std::strerror(errno) << '\n';
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        std::cerr << gName << ": " << path << " is not a regular file; a key script is read from one\n";
        ok = false;
    }
    const auto tooLarge = [&] {
        std::cerr << gName << ": " << path << " is larger than " << kLargestKeyFile / (1024 * 1024)
                  << " MiB, far more than any key script\n";
        return false;
    };
    if (ok && static_cast<std::uint64_t>(info.st_size) > kLargestKeyFile) ok = tooLarge();
    // Read to its end even if it grows meanwhile, but never past the limit.
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::cerr << gName << ": cannot read " << path << ": " << std::strerror(errno) << '\n';
            ok = false;
        } else if (n == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(n) > kLargestKeyFile) {
            ok = tooLarge();
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

// The key script of the command line: --keys, or the file of --keys-file.
bool readScript(std::map<std::string, std::string>& options, plat::KeyScript& script) {
    std::string keys;
    if (options.count("--keys-file")) {
        std::string text;
        if (!readKeyFile(options["--keys-file"], text)) return false;
        keys = plat::scriptFromFileText(text);
    } else if (options.count("--keys")) {
        keys = options["--keys"];
    }
    try {
        script = plat::parseKeyScript(keys);
    } catch (const plat::KeyScriptError& e) {
        std::cerr << gName << ": " << e.what() << '\n';
        return false;
    }
    return true;
}

// Whether two of the files named on the command line are one and the same
// (the second would mangle the first); names the pair in `message`. A
// character device such as /dev/null may take any number of outputs.
bool sameFileTwice(const std::map<std::string, std::string>& options, std::string& message) {
    struct Named {
        std::string option;
        std::string identity;
    };
    std::vector<Named> named;
    for (const auto& [option, path] : options) {
        if (!kOutputs.count(option) && option != "--record" && option != "--keys-file") continue;
        struct stat info {};
        std::string identity;
        if (::stat(path.c_str(), &info) == 0) {
            if (S_ISCHR(info.st_mode)) continue;
            identity = "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
        } else {
            std::error_code ec;
            identity = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
            if (ec) identity = path;
        }
        for (const auto& other : named) {
            if (other.identity == identity) {
                message = other.option + " and " + option + " name the same file, " + path;
                return true;
            }
        }
        named.push_back({option, identity});
    }
    return false;
}

// A recording's file: claimed under a temporary name in the target's folder
// before the program starts, renamed to its name when the session is over,
// and never put over an existing file.
class RecordingFile {
public:
    RecordingFile() = default;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;
    // A file claimed for a recording that was never completed goes away again.
    ~RecordingFile() {
        if (fd_ < 0) return;
        ::close(fd_);
        discard();
    }

    enum class Claim { Taken, Exists, Unwritable };

    // Claims a temporary name for `path`; says why not, with a message, when
    // `path` exists or the folder cannot be written.
    Claim claim(const std::string& path) {
        path_ = path;
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
            std::cerr << gName << ": " << path << " exists; a recording never writes over a file\n";
            return Claim::Exists;
        }
        const std::filesystem::path target(path);
        const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
        temp_ = (dir / ("." + target.filename().string() + ".recording-XXXXXX")).string();
        fd_ = mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            std::cerr << gName << ": cannot write a recording in " << dir.string() << ": " << std::strerror(errno)
                      << '\n';
            return Claim::Unwritable;
        }
        // A process ended by a signal leaves no half-made recording behind.
        plat::HostSignals::removeOnSignalEnd(temp_.c_str());
        ::fchmod(fd_, newFileMode());
        return Claim::Taken;
    }

    // Writes the recording and puts it in place; false with `message` set
    // when that fails. A recording that could not be written whole is
    // removed; a whole one that cannot take its name stays under the
    // temporary one, which the message names.
    bool finish(const std::string& text, std::string& message) {
        bool ok = writeAll(text) && fsync(fd_) == 0;
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
        if (!ok) {
            message = "cannot write the recording " + path_ + ": " + std::strerror(errno);
            discard();
            return false;
        }
        if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
            plat::HostSignals::removeOnSignalEnd(nullptr);
            return true;
        }
        // A file system without renameat2: a hard link is just as careful.
        if (errno == EINVAL || errno == ENOSYS) {
            if (::link(temp_.c_str(), path_.c_str()) == 0) {
                discard();
                return true;
            }
        }
        // Complete, only not under its name: it stays where it is.
        plat::HostSignals::removeOnSignalEnd(nullptr);
        message = (errno == EEXIST ? path_ + " appeared meanwhile"
                                   : "cannot name it " + path_ + ": " + std::strerror(errno)) +
                  "; the recording is in " + temp_;
        return false;
    }

    const std::string& path() const { return path_; }

private:
    void discard() {
        plat::HostSignals::removeOnSignalEnd(nullptr);
        ::unlink(temp_.c_str());
    }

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

// What a live session left to say: an error of the program, a note, where
// it was recorded (`recordedIn`, empty when it was not) or why not, and the
// outputs that could not be written.
void tellAfterSession(const std::string& program, const std::string& error, const std::string& note,
                      const std::string& recordedIn, const std::string& fileError,
                      const std::vector<std::string>& outputErrors) {
    if (!error.empty()) std::cerr << gName << ": " << program << ": " << error << '\n';
    if (!note.empty()) std::cerr << gName << ": note: " << note << '\n';
    if (!recordedIn.empty()) {
        std::cerr << gName << ": session recorded in " << recordedIn << '\n';
    } else if (!fileError.empty()) {
        std::cerr << gName << ": " << fileError << '\n';
    }
    for (const auto& message : outputErrors) std::cerr << gName << ": " << message << '\n';
}

int record(const std::string& program, const replay::ProgramFactory& factory,
           std::map<std::string, std::string>& options, Outputs& outputs) {
    RecordingFile file;
    switch (file.claim(options["--record"])) {
        case RecordingFile::Claim::Taken:
            break;
        case RecordingFile::Claim::Exists:
        case RecordingFile::Claim::Unwritable:
            return kBadCommandLine;
    }
    outputs.open(options);
    std::string error, fileError, note;
    std::vector<std::string> outputErrors;
    bool recorded = false;
    const auto status = plat::runOnHost(
        program, plat::HostChoice::WindowOrTerminal,
        [&](plat::Backend& host) {
            plat::SessionBackend recorder(host);
            recorder.setSoundLog(&outputs.sound());
            replay::Run run;
            try {
                run = replay::runOnBackend(recorder, factory);
            } catch (const std::exception& e) {
                error = e.what();  // the session so far is still recorded
                run.status = plat::kHostErrorExitCode;
            }
            std::ostringstream text;
            text << "# " << program << ", recorded live; the exit code was " << run.status << ".\n"
                 << "# Replay: " << gName << " " << program << " --keys-file FILE\n"
                 << recorder.script();
            recorded = file.finish(text.str(), fileError);
            if (recorder.graphicsRefused())
                note = "the program had no graphics here; a replay has them, so it will not show the same";
            outputErrors = error.empty() ? outputs.finish(run) : outputs.close();
            return run.status;
        },
        gSettings, windowIconOf(program));
    // Messages only now, with the terminal back in order.
    tellAfterSession(program, error, note, recorded ? file.path() : std::string(), fileError, outputErrors);
    if (!status) return kNoDisplay;
    return recorded && outputErrors.empty() ? *status : kOutputLost;
}

// Where a session going on from a script is recorded: FILE of --record, or
// the first free PROGRAM-001.keys, PROGRAM-002.keys, ... here. Claimed before
// the program runs; false (with a message) when it cannot be.
bool claimContinuation(const std::string& program, std::map<std::string, std::string>& options, RecordingFile& file,
                       int& status) {
    const bool named = options.count("--record") != 0;
    std::string path = named ? options["--record"] : "";
    for (int n = 1; path.empty() && n <= 999; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%03d.keys", program.c_str(), n);
        std::error_code ec;
        if (std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::not_found) path = name;
    }
    if (path.empty()) {
        std::cerr << gName << ": " << program << "-001.keys to " << program
                  << "-999.keys all exist; name one with --record\n";
        status = kOutputLost;
        return false;
    }
    switch (file.claim(path)) {
        case RecordingFile::Claim::Taken:
            return true;
        case RecordingFile::Claim::Exists:
            status = kBadCommandLine;
            return false;
        case RecordingFile::Claim::Unwritable:
            // A name given is a bad argument; the folder here, for a name of
            // the tool's own, is a recording that cannot be written.
            status = named ? kBadCommandLine : kOutputLost;
            return false;
    }
    return false;
}

// A session that begins with `start`'s keys, caught up (--resume) or watched
// (--watch), and is recorded from there on. A watched run is written only
// when the viewer took it over.
int continueSession(const std::string& program, const replay::ProgramFactory& factory,
                    std::map<std::string, std::string>& options, const plat::KeyScript& start,
                    plat::SessionBackend::Phase how, std::optional<std::uint64_t> until, const std::string& origin) {
    const bool watching = how == plat::SessionBackend::Phase::Watching;
    RecordingFile file;
    int refused = 0;
    if (!claimContinuation(program, options, file, refused)) return refused;
    Outputs outputs;
    if (!watching) outputs.open(options);
    std::string error, fileError, note;
    std::vector<std::string> outputErrors;
    bool recorded = false, takenOver = false;
    // A watch in a terminal only for someone at one; else the window or nothing.
    const auto choice = !watching || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
                            ? plat::HostChoice::WindowOrTerminal
                            : plat::HostChoice::WindowOnly;
    const auto status = plat::runOnHost(
        program, choice,
        [&](plat::Backend& host) {
            plat::SessionBackend session(host, start, how, until);
            session.setViewerKeysEnd(true);
            session.setSoundLog(&outputs.sound());
            replay::Run run;
            try {
                run = replay::runOnBackend(session, factory);
            } catch (const std::exception& e) {
                error = e.what();  // the session so far is still recorded
                run.status = plat::kHostErrorExitCode;
            }
            takenOver = session.phase() == plat::SessionBackend::Phase::Live;
            if (!watching || takenOver) {
                std::ostringstream text;
                text << "# " << program << ", " << origin << " and recorded live; the exit code was " << run.status
                     << ".\n"
                     << "# Replay: " << gName << " " << program << " --keys-file FILE\n"
                     << session.script();
                recorded = file.finish(text.str(), fileError);
            }
            if (session.graphicsRefused())
                note = "the program had no graphics here; a replay has them, so it will not show the same";
            if (!watching) outputErrors = error.empty() ? outputs.finish(run) : outputs.close();
            return run.status;
        },
        gSettings, windowIconOf(program));
    // Messages only now, with the terminal back in order.
    tellAfterSession(program, error, note, recorded ? file.path() : std::string(), fileError, outputErrors);
    if (!status) {
        std::cerr << gName << ": --watch needs a display, and " << plat::displayTrouble() << '\n';
        return kNoDisplay;
    }
    if (!fileError.empty() || !outputErrors.empty()) return kOutputLost;
    return *status;
}

int watch(const std::string& program, const replay::ProgramFactory& factory,
          std::map<std::string, std::string>& options, const plat::KeyScript& script,
          std::optional<std::uint64_t> until) {
    // The watch ends where a replay of the script stops.
    const std::uint64_t limit = plat::HeadlessBackend(script.keys, until).limit();
    return continueSession(program, factory, options, script, plat::SessionBackend::Phase::Watching, limit, "watched");
}

// Fast-forwards through the recording FILE and goes on live from where it
// ended; the extended recording goes to a new file, never over FILE.
int resume(const std::string& program, const replay::ProgramFactory& factory,
           std::map<std::string, std::string>& options, const plat::KeyScript& recording) {
    const std::string& from = options["--resume"];
    std::error_code ec;
    if (options.count("--record") && std::filesystem::equivalent(from, options["--record"], ec)) {
        return usage("--record names the recording being resumed; the rest goes to a new file");
    }
    const plat::KeyScript script = plat::withoutEnding(recording);
    return continueSession(program, factory, options, script, plat::SessionBackend::Phase::CatchingUp, {},
                           "resumed from " + from);
}

// A WAV header for `samples` mono 16-bit samples at the sound track's rate.
std::vector<std::uint8_t> wavHeader(std::uint64_t samples) {
    const std::uint64_t bytes = samples * 2;
    const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu - 36));
    std::vector<std::uint8_t> h;
    auto text = [&](const char* s) { h.insert(h.end(), s, s + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        h.push_back(static_cast<std::uint8_t>(v & 0xFF));
        h.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(replay::kAudioRate);
    u32(replay::kAudioRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data);
    return h;
}

// Samples as little-endian 16-bit bytes.
void writeSamples(OutputFile& file, const std::int16_t* samples, std::size_t count) {
    std::vector<std::uint8_t> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    file.write(bytes.data(), bytes.size());
}

// A replay with its outputs, the sound track and the video among them.
int replayWithMedia(const replay::ProgramFactory& factory, const plat::KeyScript& script,
                    std::optional<std::uint64_t> until, std::map<std::string, std::string>& options,
                    plat::present::Look look, Outputs& outputs, FramesMeasured* measured) {
    std::vector<replay::SoundTrack*> tracks;
    OutputFile* wav = outputs.find("--wav-out");
    std::unique_ptr<replay::SoundTrack> wavTrack;
    std::uint64_t wavSamples = 0;
    if (wav) {
        // Sizes as unknown until the end, which a pipe never gets to change.
        wav->write(wavHeader(0xFFFFFFFFu).data(), 44);
        wavTrack = std::make_unique<replay::SoundTrack>([&](const std::int16_t* samples, std::size_t count) {
            writeSamples(*wav, samples, count);
            wavSamples += count;
        });
        tracks.push_back(wavTrack.get());
    }
    replay::VideoEncoder video;
    std::unique_ptr<replay::SoundTrack> videoTrack;
    std::unique_ptr<replay::FrameRecorder> frames;
    std::vector<std::string> errors;
    if (options.count("--video-out")) {
        std::string message;
        if (video.start(options["--video-out"], replay::kVideoWidth, replay::kVideoHeight,
                        replay::kVideoFramesPerSecond, replay::kAudioRate, message)) {
            videoTrack = std::make_unique<replay::SoundTrack>(
                [&](const std::int16_t* samples, std::size_t count) { video.sound(samples, count); });
            frames = std::make_unique<replay::FrameRecorder>(
                replay::kVideoWidth, replay::kVideoHeight, look,
                [&](const plat::present::Surface& picture) { video.frame(picture.pixels); });
            tracks.push_back(videoTrack.get());
        } else {
            errors.push_back(message);
        }
    }

    const replay::Run run = replay::runWithMedia(
        factory, script, until, &outputs.sound(),
        measured ? [&](std::uint64_t time, const plat::Screen& screen) { measured->frame(time, screen); }
                 : plat::HeadlessBackend::FrameHook{},
        kFrameIntervalUnits, tracks, frames.get());
    if (measured) outputs.write("--flash-report", measured->report());
    if (wavTrack) {
        wavTrack->finish(replay::sampleAt(run.clock));
        wav->rewriteStart(wavHeader(wavSamples));
    }
    if (frames) {
        frames->finish(run.screen, run.clock);
        videoTrack->finish(frames->frames() * replay::kAudioPerFrame);
        std::string message;
        if (!video.finish(message))
            errors.push_back("cannot make the video " + options["--video-out"] + ": " + message);
    }
    for (const auto& message : outputs.finish(run)) errors.push_back(message);
    for (const auto& message : errors) std::cerr << gName << ": " << message << '\n';
    if (!errors.empty()) return kOutputLost;
    return run.status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && argv[0] && *argv[0]) gName = std::filesystem::path(argv[0]).filename().string();
    if (argc < 2) return usage("no program named");
    const std::string first = argv[1];
    if (first == "--help") {
        std::cout << helpText();
        return 0;
    }
    if (first == "--version") {
        std::cout << gName << " " << replay::kVersion << '\n';
        return 0;
    }
    if (first.rfind("--", 0) == 0) return usage("the program comes first, before " + first);
    const std::string& program = first;
    std::map<std::string, std::string> options;
    static const std::set<std::string> kWithValue = {"--keys",   "--keys-file", "--until",     "--record",
                                                     "--resume", "--speed",     "--video-out", "--look"};
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "--version") return usage(option + " goes alone, with no program");
        if (options.count(option)) return usage(option + " is given twice");
        if (option == "--watch" || option == "--calm") {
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
    const bool watching = options.count("--watch") > 0;
    const bool resuming = options.count("--resume") > 0;
    // With --watch and --resume, --record names where the rest of the session goes.
    const bool recording = options.count("--record") > 0 && !watching && !resuming;
    if (watching && resuming) return usage("--watch and --resume go one at a time");
    if (resuming) {
        for (const char* scripted : {"--keys", "--keys-file", "--until"}) {
            if (options.count(scripted))
                return usage(std::string(scripted) + " does not go with --resume: its keys are the recording's");
        }
        options["--keys-file"] = options["--resume"];
    }
    if (options.count("--calm") && !options.count("--flash-report"))
        return usage("--calm goes with --flash-report: it changes only what a window would present");
    if ((recording || resuming) && options.count("--flash-report"))
        return usage("--flash-report does not go with a live session; replay its recording for it");
    if (recording) {
        for (const char* scripted : {"--keys", "--keys-file", "--until"}) {
            if (options.count(scripted))
                return usage(std::string(scripted) + " does not go with --record: its keys are typed");
        }
        const std::filesystem::path target(options["--record"]);
        const std::string leaf = target.filename().string();
        if (leaf.empty() || leaf == "." || leaf == "..")
            return usage("--record needs the name of a file to make, not \"" + target.string() + "\"");
        for (const auto& output : kMediaOutputs) {
            if (options.count(output)) return usage(output + " does not go with --record; replay the recording for it");
        }
    }
    if (watching) {
        if (options.count("--video-out")) return usage("--video-out does not go with --watch");
        for (const auto& output : kOutputs) {
            if (options.count(output))
                return usage(output + " does not go with --watch; replay the script for outputs");
        }
    }
    for (const auto& [option, path] : options) {
        if (kOutputs.count(option) && path.empty()) return usage(option + " needs the name of a file");
    }
    if (std::string message; sameFileTwice(options, message)) return usage(message);

    // The pace of a live run: the recording's stamps are in delay units, so
    // it replays the same whatever the pace it was made at.
    if (options.count("--speed")) {
        if (!recording && !watching && !resuming)
            return usage("--speed goes with --record, --watch or --resume; a replay takes no time");
        const std::array<std::string_view, 2> speed = {"--speed", options["--speed"]};
        const plat::CommandLine line = plat::parseCommandLine(speed);
        if (line.action == plat::CommandLine::Action::Bad) return usage(line.error);
        gSettings = line.settings;
    }

    plat::KeyScript script;
    if (!recording && !readScript(options, script)) return kBadCommandLine;
    std::optional<std::uint64_t> until;
    if (options.count("--until")) {
        const std::string& text = options["--until"];
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) return usage("--until takes a whole number");
        until = value;
    }
    if (watching) return watch(program, *factory, options, script, until);
    if (resuming) return resume(program, *factory, options, script);

    plat::present::Look look = plat::present::Look::Sharp;
    if (options.count("--look") && !plat::present::parseLook(options["--look"], look))
        return usage("--look takes sharp or crt");
    if (options.count("--video-out")) {
        const std::string problem = replay::VideoEncoder::nameProblem(options["--video-out"]);
        if (!problem.empty()) return usage(problem);
        if (!replay::VideoEncoder::ffmpegFound()) {
            std::cerr << gName
                      << ": --video-out needs ffmpeg, which is not on the PATH (Debian: apt-get install "
                         "ffmpeg); nothing was run\n";
            return kOutputLost;
        }
    }

    Outputs outputs;
    if (recording) return record(program, *factory, options, outputs);
    outputs.open(options);
    FramesMeasured frames(options.count("--calm") > 0);
    const bool measuring = options.count("--flash-report") > 0;
    return replayWithMedia(*factory, script, until, options, look, outputs, measuring ? &frames : nullptr);
}
