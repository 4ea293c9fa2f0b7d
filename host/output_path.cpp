/*
 * Tests an output path before work starts, filling error with one line when it is refused. One
 * check asks the file system about folders; the other cuts out the extension and has FFmpeg encode
 * a single frame under it in a temporary folder, taking a Wait result of 0 as yes.
 */
#include "host/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>

#include "host/child_process.h"

namespace {

// The last dot counts only inside the file name, with something on both sides of it: "out/a.mp4"
// gives ".mp4", while "v1.2/out", "out/.mp4" and "clip." give an empty string.
std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size() ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return std::string();
    return path.substr(dot);
}

}  // namespace

bool OutputIsNotAFolder(const std::string& path, std::string* error) {
    struct stat info;
    // A trailing slash is refused even when no such folder exists; a path that stat cannot find
    // passes.
    if ((!path.empty() && path.back() == '/') || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        *error = "'" + path + "' names a folder: the output must be a file name";
        return false;
    }
    return true;
}

bool VideoOutputFormatKnown(const std::string& path, std::string* error) {
    const std::string extension = Extension(path);
    if (extension.empty()) {
        *error = "'" + path + "' has no extension to name the video format (.mp4, .mkv, .mov, ...)";
        return false;
    }
    // Only the extension travels to FFmpeg, never the user's folder or name.
    for (char c : extension.substr(1)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            *error = "'" + path + "': FFmpeg has no video format for '" + extension + "'";
            return false;
        }
    }
    char folder[] = "/tmp/velvora-format-XXXXXX";
    if (mkdtemp(folder) == nullptr) return true;  // nothing to try with; the encoder will say
    const std::string probe = std::string(folder) + "/probe" + extension;
    ChildProcess ffmpeg;
    std::string startError;
    bool known = ffmpeg.Start({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=size=16x16:rate=25",
                               "-frames:v", "1", "-y", probe},
                              false, false, &startError) &&
                 ffmpeg.Wait() == 0;
    // rmdir removes only an empty folder, so the probe goes first; if FFmpeg wrote none, unlink
    // just fails.
    unlink(probe.c_str());
    rmdir(folder);
    if (!known) *error = "'" + path + "': FFmpeg cannot write a video as '" + extension + "'";
    return known;
}
