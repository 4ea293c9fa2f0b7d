// Video files through the FFmpeg command-line tools: ffprobe for the stream's
// shape, one ffmpeg decoding to raw RGBA frames on a pipe, one ffmpeg encoding
// raw RGBA frames from a pipe.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/child_process.h"
#include "host/picture.h"

struct VideoInfo {
    int width = 0;   // as decoded, after the stream's display rotation
    int height = 0;
    std::string rate;  // frame rate as ffmpeg writes it, e.g. "30000/1001"
    double fps = 0.0;
    long frames = 0;  // expected frame count; 0 when the file does not say
};

// False with a one-line reason when the file has no decodable video stream.
bool ProbeVideo(const std::string& path, VideoInfo* info, std::string* error);

class VideoReader {
public:
    bool Open(const std::string& path, const VideoInfo& info, std::string* error);
    // 1: a frame; 0: the end of the video; -1: the decoder failed (see error).
    int Read(Picture* frame, std::string* error);

private:
    std::string path_;
    VideoInfo info_;
    ChildProcess decoder_;
};

// The containers that keep a video's alpha, and the codec each gets:
// .mov ProRes 4444 (yuva444p10le), .webm VP9 (yuva420p), .mkv FFV1 (bgra).
constexpr const char* kVideoAlphaFormats = ".mov (ProRes 4444), .webm (VP9) or .mkv (FFV1)";
// The encoder options for an alpha-carrying video at `path`; false (and
// nothing added) when its container is none of those.
bool VideoAlphaCodec(const std::string& path, std::vector<std::string>* options);

class VideoWriter {
public:
    // Encodes to `path` in the container its extension names; the audio of
    // `audioSource`, if it has any, is copied along. With alpha the frames'
    // alpha goes into the file (VideoAlphaCodec).
    bool Open(const std::string& path, int width, int height, const std::string& rate, const std::string& audioSource,
              bool alpha, std::string* error);
    bool Write(const Picture& frame, std::string* error);
    // Ends the stream and waits for the encoder; false when it failed.
    bool Finish(std::string* error);

private:
    std::string path_;
    ChildProcess encoder_;
    bool open_ = false;
};
