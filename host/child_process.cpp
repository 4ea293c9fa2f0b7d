/*
 * Runs another program with optional pipes to its input and output, and collects its standard
 * error in a temporary file. Start forks and learns through an extra pipe whether the exec worked.
 * After that Write and CloseInput feed the child, Read or ReadAll takes its output, and Wait
 * closes both pipes and fetches the exit status. The error file stays open until the destructor,
 * so its text can still be read after Wait.
 */
#include "host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The -1 makes a repeated close harmless; the number may by then belong to another file.
void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    CloseFd(&input_);
    CloseFd(&output_);
    // Still positive only if nobody has waited for the child. Waiting after the signal keeps it
    // from staying behind as a zombie.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        Wait();
    }
    CloseFd(&errors_);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string* error) {
    if (argv.empty()) return false;
    // Every descriptor is close-on-exec, so one child never holds another's pipe
    // open and each pipe ends when its two owners let go.
    char errorPath[] = "/tmp/velvora-child-XXXXXX";
    errors_ = mkostemp(errorPath, O_CLOEXEC);
    if (errors_ < 0) {
        *error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return false;
    }
    // The file lives on without a name until its last descriptor closes, so nothing is left to
    // clean up.
    unlink(errorPath);
    int inputPipe[2] = {-1, -1}, outputPipe[2] = {-1, -1}, execPipe[2] = {-1, -1};
    if ((pipeInput && pipe2(inputPipe, O_CLOEXEC) != 0) || (pipeOutput && pipe2(outputPipe, O_CLOEXEC) != 0) ||
        pipe2(execPipe, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int* fd : {&inputPipe[0], &inputPipe[1], &outputPipe[0], &outputPipe[1], &execPipe[0], &execPipe[1]})
            CloseFd(fd);
        return false;
    }
    // Built before the fork, so the child need not allocate memory. The pointers refer to the
    // strings in argv.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        int devNull = open("/dev/null", O_RDWR);
        // The copies made by dup2 are not close-on-exec, so descriptors 0, 1 and 2 survive the
        // exec while the originals close.
        dup2(pipeInput ? inputPipe[0] : devNull, 0);
        dup2(pipeOutput ? outputPipe[1] : devNull, 1);
        dup2(errors_, 2);
        // A signal ignored in the parent would stay ignored across the exec.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execvp(args[0], args.data());
        int code = errno;
        ssize_t ignored = write(execPipe[1], &code, sizeof(code));
        (void)ignored;
        // Unlike exit, this runs no exit handlers and flushes no stdio buffers copied from the
        // parent.
        _exit(127);
    }
    // The parent lets go of the child's ends. If it kept the write ends, its own reads from the
    // output and exec pipes would never see the end.
    CloseFd(&inputPipe[0]);
    CloseFd(&outputPipe[1]);
    CloseFd(&execPipe[1]);
    if (pid_ < 0) {
        *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        CloseFd(&inputPipe[1]);
        CloseFd(&outputPipe[0]);
        CloseFd(&execPipe[0]);
        return false;
    }
    input_ = inputPipe[1];
    output_ = outputPipe[0];
    // The exec pipe closes on a successful exec and carries errno otherwise.
    int code = 0;
    ssize_t got;
    do {
        got = read(execPipe[0], &code, sizeof(code));
    } while (got < 0 && errno == EINTR);
    CloseFd(&execPipe[0]);
    if (got == static_cast<ssize_t>(sizeof(code))) {
        *error = "cannot run " + argv[0] + ": " + std::strerror(code);
        CloseFd(&input_);
        CloseFd(&output_);
        Wait();
        return false;
    }
    return true;
}

bool ChildProcess::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // A pipe may take part of the data: of 100000 bytes, 65536 might go first and 34464 on the
    // next turn. The return on EPIPE needs SIGPIPE ignored in this process, as its default action
    // ends the process.
    while (size > 0 && input_ >= 0) {
        ssize_t written = write(input_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;  // EPIPE: the child has gone
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return size == 0;
}

void ChildProcess::GrowPipes(size_t bytes) {
#ifdef F_SETPIPE_SZ
    // A pipe's buffer is locked kernel memory: at most 4 MiB, and halving
    // until the system's limit for unprivileged pipes is met.
    constexpr size_t kLargest = size_t(4) << 20, kSmallest = size_t(64) << 10;
    for (int fd : {input_, output_}) {
        if (fd < 0) continue;
        // A request of 10 MiB tries 4 MiB, then 2, 1 and so on down to 64 KiB; one below 64 KiB
        // changes nothing.
        for (size_t size = std::min(bytes, kLargest); size >= kSmallest; size /= 2)
            if (fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size)) >= 0) break;
    }
#else
    (void)bytes;
#endif
}

void ChildProcess::CloseInput() { CloseFd(&input_); }

size_t ChildProcess::Read(void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    size_t total = 0;
    while (total < size && output_ >= 0) {
        ssize_t got = read(output_, bytes + total, size - total);
        if (got < 0 && errno == EINTR) continue;
        // A read error ends the loop just as the end of output does; the bytes read so far are
        // returned.
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    return total;
}

std::string ChildProcess::ReadAll() {
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = Read(buffer, sizeof(buffer))) > 0) text.append(buffer, got);
    return text;
}

int ChildProcess::Wait() {
    // Closing comes before waiting: a child reading its input sees the end, and one blocked on a
    // full output pipe is released, where otherwise both sides could wait forever. Output not yet
    // read is lost.
    CloseFd(&input_);
    CloseFd(&output_);
    // A later call returns the remembered status, since a child can be waited for once.
    if (pid_ <= 0) return status_;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    pid_ = -1;
    status_ = (done > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return status_;
}

std::string ChildProcess::ErrorText() const {
    std::string text;
    if (errors_ < 0) return text;
    char buffer[4096];
    off_t offset = 0;
    ssize_t got;
    // The child shares this descriptor's file position, so a plain read would move the place where
    // it writes next; pread leaves the position alone.
    while ((got = pread(errors_, buffer, sizeof(buffer), offset)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

std::string ChildProcess::LastErrorLine() const {
    std::string text = ErrorText();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // A carriage return also starts a new line, as in progress output: "frame 1\rframe 2\n" gives
    // "frame 2".
    size_t start = text.find_last_of("\r\n");
    return start == std::string::npos ? text : text.substr(start + 1);
}
