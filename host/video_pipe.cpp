/*
 * Drives ffprobe and ffmpeg as child processes and trades text or headerless RGBA frames with them
 * over pipes. ProbeVideo fills a VideoInfo; its upright width and height then tell VideoReader how
 * many bytes make one frame, so the two must agree with what ffmpeg decodes. Reader and writer
 * each need Open before frames pass, and the writer needs Finish before its file is complete.
 * Failures return a one-line text in *error, built from the child's own last error line where it
 * printed one.
 */
#include "host/video_pipe.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Accepts a fraction or a plain number: "30000/1001" gives about 29.97 and "25" gives 25. A zero
// denominator, as in "0/0", yields 0.0 instead of a division, and ProbeVideo takes that as no
// usable rate.
double ParseRate(const std::string& rate) {
    size_t slash = rate.find('/');
    double numerator = std::atof(rate.substr(0, slash).c_str());
    double denominator = slash == std::string::npos ? 1.0 : std::atof(rate.substr(slash + 1).c_str());
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

// The whole text must parse, so ffprobe's "N/A" for an unknown value is turned down and cannot
// pass as zero.
bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

std::string Reason(const ChildProcess& child, const char* fallback) {
    std::string line = child.LastErrorLine();
    return line.empty() ? std::string(fallback) : line;
}

}  // namespace

bool ProbeVideo(const std::string& path, VideoInfo* info, std::string* error) {
    struct stat status;
    // stat comes before ffprobe is started, so a missing or unreachable path is reported with the
    // system's own reason from errno.
    if (stat(path.c_str(), &status) != 0) {
        *error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = "'" + path + "' is not a file";
        return false;
    }
    ChildProcess probe;
    if (!probe.Start({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,r_frame_rate,avg_frame_rate,nb_frames,duration:"
                      "stream_side_data=rotation:stream_tags=rotate:format=duration",
                      "-of", "default=noprint_wrappers=1", path},
                     false, true, error))
        return false;
    // The output is drained before Wait: a child blocked on a full pipe would never exit, and
    // waiting first could hang.
    std::string text = probe.ReadAll();
    if (probe.Wait() != 0) {
        *error = "'" + path + "' is not a readable video: " + Reason(probe, "ffprobe failed");
        return false;
    }
    std::string rate, averageRate, frames, duration;
    int width = 0, height = 0, rotation = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "width") width = std::atoi(value.c_str());
        if (key == "height") height = std::atoi(value.c_str());
        if (key == "r_frame_rate") rate = value;
        if (key == "avg_frame_rate") averageRate = value;
        if (key == "nb_frames" && IsNumber(value)) frames = value;
        // ffprobe prints the stream's entries before the container's, so keeping the first numeric
        // duration prefers the stream's and falls back to the container's when the stream says
        // "N/A".
        if (key == "duration" && IsNumber(value) && duration.empty()) duration = value;
        if (key == "rotation" || key == "TAG:rotate") rotation = std::atoi(value.c_str());
    }
    // ffprobe can succeed on a file with sound only; no width or height line arrives then and both
    // stay 0.
    if (width < 1 || height < 1) {
        *error = "'" + path + "' has no video stream";
        return false;
    }
    // ffmpeg turns the picture upright while decoding; a quarter turn swaps the sides.
    if (std::abs(rotation) % 180 == 90) std::swap(width, height);
    info->width = width;
    info->height = height;
    info->fps = ParseRate(rate);
    info->rate = rate;
    // Written as a negated range so that a NaN fails too. A rate such as "90000/1" is out of range
    // and gives way to the average rate, then to 30; fps and rate change together so they stay in
    // step.
    if (!(info->fps > 0.0 && info->fps < 1000.0)) {
        info->fps = ParseRate(averageRate);
        info->rate = averageRate;
    }
    if (!(info->fps > 0.0 && info->fps < 1000.0)) {
        info->fps = 30.0;
        info->rate = "30";
    }
    // A stated frame count wins; otherwise it is estimated, e.g. 10 s at 30000/1001 is 299.7 and
    // rounds to 300.
    info->frames = !frames.empty() ? std::atol(frames.c_str())
                   : !duration.empty() ? std::lround(std::atof(duration.c_str()) * info->fps)
                                       : 0;
    return true;
}

bool VideoReader::Open(const std::string& path, const VideoInfo& info, std::string* error) {
    path_ = path;
    info_ = info;
    if (!decoder_.Start({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-an", "-sn", "-f",
                         "rawvideo", "-pix_fmt", "rgba", "pipe:1"},
                        false, true, error))
        return false;
    // The size of one frame, 8,294,400 bytes at 1920 x 1080; the sides are widened to size_t
    // before multiplying so the product is not limited to int.
    decoder_.GrowPipes(size_t(info.width) * size_t(info.height) * 4);
    return true;
}

// Raw video has no frame marks, so a frame is simply the next width * height * 4 bytes. Only a
// short read leads to the exit status and error text being looked at.
int VideoReader::Read(Picture* frame, std::string* error) {
    if (frame->width != info_.width || frame->height != info_.height) frame->Resize(info_.width, info_.height);
    size_t got = decoder_.Read(frame->rgba.data(), frame->rgba.size());
    if (got == frame->rgba.size()) return 1;
    // ffmpeg conceals damaged and truncated streams and still exits with 0; at
    // our log level every line it printed is an error, so any line is a fault.
    int status = decoder_.Wait();
    std::string complaint = decoder_.LastErrorLine();
    // A clean end needs all three: no leftover bytes, exit status 0 and no error line.
    if (got == 0 && status == 0 && complaint.empty()) return 0;
    *error = "'" + path_ + "' is a corrupt video: " +
             (complaint.empty() ? std::string("the stream ends in the middle of a frame") : complaint);
    return -1;
}

// Compares the lowercased text from the last dot on, so "clip.MOV" counts as .mov. A null options
// asks only whether the container fits; otherwise the choices are appended after what the list
// already holds.
bool VideoAlphaCodec(const std::string& path, std::vector<std::string>* options) {
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> chosen;
    if (extension == ".mov") chosen = {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"};
    else if (extension == ".webm") chosen = {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p"};
    else if (extension == ".mkv") chosen = {"-c:v", "ffv1", "-pix_fmt", "bgra"};
    else return false;
    if (options != nullptr) options->insert(options->end(), chosen.begin(), chosen.end());
    return true;
}

bool VideoWriter::Open(const std::string& path, int width, int height, const std::string& rate,
                       const std::string& audioSource, bool alpha, std::string* error) {
    path_ = path;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
                                     "-s", std::to_string(width) + "x" + std::to_string(height), "-framerate", rate,
                                     "-i", "pipe:0"};
    // The pipe is input 0 and the audio file input 1. The question mark in "1:a?" lets a source
    // without sound pass, and -shortest ends the output with the shorter stream.
    if (!audioSource.empty()) {
        argv.push_back("-i");
        argv.push_back(audioSource);
        for (const char* arg : {"-map", "0:v", "-map", "1:a?", "-shortest"}) argv.push_back(arg);
    }
    // 4:2:0 plays everywhere but needs even sides; otherwise ffmpeg picks.
    const bool alphaCodec = alpha && VideoAlphaCodec(path, &argv);
    // An alpha codec has already added its own -pix_fmt, which a second one here would override.
    // Alpha asked for in any other container lands here and is encoded without it.
    if (!alphaCodec && width % 2 == 0 && height % 2 == 0)
        for (const char* arg : {"-pix_fmt", "yuv420p"}) argv.push_back(arg);
    // The effect needs the cores more than the file needs its last few per
    // cent of size: H.264's veryfast preset takes a fraction of the default's
    // time. Encoders without presets ignore the option.
    for (const char* arg : {"-preset", "veryfast"}) argv.push_back(arg);
    // The output name comes last because ffmpeg applies options to the file that follows them.
    argv.push_back(path);
    open_ = encoder_.Start(argv, true, false, error);
    if (open_) encoder_.GrowPipes(size_t(width) * size_t(height) * 4);
    return open_;
}

// The first failure clears open_, so later calls fail as well without writing to the encoder
// again.
bool VideoWriter::Write(const Picture& frame, std::string* error) {
    if (open_ && encoder_.Write(frame.rgba.data(), frame.rgba.size())) return true;
    open_ = false;
    encoder_.Wait();
    *error = "cannot write '" + path_ + "': " + Reason(encoder_, "the encoder stopped");
    return false;
}

bool VideoWriter::Finish(std::string* error) {
    // Closing the pipe is how ffmpeg learns that no more frames come; waiting before that would
    // leave both sides waiting for each other.
    encoder_.CloseInput();
    int status = encoder_.Wait();
    open_ = false;
    if (status == 0) return true;
    *error = "cannot write '" + path_ + "': " + Reason(encoder_, "the encoder failed");
    return false;
}
