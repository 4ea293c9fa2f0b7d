/*
 * Reserves a hidden temporary file beside the final path, then either renames it in Commit or
 * deletes it in Discard. The pending name is also kept in a global buffer, so a signal handler can
 * delete the file when the process is interrupted. That buffer holds one name, so only one output
 * at a time is covered.
 */
#include "host/temp_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The signal handler can only see plain memory: the one pending temporary name.
char g_pendingPath[4096] = {0};

// Uses only unlink and _exit, which are allowed in a signal handler. The exit status follows the
// shell's custom: SIGINT, number 2, gives 130.
void RemovePendingAndExit(int signalNumber) {
    if (g_pendingPath[0] != '\0') unlink(g_pendingPath);
    _exit(128 + signalNumber);
}

void WatchSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = RemovePendingAndExit;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool TempOutput::Create(const std::string& finalPath, std::string* error) {
    Discard();
    size_t slash = finalPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // A leading dot does not start an extension. For "out/clip.mp4" and process 42 the result is
    // "out/.clip.velvora-42.mp4"; ".clip" counts as all stem.
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string path = folder + "." + stem + ".velvora-" + std::to_string(getpid()) + extension;
    if (path.size() >= sizeof(g_pendingPath)) {
        *error = "output path too long: '" + finalPath + "'";
        return false;
    }
    // O_EXCL refuses a name that already exists, so no other file is overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write '" + finalPath + "': " + std::strerror(errno);
        return false;
    }
    close(fd);
    finalPath_ = finalPath;
    tempPath_ = path;
    WatchSignals();
    // Copies the terminator too; the length check above guarantees room for it.
    std::memcpy(g_pendingPath, path.c_str(), path.size() + 1);
    return true;
}

bool TempOutput::Commit(std::string* error) {
    if (tempPath_.empty()) return false;
    // Both names are in one folder, so the rename replaces an existing output in one step.
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        *error = "cannot write '" + finalPath_ + "': " + std::strerror(errno);
        Discard();
        return false;
    }
    g_pendingPath[0] = '\0';
    tempPath_.clear();
    return true;
}

void TempOutput::Discard() {
    if (tempPath_.empty()) return;
    g_pendingPath[0] = '\0';
    unlink(tempPath_.c_str());
    tempPath_.clear();
}
