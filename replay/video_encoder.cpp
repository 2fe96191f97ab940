/*
 * Turns a run of pictures and sound into a video file by piping both, raw, to an ffmpeg child
 * process. start makes two pipes and spawns the child; frame and sound append bytes to a per-pipe
 * buffer, and drain, which both call, moves those buffers into the pipes without letting one input
 * starve the other. finish empties the buffers, closes the pipes so that ffmpeg sees the end of
 * its input, and collects its exit status. The first failure is kept in error_; it closes the
 * pipes and turns later frames and sounds into no-ops, and finish reports it.
 */
#include "replay/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace replay {
namespace {

constexpr int kAudioFd = 3;  // where ffmpeg reads the sound
// How much may wait in memory for ffmpeg to take it. It reads its inputs at
// its own pace, one alone at first (while it sets up), so the pictures may
// run ahead of the sound that is made with them by this many frames.
constexpr std::size_t kSoundBacklogBytes = 1 << 20;
// At 1280x720 a frame is 1280 * 720 * 4 = 3,686,400 bytes, so 30 of them hold about 110 MB.
constexpr std::size_t kBackloggedFrames = 30;

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char from a non-ASCII name can have.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A pipe end moved above the standard descriptors and fd 3, close-on-exec,
// so that the child's dup2 onto 0 and 3 never meets it there.
int movedUp(int fd) {
    if (fd > kAudioFd) return fd;
    // Takes the lowest free number from 4 up: a read end that came out as 3 may become 6. The old
    // descriptor is closed either way, so the caller owns only the result.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kAudioFd + 1);
    ::close(fd);
    return moved;
}

}  // namespace

// Returns an empty string when the name will do, else a message for the user. Case is ignored, so
// "clip.MP4" passes.
std::string VideoEncoder::nameProblem(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext != ".webm" && ext != ".mp4") return "--video-out makes .webm or .mp4 files, not " + path;
    if (std::filesystem::path(path).filename() == ext) return "--video-out needs a name before " + ext;
    return "";
}

bool VideoEncoder::ffmpegFound() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    // Walks the colon-separated list, where an empty entry means the current directory: "/a::/b"
    // tries /a/ffmpeg, ./ffmpeg and /b/ffmpeg.
    for (;;) {
        const std::size_t to = dirs.find(':', from);
        std::string dir = dirs.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (dir.empty()) dir = ".";
        if (::access((dir + "/ffmpeg").c_str(), X_OK) == 0) return true;
        if (to == std::string::npos) return false;
        from = to + 1;
    }
}

std::vector<std::string> VideoEncoder::ffmpegArguments(const std::string& path, int width, int height,
                                                       int framesPerSecond, int sampleRate) {
    // Order matters: options before an -i describe that input, and those after the last -i
    // describe the output. -nostdin keeps ffmpeg from reading picture bytes as key presses, and -y
    // replaces an existing file, as nobody could answer a question.
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // The pictures on standard input, the sound on fd 3. Both say what
        // they are, so ffmpeg need not read ahead in one to find out (which
        // would wait for the other to be written).
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "rawvideo", "-pix_fmt", "bgr0",
        "-video_size", std::to_string(width) + "x" + std::to_string(height), "-framerate",
        std::to_string(framesPerSecond), "-i", "pipe:0", "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "1024", "-f", "s16le", "-ar", std::to_string(sampleRate), "-ac", "1", "-i",
        "pipe:" + std::to_string(kAudioFd), "-map", "0:v", "-map", "1:a", "-pix_fmt", "yuv420p"};
    if (lowerExtension(path) == ".webm") {
        // For VP9, -crf sets a constant quality only together with a zero -b:v.
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                                 "-crf", "30", "-b:v", "0", "-c:a", "libopus", "-b:a", "96k", "-f", "webm"});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a", "128k",
                                 "-movflags", "+faststart", "-f", "mp4"});
    }
    // The file protocol takes the rest as a file name, whatever it looks like.
    args.push_back("file:" + path);
    return args;
}

bool VideoEncoder::start(const std::string& path, int width, int height, int framesPerSecond, int sampleRate,
                         std::string& message) {
    frameBytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    int videoPipe[2], audioPipe[2];
    // Close-on-exec matters for the write ends: if ffmpeg inherited them, it would hold its own
    // inputs open and never see them end.
    if (pipe2(videoPipe, O_CLOEXEC) != 0) {
        message = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(audioPipe, O_CLOEXEC) != 0) {
        message = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
        ::close(videoPipe[0]);
        ::close(videoPipe[1]);
        return false;
    }
    const int videoRead = movedUp(videoPipe[0]), audioRead = movedUp(audioPipe[0]);
    video_.fd = videoPipe[1];
    audio_.fd = audioPipe[1];

    const std::vector<std::string> args = ffmpegArguments(path, width, height, framesPerSecond, sampleRate);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // argv only points into the strings of args, so args must stay alive and unchanged until the
    // spawn.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, videoRead, 0);
    posix_spawn_file_actions_adddup2(&actions, audioRead, kAudioFd);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, and this process ignores SIGPIPE once an
    // encoder has started, so the child gets the default back.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int spawned = posix_spawnp(&child_, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(videoRead);
    ::close(audioRead);
    // posix_spawnp returns its error number instead of setting errno. The parent's read ends are
    // closed by now, since a write gives EPIPE only when no reader is left anywhere.
    if (spawned != 0) {
        child_ = -1;
        closePipes();
        message = std::string("cannot start ffmpeg: ") + std::strerror(spawned);
        return false;
    }
    // A reader that goes away shows as EPIPE on the write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Only the write ends become non-blocking; ffmpeg's read ends are separate open files and
    // still block as it expects.
    for (const int fd : {video_.fd, audio_.fd}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

VideoEncoder::~VideoEncoder() {
    // Must come before the wait: ffmpeg runs until its inputs end, so waiting with the pipes open
    // could hang. Bytes still buffered are dropped. After finish, child_ is -1 and there is
    // nothing to wait for.
    closePipes();
    if (child_ > 0) {
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Can be called repeatedly, as a closed pipe is marked by -1.
void VideoEncoder::closePipes() {
    for (Pipe* p : {&video_, &audio_}) {
        if (p->fd >= 0) ::close(p->fd);
        p->fd = -1;
        p->pending.clear();
        p->sent = 0;
    }
}

void VideoEncoder::fail(const std::string& why) {
    // Keeps the first reason, since later errors tend to follow from it.
    if (error_.empty()) error_ = why;
    closePipes();
}

// Returns with at most `keep` bytes of `target` unsent, or with error_ set. With 31 frames
// buffered, a full pipe and room for 30, it blocks until one frame's worth has gone.
void VideoEncoder::drain(Pipe& target, std::size_t keep) {
    // Whatever either pipe takes now, then waits while `target` holds too much.
    bool wait = false;
    while (error_.empty()) {
        pollfd fds[2];
        Pipe* pipes[2];
        nfds_t n = 0;
        // Both pipes are polled even when only one is over its limit: ffmpeg may be waiting for
        // the other input, and feeding just `target` could then block for ever.
        for (Pipe* p : {&video_, &audio_}) {
            if (p->waiting() == 0) continue;
            fds[n] = pollfd{p->fd, POLLOUT, 0};
            pipes[n++] = p;
        }
        if (n == 0) return;
        const int ready = ::poll(fds, n, wait ? -1 : 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            fail(std::string("waiting for ffmpeg: ") + std::strerror(errno));
            return;
        }
        // Neither pipe has room now. This is reached only with the zero timeout; from here on poll
        // blocks.
        if (ready == 0) {
            if (target.waiting() <= keep) return;
            wait = true;
            continue;
        }
        for (nfds_t i = 0; i < n; ++i) {
            // An error or hang-up also sets revents, and the write then fetches the actual errno.
            if (fds[i].revents == 0) continue;
            Pipe& p = *pipes[i];
            const ssize_t written = ::write(p.fd, p.pending.data() + p.sent, p.waiting());
            if (written < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                fail("ffmpeg stopped reading: " + std::string(std::strerror(errno)));
                return;
            }
            p.sent += static_cast<std::size_t>(written);
            // What was sent leaves the buffer once it is half of it.
            if (p.sent * 2 >= p.pending.size()) {
                p.pending.erase(p.pending.begin(), p.pending.begin() + static_cast<std::ptrdiff_t>(p.sent));
                p.sent = 0;
            }
        }
        if (wait && target.waiting() <= keep) return;
    }
}

// Takes width * height pixels and copies them, so the caller may reuse its array on return. May
// block while too many frames are waiting.
void VideoEncoder::frame(const std::uint32_t* pixels) {
    if (!error_.empty() || video_.fd < 0) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    video_.pending.insert(video_.pending.end(), bytes, bytes + frameBytes_);
    drain(video_, kBackloggedFrames * frameBytes_);
}

void VideoEncoder::sound(const std::int16_t* samples, std::size_t count) {
    if (!error_.empty() || audio_.fd < 0) return;
    // Little-endian 16-bit, as ffmpeg is told.
    for (std::size_t i = 0; i < count; ++i) {
        // Going through unsigned gives the same bytes on any host: -2 becomes 0xFFFE and is sent
        // as FE, FF.
        const auto v = static_cast<std::uint16_t>(samples[i]);
        audio_.pending.push_back(static_cast<std::uint8_t>(v & 0xFF));
        audio_.pending.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    drain(audio_, kSoundBacklogBytes);
}

bool VideoEncoder::finish(std::string& message) {
    if (child_ < 0) {
        message = error_.empty() ? "ffmpeg was not started" : error_;
        return false;
    }
    // Room for zero bytes means everything must go. The first call also feeds sound while it
    // waits; the second sends what sound is left. After a failure both return at once.
    drain(video_, 0);
    drain(audio_, 0);
    closePipes();
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child_, &status, 0)) < 0 && errno == EINTR) {
    }
    child_ = -1;
    // The exit status counts only if nothing failed earlier, so a write error is not replaced by
    // the exit code that came with it.
    if (error_.empty() && waited > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        error_ = WIFEXITED(status) ? "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status))
                                   : "ffmpeg ended by signal " + std::to_string(WTERMSIG(status));
    }
    message = error_;
    return error_.empty();
}

}  // namespace replay
