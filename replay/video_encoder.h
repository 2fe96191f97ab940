#pragma once
// A run's pictures and sound encoded into a WebM or MP4 file by ffmpeg: raw
// frames go to its standard input, raw 16-bit samples to a second pipe, and
// ffmpeg is started with an argument vector (no shell), the file named to
// it as file:NAME so that no name is taken for an option or a protocol.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

class VideoEncoder {
public:
    VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    // Stops an encoding never finished: ffmpeg sees its input end early.
    ~VideoEncoder();

    // Why `path` cannot be a video ("" when it can): it must end in .webm or .mp4.
    static std::string nameProblem(const std::string& path);
    // Whether an ffmpeg executable is on the PATH.
    static bool ffmpegFound();

    // The arguments ffmpeg is run with for `path` (after nameProblem() found none).
    static std::vector<std::string> ffmpegArguments(const std::string& path, int width, int height, int framesPerSecond,
                                                    int sampleRate);

    // Starts ffmpeg for a width x height video of 0x00RRGGBB frames and mono
    // 16-bit sound. False with `message` set when it cannot be started.
    bool start(const std::string& path, int width, int height, int framesPerSecond, int sampleRate,
               std::string& message);
    // One frame of width x height pixels, rows one after the other.
    void frame(const std::uint32_t* pixels);
    void sound(const std::int16_t* samples, std::size_t count);
    // Ends the input and waits for ffmpeg; false with `message` set when the
    // video is incomplete (ffmpeg failed, or stopped reading).
    bool finish(std::string& message);

private:
    struct Pipe {
        int fd = -1;
        std::vector<std::uint8_t> pending;
        std::size_t sent = 0;
        std::size_t waiting() const { return pending.size() - sent; }
    };
    // Writes to both pipes until `target` has no more than `keep` bytes waiting.
    void drain(Pipe& target, std::size_t keep);
    void fail(const std::string& why);
    void closePipes();

    Pipe video_, audio_;
    std::size_t frameBytes_ = 0;
    pid_t child_ = -1;
    std::string error_;
};

}  // namespace replay
